// Port FE: border, beeper, keyboard and tape input.
#pragma once
#include <cstdint>

extern uint8_t border_colour;
void set_border(uint8_t colour);
