// Stands in until the TAP loader trap is built.
#include "media/tape.h"

uint8_t tape_playing = 0;
bool trap_tape_load() { return false; }
