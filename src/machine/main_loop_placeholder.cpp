// Stands in until the main loops are built.
#include "machine/main_loop.h"

uint8_t reset_held;
