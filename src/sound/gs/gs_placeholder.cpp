// Stands in until the General Sound card is built.
#include "sound/gs/gs.h"

Z80Registers gs_cpu;
uint8_t gs_memory[GS_MEMORY_PAGES * 0x4000];
uint32_t gs_int_count;
uint8_t gs_frame_mark, gs_reset_request;
uint32_t gs_ring_threshold;

// Without the card's CPU its interrupts are counted so that catch-ups end.
void gs_step() { ++gs_int_count; }
void reset_gs() {}
void init_gs_sound_ring(uint16_t) {}
void copy_gs_sound_stereo16() {}
void copy_gs_sound_88k() {}
void identify_gs_rom() {}

GsPortHandler gs_out_port_handlers[256];

// Distinct bodies keep the four handlers apart.
static volatile uint8_t gs_page_placeholder;
void gs_out_page_128k() { gs_page_placeholder = 1; }
void gs_out_page_512k() { gs_page_placeholder = 2; }
void gs_out_page_1m() { gs_page_placeholder = 3; }
void gs_out_page_2m() { gs_page_placeholder = 4; }

GsPorts gs_ports;

alignas(16) uint16_t gs_sound_buffer16[2 * MAX_SAMPLES_PER_FRAME];
void gs_write_port(uint8_t, uint8_t) {}
