// Stands in until the synthesizer is built.
#include "sound/psg.h"

uint8_t stereo_layout = STEREO_NONE;
void (*psg_write_routine)(uint8_t);
void (*psg_frame_end_routine)();
void select_psg_render_mode(uint8_t) {}
void build_psg_tables(uint32_t, uint32_t) {}
void silence_psg() {}
uint8_t psg_port_regs[256];
uint8_t psg_selected_register;
uint8_t psg_sample_buffer[9096];
