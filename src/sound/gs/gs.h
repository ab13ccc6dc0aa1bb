// The General Sound card: its CPU, board and high-level mode.
#pragma once
#include <cstdint>

#include "cpu/registers.h"
#include "sound/gs/gs_core.h"
#include "sound/sound_output.h"

constexpr uint32_t GS_INTS_PER_FRAME = 750;
constexpr uint32_t GS_MEMORY_PAGES = 130;

extern Z80Registers gs_cpu;
extern uint8_t gs_memory[GS_MEMORY_PAGES * 0x4000];
extern uint32_t gs_int_count;
extern uint8_t gs_frame_mark;
extern uint8_t gs_reset_request;
extern uint32_t gs_ring_threshold;

void gs_step();
void reset_gs();
void init_gs_sound_ring(uint16_t samples_per_frame);
void copy_gs_sound_stereo16();
void copy_gs_sound_88k();
void identify_gs_rom();

// The card CPU's OUT handlers by the port's low byte; they take the value
// from the card CPU's A.
using GsPortHandler = void (*)();
extern GsPortHandler gs_out_port_handlers[256];

// Page-register handlers for 128, 512, 1024 and 2048 KB of card memory.
void gs_out_page_128k();
void gs_out_page_512k();
void gs_out_page_1m();
void gs_out_page_2m();

// High-level mode.
#include "sound/gs/gs_hle.h"

// The card's board latches, 12 bytes in this order.
struct GsPorts {
    uint8_t gs_page;
    uint8_t gs_command;
    uint8_t gs_input_data;
    uint8_t gs_output_data;
    uint8_t gs_status;  // bit 7 data flag, bit 0 command flag
    uint8_t reserved0;
    uint8_t gs_volumes[4];
    uint8_t reserved1[2];
};
extern GsPorts gs_ports;

// The card's share of the frame's block, N stereo samples; zeros while the
// card's CPU does not run.
extern uint16_t gs_sound_buffer16[2 * MAX_SAMPLES_PER_FRAME];

static_assert(sizeof(GsPorts) == 12);
void gs_write_port(uint8_t port, uint8_t value);
