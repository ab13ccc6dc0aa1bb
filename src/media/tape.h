// Tape input: TAP files served to the 48K ROM's loader by a trap, and VOC
// and WAV recordings played into the EAR bit.
#pragma once
#include <cstdint>
#include <string>

#include "frontend/files.h"

constexpr uint32_t TAPE_MAX_BLOCKS = 1024;

struct TapeBlock {
    uint32_t size;
    uint32_t offset;
    std::string name;
};

// TAP trap.
extern DataFile tap_file;
extern uint8_t tap_open;

// Sampled tape.
extern uint8_t* tape_data;
extern uint32_t tape_buffer_size;
extern uint32_t tape_file_size;
extern uint32_t tape_data_length;
extern uint32_t tape_play_offset;
extern uint32_t tape_sample_rate;
extern uint8_t tape_sample_bytes;
extern uint8_t tape_channels;
extern uint8_t tape_threshold;
extern uint8_t tape_analogue;
extern uint8_t tape_playing;
extern uint32_t tape_start_frame;
extern uint32_t tape_start_tstate;
// Set by the first EAR read after playback starts: the tape clock runs.
extern uint8_t tape_clock_started;
extern TapeBlock tape_blocks[TAPE_MAX_BLOCKS + 1];  // entries 1 to 1024
extern uint32_t tape_block_count;
extern uint32_t tape_block_cursor;

void load_tap(const std::string& path);
bool trap_tape_load();
bool read_tap_bytes(uint8_t* buffer, uint32_t count);
void skip_tap_bytes(uint32_t count);
void load_tap_bytes(uint32_t count);

// Both start playback from the first block when the tape holds samples.
void load_wav(const std::string& path);
void load_voc(const std::string& path);
uint8_t read_tape_ear();
void compute_tape_threshold();
void check_voc_block_count();
// Starts playback at block `block` (1-based) and restarts the tape clock;
// nothing happens when there is no sample data or no such block.
void start_tape_playback(uint32_t block);
void stop_tape_playback();
void init_tape_unit();
// Frees the sample buffer (tape browser's unload, shutdown).
void release_tape_data();
