// Stands in until tape input is built.
#include "media/tape.h"

void release_tape_data() {}
