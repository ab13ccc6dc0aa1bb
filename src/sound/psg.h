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

extern void (*psg_write_routine)(uint8_t value);  // none until a render mode is selected
extern void (*psg_frame_end_routine)();
// Installs render mode 0-26 (its write and frame-end routines) and restarts
// the chip's rendering state.
void select_psg_render_mode(uint8_t mode);
void build_psg_tables(uint32_t frame_tstates, uint32_t extra_entries);
void silence_psg();

extern uint8_t psg_port_regs[256];
extern uint8_t psg_selected_register;
extern uint8_t psg_sample_buffer[9096];
