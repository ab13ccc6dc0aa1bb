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
