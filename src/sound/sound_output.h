// The sound output format, the per-frame sound block and the beeper and
// tape-out run buffers.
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

constexpr uint32_t BEEPER_POSITION_ENTRIES = 72451;
constexpr uint32_t BEEPER_SAMPLE_ENTRIES = 10000;

// Output position of each T-state of the frame, in 1/80 of a sample.
extern uint32_t beeper_position_table[BEEPER_POSITION_ENTRIES];
// Per output sample: how many of its 80 sub-positions the bit was 1.
extern uint8_t beeper_positions[BEEPER_SAMPLE_ENTRIES];
extern uint8_t tapeout_positions[BEEPER_SAMPLE_ENTRIES];
// T-state at which the bit went to 1 and still is, -1 while it is 0.
extern int32_t beeper_run_start;
extern int32_t tape_out_run_start;
