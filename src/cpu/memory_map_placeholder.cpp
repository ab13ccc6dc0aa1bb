// Stands in until the memory map is built.
#include "cpu/memory.h"
#include "machine/paging.h"

void map_read_bank(uint8_t bank, uint8_t page) {
    for (uint32_t k = 0; k < 8; ++k) read_page_table[8 * bank + k] = page * PAGE_SIZE + k * 0x800;
}
void map_write_bank(uint8_t bank, uint8_t page) {
    for (uint32_t k = 0; k < 8; ++k) write_page_table[8 * bank + k] = page * PAGE_SIZE + k * 0x800;
}
void map_read_bank0(uint32_t offset) {
    for (uint32_t k = 0; k < 8; ++k) read_page_table[k] = offset + k * 0x800;
}
void map_write_bank0(uint32_t offset) {
    for (uint32_t k = 0; k < 8; ++k) write_page_table[k] = offset + k * 0x800;
}

static void map_banks(const uint8_t (&read)[4], const uint8_t (&write)[4]) {
    for (uint8_t b = 0; b < 4; ++b) {
        map_read_bank(b, read[b]);
        map_write_bank(b, write[b]);
    }
}

void reset_memory_map_16k() {
    map_banks({PAGE_ROM_48, 5, PAGE_EMPTY, PAGE_EMPTY}, {PAGE_ROM_SINK, 5, PAGE_ROM_SINK, PAGE_ROM_SINK});
    paging_enabled = 0, rom48_selected = 1, upper_ram_bank = 0, normal_screen = 1;
    port_7ffd = 0x30, pentagon_bank_bits = 0;
}
void reset_memory_map_48k() {
    map_banks({PAGE_ROM_48, 5, 2, 0}, {PAGE_ROM_SINK, 5, 2, 0});
    paging_enabled = 0, rom48_selected = 1, upper_ram_bank = 0, normal_screen = 1;
    port_7ffd = 0x30, pentagon_bank_bits = 0;
}
void reset_memory_map_128k() {
    map_banks({PAGE_ROM_128, 5, 2, 0}, {PAGE_ROM_SINK, 5, 2, 0});
    paging_enabled = 1, rom48_selected = 0, upper_ram_bank = 0, normal_screen = 1;
    port_7ffd = port_dffd = port_1ffd = 0, kay_ram_bits = 0, pentagon_bank_bits = 0;
}
