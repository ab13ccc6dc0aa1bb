// The AY/YM synthesizer, its render modes and the sound-chip ports.
#pragma once
#include <cstdint>

enum : uint8_t {
    STEREO_NONE = 0,
    STEREO_ABC = 1,
    STEREO_ACB = 2,
    STEREO_BAC = 3,
};
extern uint8_t stereo_layout;

// Installs render mode 0-26 (its write and frame-end routines) and restarts
// the chip's rendering state.
void select_psg_render_mode(uint8_t mode);

extern uint8_t psg_port_regs[256];  // register values as the Spectrum reads them back
extern uint8_t psg_selected_register;

void select_psg_register(uint8_t value);
void write_psg_data(uint8_t value);
void write_psg_data_scorpion(uint8_t value);
uint8_t read_psg_data(uint8_t high);
