// The frame's sound output: mode, block size, mixer, beeper buffers.
#pragma once
#include <cstdint>

enum : uint8_t {
    SOUND_OFF = 0,
    SOUND_MONO8 = 1,
    SOUND_STEREO16 = 2,
    SOUND_STEREO8 = 3,
    SOUND_STEREO16_88K = 0x20,
};

extern uint8_t sound_mode;
extern uint16_t block_length;        // bytes of one frame's output block
extern uint32_t last_sample_index;   // samples per frame - 1
extern double tstates_per_sample;

void init_sound_block();

using SoundMixer = void (*)();
extern SoundMixer sound_mixer;
void mix_sound();
void mix_sound_mmx();
extern uint8_t sound_mix_buffer[7056];
extern uint8_t* mix_output;  // the block the frame end hands to the audio ring

void reset_frame_sound_buffers();
void clear_beeper_buffers();
void mute_sound_output();

constexpr uint32_t BEEPER_POSITION_ENTRIES = 72451;
void build_beeper_position_table();
extern uint32_t beeper_position_table[BEEPER_POSITION_ENTRIES];
extern uint8_t beeper_positions[10000];
extern uint8_t tapeout_positions[10000];
extern int32_t beeper_run_start;    // T-state the EAR bit went high, -1 while low
extern int32_t tape_out_run_start;  // the same for MIC
void convert_beeper_stereo16();
void convert_beeper_88k();
void convert_tapeout_stereo16();
void convert_tapeout_88k();
