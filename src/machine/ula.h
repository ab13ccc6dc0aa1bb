// ULA port FE, keyboard half-rows, border.
#pragma once
#include <cstdint>

extern uint8_t border_colour;
// Half-rows A8 .. A15, active low, bits 0-4 the five keys; 0xFF when released.
extern uint8_t keyboard_rows[8];
void set_border(uint8_t colour);
