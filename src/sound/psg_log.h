// Recording of the sound chip's register writes (PSG and EPSG files).
#pragma once
#include <cstdint>
#include <string>

#include "frontend/files.h"

constexpr uint32_t PSG_LOG_BUFFER_SIZE = 5000;

extern uint8_t psg_log_active;
extern uint8_t psg_log_buffer[PSG_LOG_BUFFER_SIZE];
extern uint32_t psg_log_count;
extern DataFile psg_log_file;

// The header a recording starts with.
enum : uint8_t {
    PSG_HEADER_PSG = 0,         // "PSG" 1A, zeros
    PSG_HEADER_EPSG_MENU = 1,   // "EPSG" 1A FF, normal-speed frame length
    PSG_HEADER_EPSG_TRAP = 2,   // "EPSG" 1A, machine 0 Sinclair / 1 other
};

// Finishes a running recording, then creates `path` and writes the header.
void start_psg_log(const std::string& path, uint8_t header);
// Writes the pending records (no frame marker) and closes the file.
void finish_psg_log();
// One data-port write; the form follows psg_log_extended.
void append_psg_log_record(uint8_t reg, uint8_t value, uint32_t tstate);
// Frame end: the pending records and the frame marker.
void flush_psg_log_frame();

// The ED F9 and ED FA traps (with PSGTRAP): start a recording into
// "dump.psg", or end it and request the exit; both end as the ED no-op.
void start_psg_log_trap();
void stop_psg_log_trap();
