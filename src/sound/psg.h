// The AY/YM synthesizer, its render modes and the sound-chip port state.
#pragma once
#include <cstdint>

extern void (*psg_write_routine)(uint8_t value);  // none until a render mode is selected
extern void (*psg_frame_end_routine)();
void select_psg_render_mode(uint8_t mode);
void build_psg_tables(uint32_t frame_tstates, uint32_t extra_entries);
void silence_psg();

extern uint8_t psg_port_regs[256];
extern uint8_t psg_selected_register;
extern uint8_t stereo_layout;  // 0 none, 1 ABC, 2 ACB, 3 BAC
extern uint8_t psg_sample_buffer[9096];
