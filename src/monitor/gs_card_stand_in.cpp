// Stands in until the card's core provides these.
#include "monitor/gs_card_access.h"

#include "sound/gs/gs.h"

uint32_t gs_m1_count;

void gs_update_r_register() {
    if (gs_m1_count == 0) return;
    gs_cpu.r = (gs_cpu.r & 0x80) | ((gs_cpu.r + gs_m1_count) & 0x7F);
    gs_m1_count = 0;
}

// The card's ROM (16 KB pages 0 and 1) and its absent page send writes to
// the sink; RAM is written where it is read.
void gs_write_byte(uint16_t address, uint8_t value) {
    uint32_t base = gs_read_windows[address >> 14];
    uint32_t page = base / 0x4000;
    if (page <= 1 || page >= GS_MEMORY_PAGES - 2) return;
    gs_memory[base + (address & 0x3FFF)] = value;
}
