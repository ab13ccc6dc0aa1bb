// The General Sound card.
#pragma once
#include <cstdint>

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
