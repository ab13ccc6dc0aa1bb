// Recording of the sound chip's register writes (PSG and EPSG files).
#pragma once
#include <cstdint>

#include "frontend/files.h"

extern uint8_t psg_log_active;
extern DataFile psg_log_file;
