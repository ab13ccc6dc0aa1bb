// Stands in until the memory map is built.
#include "cpu/memory.h"
#include "machine/paging.h"

void map_read_bank(uint8_t bank, uint8_t page) {
    for (uint32_t k = 0; k < 8; ++k) read_page_table[8 * (bank & 3) + k] = page * PAGE_SIZE + k * 0x800;
}
void map_write_bank(uint8_t bank, uint8_t page) {
    for (uint32_t k = 0; k < 8; ++k) write_page_table[8 * (bank & 3) + k] = page * PAGE_SIZE + k * 0x800;
}
void map_read_bank0(uint32_t offset) {
    for (uint32_t k = 0; k < 8; ++k) read_page_table[k] = offset + k * 0x800;
}
void map_write_bank0(uint32_t offset) {
    for (uint32_t k = 0; k < 8; ++k) write_page_table[k] = offset + k * 0x800;
}
static void map_all(uint8_t r0, uint8_t r1, uint8_t r2, uint8_t r3, uint8_t w0, uint8_t w1, uint8_t w2,
                    uint8_t w3) {
    map_read_bank(0, r0), map_read_bank(1, r1), map_read_bank(2, r2), map_read_bank(3, r3);
    map_write_bank(0, w0), map_write_bank(1, w1), map_write_bank(2, w2), map_write_bank(3, w3);
}
void reset_memory_map_16k() {
    map_all(PAGE_ROM_48, 5, PAGE_EMPTY, PAGE_EMPTY, PAGE_ROM_SINK, 5, PAGE_ROM_SINK, PAGE_ROM_SINK);
    paging_enabled = 0, rom48_selected = 1, upper_ram_bank = 0, normal_screen = 1, port_7ffd = 0x30;
    pentagon_bank_bits = 0;
}
void reset_memory_map_48k() {
    map_all(PAGE_ROM_48, 5, 2, 0, PAGE_ROM_SINK, 5, 2, 0);
    paging_enabled = 0, rom48_selected = 1, upper_ram_bank = 0, normal_screen = 1, port_7ffd = 0x30;
    pentagon_bank_bits = 0;
}
void reset_memory_map_128k() {
    map_all(PAGE_ROM_128, 5, 2, 0, PAGE_ROM_SINK, 5, 2, 0);
    paging_enabled = 1, rom48_selected = 0, upper_ram_bank = 0, normal_screen = 1;
    port_7ffd = port_dffd = port_1ffd = kay_ram_bits = pentagon_bank_bits = 0;
}
