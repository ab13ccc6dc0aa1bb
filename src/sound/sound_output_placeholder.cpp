// Stands in until the sound output is built.
#include "sound/sound_output.h"

uint8_t sound_mode = SOUND_MONO8;
uint16_t block_length;
uint32_t last_sample_index;
double tstates_per_sample;
void init_sound_block() { block_length = sound_mode == SOUND_STEREO16_88K ? 7056 : 3528; }
SoundMixer sound_mixer;
void mix_sound() {}
void mix_sound_mmx() {}
uint8_t sound_mix_buffer[7056];
uint8_t* mix_output = sound_mix_buffer;
void reset_frame_sound_buffers() {}
void clear_beeper_buffers() {}
void mute_sound_output() {}
void build_beeper_position_table() {}
uint32_t beeper_position_table[BEEPER_POSITION_ENTRIES];
uint8_t beeper_positions[10000];
uint8_t tapeout_positions[10000];
int32_t beeper_run_start = -1;
int32_t tape_out_run_start = -1;
void convert_beeper_stereo16() {}
void convert_beeper_88k() {}
void convert_tapeout_stereo16() {}
void convert_tapeout_88k() {}
