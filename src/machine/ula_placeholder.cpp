// Stands in until the ULA port is built.
#include "machine/ula.h"

uint8_t border_colour = 7;
void set_border(uint8_t colour) { border_colour = colour & 7; }
