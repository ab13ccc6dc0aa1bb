// Recording of the sound chip's register writes (PSG and EPSG files).
#pragma once
#include <cstdint>

#include "frontend/files.h"

extern uint8_t psg_log_active;
extern DataFile psg_log_file;

// The ED F9 and ED FA traps (with PSGTRAP): start a recording into
// "dump.psg", or end it and request the exit; both end as the ED no-op.
void start_psg_log_trap();
void stop_psg_log_trap();
