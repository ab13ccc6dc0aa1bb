// The General Sound card, as the sound output sees it.
#pragma once
#include <cstdint>

#include "sound/sound_output.h"

// The card's share of the frame's block, N stereo samples; zeros while the
// card's CPU does not run.
extern uint16_t gs_sound_buffer16[2 * MAX_SAMPLES_PER_FRAME];
// The module player's frame in high-level mode.
extern uint16_t mod_output_buffer[2 * MAX_SAMPLES_PER_FRAME];
extern uint8_t gs_hle_playing;
