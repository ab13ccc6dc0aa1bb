// Stands in until the memory map is built.
#include "cpu/memory.h"

void map_read_bank(uint8_t, uint8_t) {}
void map_write_bank(uint8_t, uint8_t) {}
void map_read_bank0(uint32_t) {}
void map_write_bank0(uint32_t) {}
void reset_memory_map_16k() {}
void reset_memory_map_48k() {}
void reset_memory_map_128k() {}
