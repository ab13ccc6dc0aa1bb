// Recording of the sound chip's register writes (PSG and EPSG files).
#pragma once
#include <cstdint>

#include "frontend/files.h"

extern uint8_t psg_log_active;
extern DataFile psg_log_file;
extern uint32_t psg_log_count;      // bytes of records waiting in psg_log_buffer
extern uint8_t psg_log_buffer[5000];
