// Covox and SounDrive: levels, per-frame buffers of 16-bit stereo frames.
#pragma once
#include <cstdint>

constexpr uint32_t DAC_BUFFER_FRAMES = 1764;
extern int16_t covox_buffer[DAC_BUFFER_FRAMES * 2];
extern int16_t soundrive_buffer_a[DAC_BUFFER_FRAMES * 2];
extern int16_t soundrive_buffer_b[DAC_BUFFER_FRAMES * 2];
extern int16_t* covox_out;
extern int16_t* soundrive_out_a;  // #1F left, #5F right
extern int16_t* soundrive_out_b;  // #0F left, #4F right

extern uint8_t covox_level;
extern uint32_t covox_last_sample;
extern uint8_t covox_active;
extern uint8_t soundrive_levels[4];
extern uint32_t soundrive_last_samples[4];
extern uint8_t soundrive_active;
extern uint8_t soundrive_unlocked;
