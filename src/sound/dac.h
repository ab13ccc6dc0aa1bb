// The Covox and SounDrive DACs: levels ramped into per-frame buffers.
#pragma once
#include <cstdint>

#include "sound/sound_output.h"

// N stereo samples plus two: a write by the last instruction of a frame may
// land one sample past the block.
constexpr uint32_t DAC_BUFFER_VALUES = 2 * (MAX_SAMPLES_PER_FRAME + 2);

extern uint16_t covox_buffer[DAC_BUFFER_VALUES];
extern uint16_t soundrive_out_a[DAC_BUFFER_VALUES];  // #1F left, #5F right
extern uint16_t soundrive_out_b[DAC_BUFFER_VALUES];  // #0F left, #4F right

extern uint8_t covox_level;
extern uint32_t covox_last_sample;
extern uint8_t covox_active;
// Indices 0 #1F, 1 #5F, 2 #0F, 3 #4F.
extern uint8_t soundrive_levels[4];
extern uint32_t soundrive_last_samples[4];
extern uint8_t soundrive_active;
extern uint8_t soundrive_unlocked;

// T-states per output sample: frame_length / last_sample_index, set once at
// start-up.
extern double tstates_per_sample;

void write_covox(uint8_t value);
void write_soundrive_1f(uint8_t value);
void write_soundrive_5f(uint8_t value);
void write_soundrive_0f(uint8_t value);
void write_soundrive_4f(uint8_t value);

// Every level and last sample to 0 (reset and start-up).
void clear_dac_outputs();
// Frame end, before the mixer: every channel holds its level from its last
// write to the block's end; the last samples go back to 0.
void complete_dac_buffers();
// After the hand-over: sample 0 of each buffer at the current levels, the
// active flags cleared (reset_frame_sound_buffers fills the Covox buffer).
void start_dac_frame();
// Samples 0 ... samples - 1 of the Covox buffer at the Covox level.
void fill_covox_buffer(uint32_t samples);
// The completion skips channels that hold their level already; whoever
// writes the buffers other than through this unit calls this.
void forget_dac_buffers();
