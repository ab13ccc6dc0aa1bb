// Stands in until the General Sound board is built.
#include "sound/gs/gs.h"

GsPortHandler gs_out_port_handlers[256];

// Distinct bodies keep the four handlers apart.
static volatile uint8_t gs_page_placeholder;
void gs_out_page_128k() { gs_page_placeholder = 1; }
void gs_out_page_512k() { gs_page_placeholder = 2; }
void gs_out_page_1m() { gs_page_placeholder = 3; }
void gs_out_page_2m() { gs_page_placeholder = 4; }

alignas(16) uint16_t gs_sound_buffer16[2 * MAX_SAMPLES_PER_FRAME];
alignas(16) uint16_t mod_output_buffer[2 * MAX_SAMPLES_PER_FRAME];
uint8_t gs_hle_playing = 0;

Z80Registers gs_cpu;
GsPorts gs_ports;
uint8_t gs_memory[GS_MEMORY_PAGES * 0x4000];
void gs_write_port(uint8_t, uint8_t) {}
