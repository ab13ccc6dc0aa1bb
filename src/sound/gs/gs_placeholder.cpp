// Stands in until the General Sound card is built.
#include "sound/gs/gs.h"
#include "sound/gs/gs_timebase.h"

Z80Registers gs_cpu;
uint8_t gs_memory[GS_MEMORY_PAGES * 0x4000];
uint32_t gs_int_count;
uint8_t gs_frame_mark, gs_reset_request;
uint32_t gs_ring_threshold;
uint8_t gs_hle_command, gs_hle_data, gs_hle_reply_count, gs_hle_playing;
uint32_t gs_hle_module_length;

// Without the card's CPU each step still takes the time of a short card
// instruction and counts an interrupt, so the loops that wait on the card's
// budget or interrupts move on.
void gs_step() {
    credit_gs_budget(4 * GS_TSTATE_UNITS);
    ++gs_int_count;
}
void reset_gs() {}
void init_gs_sound_ring(uint16_t) {}
void copy_gs_sound_stereo16() {}
void copy_gs_sound_88k() {}
void identify_gs_rom() {}
void init_mod_player() {}
void mix_mod_frame() {}

GsPortHandler gs_out_port_handlers[256];

// Distinct bodies keep the four handlers apart.
static volatile uint8_t gs_page_placeholder;
void gs_out_page_128k() { gs_page_placeholder = 1; }
void gs_out_page_512k() { gs_page_placeholder = 2; }
void gs_out_page_1m() { gs_page_placeholder = 3; }
void gs_out_page_2m() { gs_page_placeholder = 4; }

GsPorts gs_ports;

void gs_hle_write_command(uint8_t) {}
void gs_hle_write_data(uint8_t) {}
uint8_t gs_hle_read_status() { return 0xFF; }
uint8_t gs_hle_read_data() { return 0xFF; }
alignas(16) uint16_t gs_sound_buffer16[2 * MAX_SAMPLES_PER_FRAME];
alignas(16) uint16_t mod_output_buffer[2 * MAX_SAMPLES_PER_FRAME];
void gs_write_port(uint8_t, uint8_t) {}
