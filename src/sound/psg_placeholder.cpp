// Stands in until the synthesizer is built.
#include "sound/psg.h"

uint8_t stereo_layout = STEREO_NONE;

void select_psg_render_mode(uint8_t) {}

uint8_t psg_port_regs[256];
uint8_t psg_selected_register;

void select_psg_register(uint8_t value) { psg_selected_register = value; }
void write_psg_data(uint8_t value) { psg_port_regs[psg_selected_register] = value; }
void write_psg_data_scorpion(uint8_t value) { psg_port_regs[psg_selected_register] = value; }
uint8_t read_psg_data(uint8_t high) { return high >= 0xC0 ? psg_port_regs[psg_selected_register & 15] : 0xFF; }
