/*
 * Holds the emulated memory as one flat array and the two tables that turn each 2 KB block of the
 * address space into an offset in it. The bank functions rewrite eight entries at a time; the
 * resets map all four banks and then set the paging variables to match. Keeping reads and writes
 * apart lets bank 0 read a ROM page while its writes land in the sink page.
 */
#include "cpu/memory.h"

#include "machine/paging.h"

alignas(64) uint8_t memory[MEMORY_PAGES * PAGE_SIZE];
PageTable read_page_table;
PageTable write_page_table;

void map_read_bank(uint8_t bank, uint8_t page) {
    // Bank 1 with page 5 fills entries 8 to 15 with 0x14000, 0x14800 and so on up to 0x17800.
    for (uint32_t k = 0; k < 8; k++) read_page_table[8 * (bank & 3) + k] = page * PAGE_SIZE + k * 0x800;
}
void map_write_bank(uint8_t bank, uint8_t page) {
    for (uint32_t k = 0; k < 8; k++) write_page_table[8 * (bank & 3) + k] = page * PAGE_SIZE + k * 0x800;
}
void map_read_bank0(uint32_t offset) {
    for (uint32_t k = 0; k < 8; k++) read_page_table[k] = offset + k * 0x800;
}
void map_write_bank0(uint32_t offset) {
    for (uint32_t k = 0; k < 8; k++) write_page_table[k] = offset + k * 0x800;
}

namespace {
void map_banks(const uint8_t (&reads)[4], const uint8_t (&writes)[4]) {
    for (uint8_t b = 0; b < 4; b++) {
        map_read_bank(b, reads[b]);
        map_write_bank(b, writes[b]);
    }
}
void set_48k_paging_state() {
    paging_enabled = 0;
    rom48_selected = 1;
    upper_ram_bank = 0;
    normal_screen = 1;
    port_7ffd = 0x30;  // paging locked, ROM 1
    pentagon_bank_bits = 0;
}
}  // namespace

void reset_memory_map_16k() {
    map_banks({PAGE_ROM_48, 5, PAGE_EMPTY, PAGE_EMPTY}, {PAGE_ROM_SINK, 5, PAGE_ROM_SINK, PAGE_ROM_SINK});
    set_48k_paging_state();
}
void reset_memory_map_48k() {
    map_banks({PAGE_ROM_48, 5, 2, 0}, {PAGE_ROM_SINK, 5, 2, 0});
    set_48k_paging_state();
}
void reset_memory_map_128k() {
    map_banks({PAGE_ROM_128, 5, 2, 0}, {PAGE_ROM_SINK, 5, 2, 0});
    paging_enabled = 1;
    rom48_selected = 0;
    upper_ram_bank = 0;
    normal_screen = 1;
    port_7ffd = 0;
    port_dffd = 0;
    port_1ffd = 0;
    kay_ram_bits = 0;
    pentagon_bank_bits = 0;
}
