// Stands in until the ULA port is built.
#include "machine/ula.h"

uint8_t border_colour;
uint8_t keyboard_rows[8];
void set_border(uint8_t colour) { border_colour = colour; }
