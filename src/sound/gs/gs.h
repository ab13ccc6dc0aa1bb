// The General Sound card.
#pragma once
#include <cstdint>

#include "cpu/registers.h"

// The card CPU's OUT handlers by the port's low byte; they take the value
// from the card CPU's A.
using GsPortHandler = void (*)();
extern GsPortHandler gs_out_port_handlers[256];

// Page-register handlers for 128, 512, 1024 and 2048 KB of card memory.
void gs_out_page_128k();
void gs_out_page_512k();
void gs_out_page_1m();
void gs_out_page_2m();

#include "sound/sound_output.h"

// The card's share of the frame's block, N stereo samples; zeros while the
// card's CPU does not run.
extern uint16_t gs_sound_buffer16[2 * MAX_SAMPLES_PER_FRAME];
// The module player's frame in high-level mode.
extern uint16_t mod_output_buffer[2 * MAX_SAMPLES_PER_FRAME];
extern uint8_t gs_hle_playing;

constexpr uint32_t GS_MEMORY_PAGES = 130;

// The card's board latches, in the order the snapshot stores them.
struct GsPorts {
    uint8_t gs_page;
    uint8_t gs_command;
    uint8_t gs_input_data;
    uint8_t gs_output_data;
    uint8_t gs_status;
    uint8_t reserved0;
    uint8_t gs_volumes[4];
    uint8_t reserved1[2];
};
static_assert(sizeof(GsPorts) == 12);

extern Z80Registers gs_cpu;
extern GsPorts gs_ports;
// 130 pages of 16 KB.
extern uint8_t gs_memory[GS_MEMORY_PAGES * 0x4000];
void gs_write_port(uint8_t port, uint8_t value);
