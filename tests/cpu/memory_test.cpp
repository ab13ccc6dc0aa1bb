// The memory map: page tables, resets, both access forms.
#include "cpu/cpu_fixture.h"

namespace {

// Gives an index into the physical memory array, not a CPU address, so tests can look at a page
// whether or not it is mapped.
uint32_t page_offset(uint32_t page, uint32_t offset = 0) { return page * PAGE_SIZE + offset; }

TEST_F(CpuTest, RomBankWritesGoToTheSink) {
    reset_memory_map_48k();
    // The ROM byte is planted directly in the array, because a write through the map would land in
    // the sink page.
    memory[page_offset(PAGE_ROM_48, 0x123)] = 0xAA;
    write_byte(0x0123, 0x55);
    EXPECT_EQ(read_byte(0x0123), 0xAA);
    EXPECT_EQ(memory[page_offset(PAGE_ROM_SINK, 0x123)], 0x55);
    store_word(0x0200, 0x1234);
    // Compared with the page's own bytes, since the fixture clears just the first 64 KB of the
    // array and ROM content is not assumed.
    EXPECT_EQ(load_word(0x0200), uint32_t(memory[page_offset(PAGE_ROM_48, 0x200)] | memory[page_offset(PAGE_ROM_48, 0x201)] << 8));
}

TEST_F(CpuTest, SixteenKLayoutReadsEmptyAbove32K) {
    // Filled before the writes, so that a write reaching this page would show up as a changed
    // byte.
    for (uint32_t i = 0; i < PAGE_SIZE; i++) memory[page_offset(PAGE_EMPTY, i)] = 0xFF;
    reset_memory_map_16k();
    write_byte(0x8000, 0x12);
    write_byte(0xFFFF, 0x34);
    EXPECT_EQ(read_byte(0x8000), 0xFF);
    EXPECT_EQ(read_byte(0xFFFF), 0xFF);
    EXPECT_EQ(memory[page_offset(PAGE_EMPTY, 0)], 0xFF);
    EXPECT_EQ(paging_enabled, 0);
    EXPECT_EQ(port_7ffd, 0x30);
    EXPECT_EQ(rom48_selected, 1);
}

TEST_F(CpuTest, ResetsMapTheirBanks) {
    reset_memory_map_48k();
    write_byte(0xC000, 0x11);
    write_byte(0x8000, 0x22);
    write_byte(0x4000, 0x33);
    EXPECT_EQ(memory[page_offset(0)], 0x11);
    EXPECT_EQ(memory[page_offset(2)], 0x22);
    EXPECT_EQ(memory[page_offset(5)], 0x33);
    // Nonzero values go in first, so the combined zero check below proves that the reset clears
    // every one of them.
    port_1ffd = port_dffd = kay_ram_bits = pentagon_bank_bits = 7;
    reset_memory_map_128k();
    EXPECT_EQ(read_page_table[0], page_offset(PAGE_ROM_128));
    // Each 16 KB bank has eight 2 KB entries: 7 is the last block of bank 0 and 31 the last of
    // bank 3.
    EXPECT_EQ(write_page_table[7], page_offset(PAGE_ROM_SINK, 7 * 0x800));
    EXPECT_EQ(read_page_table[31], page_offset(0, 7 * 0x800));
    EXPECT_EQ(paging_enabled, 1);
    EXPECT_EQ(port_7ffd | port_1ffd | port_dffd | kay_ram_bits | pentagon_bank_bits, 0);
    EXPECT_EQ(rom48_selected, 0);
}

TEST_F(CpuTest, WordsSplitAtBlockAndBankEnds) {
    reset_memory_map_48k();
    // Bank 1 is page 5, so with page 7 above it the two bytes of a word at 0x7FFF are far apart in
    // the array. Code that just used the next array byte would fail here.
    map_read_bank(2, 7);
    map_write_bank(2, 7);
    write_word(0x7FFF, 0xBEEF);
    EXPECT_EQ(memory[page_offset(5, 0x3FFF)], 0xEF);
    EXPECT_EQ(memory[page_offset(7, 0)], 0xBE);
    store_word(0x7FFF, 0xCAFE);
    EXPECT_EQ(load_word(0x7FFF), 0xCAFEu);
    EXPECT_EQ(memory[page_offset(7, 0)], 0xCA);
    // 0x47FF ends a 2 KB block inside one bank; map that block elsewhere to
    // see both bytes taken through their own entries.
    read_page_table[9] = page_offset(3);
    // Reads and writes have separate tables, so both entries change. Entry 9 is 0x4800 / 0x800,
    // the block holding the word's high byte.
    write_page_table[9] = page_offset(3);
    store_word(0x47FF, 0x1357);
    EXPECT_EQ(memory[page_offset(5, 0x7FF)], 0x57);
    EXPECT_EQ(memory[page_offset(3)], 0x13);
    EXPECT_EQ(load_word(0x47FF), 0x1357u);
    EXPECT_EQ(read_word(0x47FF), 0x1357);
    // 0xFFFF takes its high byte from 0x0000.
    write_byte(0xFFFF, 0x01);
    // Set in the array because address 0x0000 is ROM here and a mapped write would not reach it.
    memory[page_offset(PAGE_ROM_48)] = 0x02;
    EXPECT_EQ(read_word(0xFFFF), 0x0201);
    EXPECT_EQ(load_word(0xFFFF), 0x0201u);
}

// These two take a byte offset into the array instead of a page number and fill entries 0-7 in
// 0x800 steps.
TEST_F(CpuTest, Bank0MappingByOffset) {
    map_read_bank0(page_offset(PAGE_ROM_TRDOS));
    map_write_bank0(page_offset(PAGE_ROM_SINK));
    for (uint32_t k = 0; k < 8; k++) {
        EXPECT_EQ(read_page_table[k], page_offset(PAGE_ROM_TRDOS, k * 0x800));
        EXPECT_EQ(write_page_table[k], page_offset(PAGE_ROM_SINK, k * 0x800));
    }
}

}  // namespace
