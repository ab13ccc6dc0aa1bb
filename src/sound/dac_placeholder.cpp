// Stands in until the DACs are built.
#include "sound/dac.h"

uint8_t covox_level;
uint8_t soundrive_levels[4];
uint8_t soundrive_unlocked;

// These writes only keep the latest value per latch: no sample buffer is filled, and
// soundrive_unlocked is not consulted.
void write_covox(uint8_t value) { covox_level = value; }
void write_soundrive_0f(uint8_t value) { soundrive_levels[0] = value; }
void write_soundrive_1f(uint8_t value) { soundrive_levels[1] = value; }
void write_soundrive_4f(uint8_t value) { soundrive_levels[2] = value; }
void write_soundrive_5f(uint8_t value) { soundrive_levels[3] = value; }
