// All emulated memory: 86 pages of 16 KB reached through two page tables of
// 2 KB granularity, one for reads and fetches, one for writes.
#pragma once
#include <cstdint>

#include "cpu/contention.h"
#include "cpu/registers.h"

constexpr uint32_t PAGE_SIZE = 0x4000;
constexpr uint32_t MEMORY_PAGES = 86;
constexpr uint8_t PAGE_ROM_128 = 8;
constexpr uint8_t PAGE_ROM_48 = 9;
constexpr uint8_t PAGE_ROM_TRDOS = 10;
constexpr uint8_t PAGE_ROM_SINK = 11;
constexpr uint8_t PAGE_ROM_EXTRA = 12;
constexpr uint8_t PAGE_EMPTY = 69;
constexpr uint8_t PAGE_ROM_PROFI = 70;

extern uint8_t memory[MEMORY_PAGES * PAGE_SIZE];
// Where a page starts in `memory`: the offset the page tables hold.
constexpr uint32_t page_offset(uint32_t page) { return page * PAGE_SIZE; }

// Entry k: the offset in `memory` of the 2 KB block serving k * 0x800.
using PageTable = uint32_t[32];
extern PageTable read_page_table;
extern PageTable write_page_table;

// bank 0-3, page 0-85 (not checked: callers pass valid pages).
void map_read_bank(uint8_t bank, uint8_t page);
void map_write_bank(uint8_t bank, uint8_t page);
// offset: the byte offset of a page start in `memory`.
void map_read_bank0(uint32_t offset);
void map_write_bank0(uint32_t offset);
void reset_memory_map_16k();
void reset_memory_map_48k();
void reset_memory_map_128k();

// General form, for everyone outside the opcode handlers.
inline uint8_t read_byte(uint32_t address) {
    address &= 0xFFFF;
    return memory[read_page_table[address >> 11] + (address & 0x7FF)];
}
inline void write_byte(uint32_t address, uint8_t value) {
    address &= 0xFFFF;
    memory[write_page_table[address >> 11] + (address & 0x7FF)] = value;
}
inline uint16_t read_word(uint32_t address) {
    return uint16_t(read_byte(address) | (read_byte(address + 1) << 8));
}
inline void write_word(uint32_t address, uint16_t value) {
    write_byte(address, uint8_t(value));
    write_byte(address + 1, uint8_t(value >> 8));
}

// Handler form: the same accesses; the word forms look the block up once
// when both bytes share a 2 KB block. Addresses wrap at 0xFFFF.
inline uint32_t load_byte(uint32_t address) {
    address &= 0xFFFF;
    return memory[read_page_table[address >> 11] + (address & 0x7FF)];
}
inline void store_byte(uint32_t address, uint32_t value) {
    address &= 0xFFFF;
    memory[write_page_table[address >> 11] + (address & 0x7FF)] = uint8_t(value);
}
inline uint32_t load_word(uint32_t address) {
    address &= 0xFFFF;
    if ((address & 0x7FF) == 0x7FF) return load_byte(address) | (load_byte(address + 1) << 8);
    const uint8_t* p = &memory[read_page_table[address >> 11] + (address & 0x7FF)];
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}
inline void store_word(uint32_t address, uint32_t value) {
    address &= 0xFFFF;
    if ((address & 0x7FF) == 0x7FF) {
        store_byte(address, value);
        store_byte(address + 1, value >> 8);
        return;
    }
    uint8_t* p = &memory[write_page_table[address >> 11] + (address & 0x7FF)];
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}

// Exact-timing forms. A block of RAM banks 4-7 (offsets 0x10000-0x1FFFF) is
// contended: the access first waits the delay of the current T-state. The
// table's margin covers the instruction that runs past a x4 turbo frame; a
// counter beyond it (a snapshot's, or a negative one) reads the last entry,
// which lies in the zero margin. The reading twins and
// the Sinclair loops' opcode fetch load through load_byte_contended.
inline bool is_contended_block(uint32_t block) { return block - 0x10000u < 0x10000u; }
inline void wait_for_contention() {
    uint32_t t = uint32_t(cpu.tstates);
    cpu.tstates += contention_delay[t < CONTENTION_TABLE_SIZE ? t : CONTENTION_TABLE_SIZE - 1];
}
inline uint32_t load_byte_contended(uint32_t address) {
    address &= 0xFFFF;
    uint32_t block = read_page_table[address >> 11];
    if (is_contended_block(block)) wait_for_contention();
    return memory[block + (address & 0x7FF)];
}
inline void store_byte_contended(uint32_t address, uint32_t value) {
    address &= 0xFFFF;
    uint32_t block = write_page_table[address >> 11];
    if (is_contended_block(block)) wait_for_contention();
    sync_display();
    memory[block + (address & 0x7FF)] = uint8_t(value);
}
