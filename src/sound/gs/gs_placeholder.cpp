// Stands in until the General Sound card is built.
#include "sound/gs/gs.h"

uint8_t gs_hle_command, gs_hle_data, gs_hle_reply_count, gs_hle_playing;
uint32_t gs_hle_module_length;

void init_mod_player() {}
void mix_mod_frame() {}

void gs_hle_write_command(uint8_t) {}
void gs_hle_write_data(uint8_t) {}
uint8_t gs_hle_read_status() { return 0xFF; }
uint8_t gs_hle_read_data() { return 0xFF; }
alignas(16) uint16_t mod_output_buffer[2 * MAX_SAMPLES_PER_FRAME];
