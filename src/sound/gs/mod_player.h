// The MOD replayer of the card's high-level mode: once per frame it advances
// the song in ticks and rows, applies the ProTracker effects and resamples
// the four channels into mod_output_buffer, which the mixer adds.
#pragma once
#include <cstdint>

#include "sound/gs/mod_loader.h"
#include "sound/sound_output.h"

constexpr uint32_t MOD_MAX_PERIOD = 4095;
constexpr int MOD_MAX_VOLUME = 64;
// Bytes per second at period p are MOD_CLOCK / (4 p).
constexpr uint32_t MOD_CLOCK = 14318181;
constexpr uint16_t MOD_SILENCE = 0x2000;
constexpr uint32_t MOD_PERIOD_LIST_SIZE = 36;

extern uint16_t mod_samples_per_frame;
extern uint32_t mod_output_rate;  // the pitch's rate: 44,100, or 88,389 at 88,200 samples per second
extern uint16_t mod_channel_buffers[MOD_CHANNELS][MAX_SAMPLES_PER_FRAME];
// One frame: left, right per output sample.
extern uint16_t mod_output_buffer[2 * MAX_SAMPLES_PER_FRAME];

extern const int16_t mod_period_list[MOD_PERIOD_LIST_SIZE];
extern uint32_t mod_step_table[MOD_MAX_PERIOD + 1];
extern int16_t mod_finetune_table[MOD_MAX_PERIOD + 1][16];  // [p][finetune + 8]
extern int16_t mod_semitone_table[MOD_MAX_PERIOD + 1];
extern int16_t mod_arpeggio_table[16][MOD_MAX_PERIOD + 1];
extern int16_t mod_vibrato_table[4][16][64];  // [waveform][depth 1-15][position]
extern int8_t mod_tremolo_table[4][16][64];
extern uint16_t mod_volume_table[MOD_MAX_VOLUME + 1][256];
extern uint16_t mod_master_volume_table[MOD_MAX_VOLUME + 1][16384];
extern uint8_t mod_note_table[MOD_MAX_PERIOD + 1];

// A period as a table index, lowest `low` (1 for the pitch tables, 0 for
// the note table).
inline uint32_t clamp_mod_period(int32_t period, int32_t low = 1) {
    return uint32_t(period < low ? low : period > int32_t(MOD_MAX_PERIOD) ? int32_t(MOD_MAX_PERIOD) : period);
}
inline uint32_t clamp_mod_volume(int32_t volume) {
    return uint32_t(volume < 0 ? 0 : volume > MOD_MAX_VOLUME ? MOD_MAX_VOLUME : volume);
}

// Start-up, once the sound mode is final: the rates and every table.
void init_mod_player();
// One frame of the song into the channel buffers.
void play_mod_frame();
// One tick: a new row when the row's ticks are done, then the per-tick
// effects.
void play_mod_tick();
// play_mod_frame, then channels 1 and 4 to the left, 2 and 3 to the right.
void mix_mod_frame();
