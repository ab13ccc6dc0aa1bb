// A real AY/YM chip on the parallel port.
#pragma once
#include <cstdint>
#include <string>

#include "frontend/settings.h"

extern uint32_t real_ay_frame_tstates;

void init_real_ay_buffer();
void set_real_ay_delay(uint32_t count);
// Stores the emulated layout text and rebuilds the real chip's maps from it.
// The emulated stereo layout text that set_ay_layouts stores.
extern std::string stereo_layout_text;
void set_ay_layouts(const std::string& layout);
void set_emulated_chip_type(uint8_t type);

void select_real_ay_register(uint8_t reg);
void write_real_ay_value(uint8_t value);
void queue_real_ay_write(uint8_t reg, uint8_t value, uint32_t tstate);
uint8_t read_real_ay_register();

void mute_real_ay();
void restore_real_ay();
void reset_real_ay();
void flush_real_ay_queue();
