// The monitor's poke, its backwards instruction search and the values of
// its number boxes.
#include <gtest/gtest.h>

#include <cstring>

#include "cpu/memory.h"
#include "monitor/input_values.h"
#include "monitor/monitor_memory.h"
#include "monitor/monitor_state.h"
#include "oracles.h"
#include "sound/gs/gs.h"

namespace {

TEST(Poke, ChangesWhatTheCpuReads) {
    reset_memory_map_48k();
    memory[PAGE_ROM_48 * PAGE_SIZE + 0x3FFF] = 0x11;
    // A write through the write map leaves ROM alone; the poke patches it.
    write_byte(0x3FFF, 0x22);
    EXPECT_EQ(read_byte(0x3FFF), 0x11);
    poke_byte(0x3FFF, 0x33);
    EXPECT_EQ(read_byte(0x3FFF), 0x33);
    poke_byte(0x4000, 0x44);
    EXPECT_EQ(memory[5 * PAGE_SIZE], 0x44);
    poke_byte(0xFFFF, 0x55);
    EXPECT_EQ(memory[0 * PAGE_SIZE + 0x3FFF], 0x55);
}

// The 16K model reads the one empty page at 8000 and C000: a poke there
// would change every absent bank at once, so it is ignored.
TEST(Poke, AbsentMemoryStaysAbsent) {
    reset_memory_map_16k();
    std::memset(&memory[PAGE_EMPTY * PAGE_SIZE], 0xFF, PAGE_SIZE);
    poke_byte(0x8000, 0x12);
    poke_byte(0xC001, 0x34);
    EXPECT_EQ(read_byte(0x8000), 0xFF);
    EXPECT_EQ(read_byte(0xC000), 0xFF);
    EXPECT_EQ(read_byte(0xC001), 0xFF);
    poke_byte(0x7FFF, 0x56);
    EXPECT_EQ(read_byte(0x7FFF), 0x56);
}

void set_gs_windows(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) {
    const uint32_t pages[4] = {w0, w1, w2, w3};
    for (int w = 0; w < 4; w++) gs_read_windows[w] = pages[w] * 0x4000;
}

TEST(Poke, CardMemory) {
    std::memset(gs_memory, 0, sizeof gs_memory);
    set_gs_windows(0, 3, 0, 1);  // the card after its reset
    gs_poke_byte(0x4000, 0xA5);
    EXPECT_EQ(gs_memory[3 * 0x4000], 0xA5);
    // The ROM window is changed in place, and 8000 shows the same page.
    gs_poke_byte(0x0100, 0x5A);
    EXPECT_EQ(gs_memory[0x0100], 0x5A);
    EXPECT_EQ(read_gs_memory(0x8100), 0x5A);
    gs_poke_byte(0xFFFF, 0x77);
    EXPECT_EQ(gs_memory[0x7FFF], 0x77);
    // A 128 KB card with page 5 selected shows absent memory, never written.
    std::memset(&gs_memory[GS_PAGE_ABSENT * 0x4000], 0x40, 0x4000);
    set_gs_windows(0, 3, GS_PAGE_ABSENT, GS_PAGE_ABSENT);
    gs_poke_byte(0x8000, 0x12);
    gs_poke_byte(0xC000, 0x34);
    EXPECT_EQ(read_gs_memory(0x8000), 0x40);
    EXPECT_EQ(read_gs_memory(0xC000), 0x40);
}

TEST(PreviousInstruction, Candidates) {
    struct {
        std::vector<uint8_t> bytes;  // ending just before the top
        int back;
    } cases[] = {
        {{0xDD, 0xCB, 0x05, 0x46}, 4}, {{0xFD, 0x21, 0x00, 0x40}, 4}, {{0xED, 0x43, 0x00, 0x40}, 4},
        {{0xDD, 0x34, 0x05}, 3},       {{0xC3, 0x00, 0x40}, 3},       {{0xCB, 0x00}, 2},
        {{0xED, 0x44}, 2},             {{0xFD, 0x23}, 2},             {{0x3E, 0x05}, 2},
        {{0x00}, 1},                   {{0xDD, 0x00}, 1},
        // An undefined ED pair is two bytes in the listing, one here.
        {{0xED, 0x00}, 1},
        // The longest candidate wins: LD HL,nn over the LD A,n inside it.
        {{0x21, 0x3E, 0x00}, 3},
    };
    for (const auto& c : cases) {
        std::memset(test_memory, 0, sizeof test_memory);
        uint16_t top = 0x9000;
        put_bytes(uint16_t(top - c.bytes.size()), c.bytes);
        EXPECT_EQ(find_instruction_before(read_test_memory, top), uint16_t(top - c.back)) << int(c.bytes[0]);
    }
    // From 0002 the candidates are FFFE, FFFF and 0000, then 0001.
    std::memset(test_memory, 0, sizeof test_memory);
    EXPECT_EQ(find_instruction_before(read_test_memory, 0x0002), 0x0001);
    put_bytes(0xFFFE, {0xDD, 0xCB});
    EXPECT_EQ(find_instruction_before(read_test_memory, 0x0002), 0xFFFE);
}

TEST(PreviousInstruction, MovesEachMonitorsTop) {
    reset_memory_map_48k();
    write_byte(0x8000, 0xCD);  // CALL nn at 8000
    monitor_view.disasm_top = 0x8003;
    find_prev_instruction();
    EXPECT_EQ(monitor_view.disasm_top, 0x8000u);

    std::memset(gs_memory, 0, sizeof gs_memory);
    set_gs_windows(0, 3, 0, 1);
    gs_memory[3 * 0x4000 + 0x10] = 0x3E;  // LD A,n at 4010
    gs_monitor_view.disasm_top = 0x4012;
    gs_find_prev_instruction();
    EXPECT_EQ(gs_monitor_view.disasm_top, 0x4010u);
    EXPECT_EQ(monitor_view.disasm_top, 0x8000u);
}

TEST(InputBoxes, NumberBoxValues) {
    struct {
        const char* text;
        int32_t value;
    } cases[] = {{"", -1},         {"#", -1},         {"#FFFF", 65535}, {"#ffff", 65535}, {"255", 255},
                 {"1F", -1},       {"#1F", 31},       {"12345", 12345}, {"99999", 99999}, {"#G", -1},
                 {"300", 300},     {"#FF", 255},      {"0", 0},         {"#0", 0}};
    for (const auto& c : cases) EXPECT_EQ(number_box_value(c.text), c.value) << c.text;
}

TEST(InputBoxes, MemoryBoxValues) {
    struct {
        const char* text;
        int32_t value;
    } cases[] = {{"'A", 65},  {"\" ", 32},  {"'~", 126}, {"'", -1},  {"\"", -1}, {"#2A", 42},
                 {"#", -1},   {"", -1},     {"#1!", 1},  {"#!", -1}, {"12", 12}, {"#FF", 255}};
    for (const auto& c : cases) EXPECT_EQ(memory_box_value(c.text), c.value) << c.text;
}

}  // namespace
