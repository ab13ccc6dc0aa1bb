// The General Sound card.
#pragma once
#include <cstdint>

#include "sound/sound_output.h"

// The card CPU's OUT handlers by the port's low byte; they take the value
// from the card CPU's A.
using GsPortHandler = void (*)();
extern GsPortHandler gs_out_port_handlers[256];

// Page-register handlers for 128, 512, 1024 and 2048 KB of card memory.
void gs_out_page_128k();
void gs_out_page_512k();
void gs_out_page_1m();
void gs_out_page_2m();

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

// High-level mode: the card's answers without running its CPU.
void gs_hle_write_command(uint8_t value);
void gs_hle_write_data(uint8_t value);
uint8_t gs_hle_read_status();
uint8_t gs_hle_read_data();
// The card's share of the frame's block, N stereo samples; zeros while the
// card's CPU does not run.
extern uint16_t gs_sound_buffer16[2 * MAX_SAMPLES_PER_FRAME];
// The module player's frame in high-level mode.
extern uint16_t mod_output_buffer[2 * MAX_SAMPLES_PER_FRAME];
extern uint8_t gs_hle_playing;
