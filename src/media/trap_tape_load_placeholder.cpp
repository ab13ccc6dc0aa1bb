// Stands in until the TAP loader trap is built.
#include "media/tape.h"

bool trap_tape_load() { return false; }
