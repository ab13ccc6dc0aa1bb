// The card on its own: a fresh board with cleared memory, the shared flag
// tables built, and helpers to place code and read the CPU's state.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cpu/flags.h"
#include "frontend/config.h"
#include "frontend/settings.h"
#include "gs/flat_ram.h"
#include "sound/gs/gs.h"
#include "sound/gs/gs_timebase.h"

// One configuration line, applied as the reader applies it.
inline void apply_config_text(const std::string& text) {
    ConfigLine line;
    ASSERT_TRUE(parse_cfg_line(line, 1, text)) << text;
    const ConfigKey* key = find_config_key(line.key);
    ASSERT_NE(key, nullptr) << text;
    apply_config_key(*key, line);
}

inline uint8_t gs_a() { return uint8_t(gs_cpu.af); }
inline uint8_t gs_f() { return uint8_t(gs_cpu.af >> 8); }
inline void gs_set_af(uint8_t a, uint8_t f) { gs_cpu.af = (gs_cpu.af & 0xFFFF0000u) | a | uint32_t(f) << 8; }
inline uint8_t gs_b() { return uint8_t(gs_cpu.bc >> 8); }

// The byte a 16 KB page holds at an offset.
inline uint8_t& gs_page_byte(uint32_t page, uint32_t offset) { return gs_memory[page * GS_PAGE_BYTES + offset]; }

// Writes through the write windows (into the sink where a window is ROM).
inline void gs_poke(uint32_t address, const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) gs_write_byte(address++, b);
}
// Into the ROM image itself.
inline void gs_rom_poke(uint32_t address, const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) gs_memory[(address++) & 0x7FFF] = b;
}

struct GsState {
    int32_t tstates;
    int32_t budget;
    uint32_t m1;
};
inline GsState gs_state() { return {gs_cpu.tstates, gs_budget, gs_m1_count}; }

class GsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(gs_memory, 0, sizeof gs_memory);
        gs_memory_size = 128;
        init_gs_board();
    }
    void TearDown() override {
        gs_memory_size = 128;
        init_gs_board();
    }
};
