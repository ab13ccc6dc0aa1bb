// Stands in until PSG recording is built.
#include "sound/psg_log.h"

uint8_t psg_log_active = 0;
DataFile psg_log_file;
uint32_t psg_log_count = 0;
uint8_t psg_log_buffer[5000];
