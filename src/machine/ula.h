// The ULA port #FE (border, beeper, MIC, keyboard, EAR), the Kempston
// joystick and mouse, and port #FF.
#pragma once
#include <cstdint>

extern uint8_t border_colour;      // 0-7
// Half-rows by address line A8..A15, active low, bits 5-7 kept at 1.
extern uint8_t keyboard_rows[8];
extern uint8_t kempston_joystick;  // active high

void write_port_fe(uint8_t value);
void set_border(uint8_t colour);
uint8_t read_port_fe(uint8_t high);
uint8_t read_kempston_joystick();
// From mouse_state, which the event pump fills (frontend/window.h).
uint8_t read_kempston_mouse(uint8_t high);
void get_mouse_position(int32_t& x, int32_t& y);
bool get_mouse_left();
bool get_mouse_right();
bool get_mouse_middle();
uint8_t read_port_ff();
void init_mouse_unit();
