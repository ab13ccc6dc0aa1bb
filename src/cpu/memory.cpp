#include "cpu/memory.h"

alignas(64) uint8_t memory[MEMORY_PAGES * PAGE_SIZE];
PageTable read_page_table;
PageTable write_page_table;
