// The frame's sound output: format, block size, beeper and tape-out counts,
// the mixer and the muting that precedes menus and the monitor.
#pragma once
#include <atomic>
#include <cstdint>

// Host output formats. Start-up picks SOUND_STEREO16 or SOUND_STEREO16_88K
// from the rate; SOUND_MONO8 is only the value before it does, and no
// render path runs with the others.
enum : uint8_t {
    SOUND_OFF = 0,
    SOUND_MONO8 = 1,
    SOUND_STEREO16 = 2,
    SOUND_STEREO8 = 3,
    SOUND_STEREO16_88K = 0x20,
};

constexpr uint32_t SAMPLES_PER_FRAME_44K = 882;
constexpr uint32_t SAMPLES_PER_FRAME_88K = 1764;
constexpr uint32_t MAX_SAMPLES_PER_FRAME = SAMPLES_PER_FRAME_88K;
constexpr uint32_t STEREO_SAMPLE_BYTES = 4;  // left, then right, 16 bits each

// Storage of the per-sample buffers, in 16-bit values (two per stereo sample).
constexpr uint32_t SOUND_MIX_VALUES = 16020 / 2;
constexpr uint32_t TAPEOUT_SOUND_VALUES = 15912 / 2;
constexpr uint32_t BEEPER_POSITION_ENTRIES = 10001;
// T-states 0 ... 72,450 have their own positions: past the longest normal
// frame by more than the last instruction of a frame can run over.
constexpr uint32_t BEEPER_POSITION_TABLE_SIZE = 72451;

extern uint8_t sound_mode;
// The audio callback reads it, and start-up may set it after the device
// has started: hence atomic.
extern std::atomic<uint16_t> block_length;
extern uint32_t last_sample_index;
// Stereo samples of one frame in the sound mode in force.
uint32_t samples_per_frame();

extern uint8_t beeper_positions[BEEPER_POSITION_ENTRIES];
extern uint8_t tapeout_positions[BEEPER_POSITION_ENTRIES];
// T-states per sub-position, (frame length + 1) / (80 x samples per frame)
// at start-up; infinite (every position 0) until then.
extern double beeper_tstates_per_position;

extern uint16_t sound_mix_buffer[SOUND_MIX_VALUES];
extern uint16_t tapeout_sound_buffer[TAPEOUT_SOUND_VALUES];
// The block the hand-over and mute_sound_output copy into the audio ring.
extern uint16_t* mix_output;

using SoundMixer = void (*)();
extern SoundMixer sound_mixer;

// The main CPU's T-state within a frame of normal length: the counter,
// divided by the turbo factor while turbo is on. Every timed sound write
// uses it.
uint32_t normal_speed_tstate();

void init_sound_block();
// Sets beeper_tstates_per_position from the frame length and sound mode.
void build_beeper_position_table();
// The sub-position (1/80 of an output sample) of a T-state, the nearest to
// T / beeper_tstates_per_position (ties to even); T-states from
// BEEPER_POSITION_TABLE_SIZE on count as the last one before it.
uint32_t beeper_position_of(int64_t tstate);
// One count for every sub-position first ... last, into entry p / 80 of
// `counts` (beeper_positions or tapeout_positions). Nothing when last < first.
void add_beeper_run(uint8_t* counts, uint32_t first_position, uint32_t last_position);
// Frame end: a beeper (and, with MIC_OUT, a MIC) run still open is counted up
// to the frame's last sub-position and goes on from T-state 0.
void close_open_beeper_runs();
void clear_beeper_buffers();
void convert_beeper_stereo16();
void convert_beeper_88k();
void convert_tapeout_stereo16();
void convert_tapeout_88k();

void mix_sound();
void mix_sound_mmx();

void reset_frame_sound_buffers();
void mute_sound_output();
void silence_psg();
void stop_sound_output();
