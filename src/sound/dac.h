// The Covox and SounDrive DACs.
#pragma once
#include <cstdint>

extern uint8_t covox_level;
extern uint8_t soundrive_levels[4];  // channels #0F, #1F, #4F, #5F
// Set by write_port on the unlock sequence; the SounDrive ports answer only then.
extern uint8_t soundrive_unlocked;

void write_covox(uint8_t value);
void write_soundrive_0f(uint8_t value);
void write_soundrive_1f(uint8_t value);
void write_soundrive_4f(uint8_t value);
void write_soundrive_5f(uint8_t value);
