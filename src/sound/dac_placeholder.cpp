// Stands in until the DAC devices are built.
#include "sound/dac.h"

int16_t covox_buffer[DAC_BUFFER_FRAMES * 2];
int16_t soundrive_buffer_a[DAC_BUFFER_FRAMES * 2];
int16_t soundrive_buffer_b[DAC_BUFFER_FRAMES * 2];
int16_t* covox_out = covox_buffer;
int16_t* soundrive_out_a = soundrive_buffer_a;
int16_t* soundrive_out_b = soundrive_buffer_b;
uint8_t covox_level;
uint32_t covox_last_sample;
uint8_t covox_active;
uint8_t soundrive_levels[4];
uint32_t soundrive_last_samples[4];
uint8_t soundrive_active;
uint8_t soundrive_unlocked;
