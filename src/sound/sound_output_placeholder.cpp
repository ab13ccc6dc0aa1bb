// Stands in until the sound output is built.
#include "sound/sound_output.h"

uint8_t sound_mode = SOUND_MONO8;

uint32_t beeper_position_table[BEEPER_POSITION_ENTRIES];
uint8_t beeper_positions[BEEPER_SAMPLE_ENTRIES];
uint8_t tapeout_positions[BEEPER_SAMPLE_ENTRIES];
int32_t beeper_run_start = -1;
int32_t tape_out_run_start = -1;
