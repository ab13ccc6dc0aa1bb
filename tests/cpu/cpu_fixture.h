// A flat 64 KB RAM machine for the core's unit tests.
#pragma once
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "cpu/dispatch.h"
#include "cpu/flags.h"
#include "cpu/memory.h"
#include "cpu/registers.h"
#include "frontend/settings.h"
#include "machine/machine_state.h"
#include "machine/paging.h"
#include "machine/ports.h"
#include "sound/gs/gs_timebase.h"

// RAM pages 0-3 at 0x0000-0xFFFF, so memory[a] is the byte at a.
inline void map_test_ram() {
    for (uint8_t b = 0; b < 4; b++) {
        map_read_bank(b, b);
        map_write_bank(b, b);
    }
}

inline void reset_test_cpu() {
    build_dispatch_tables();
    map_test_ram();
    for (uint32_t a = 0; a < 0x10000; a++) memory[a] = 0;
    cpu = Z80Registers{};
    cpu.im = 1;
    memptr = m1_count = int_inhibit = 0;
    gs_budget = 0;
    machine_model = MODEL_SINCLAIR;
    machine_submodel = SUBMODEL_48K;
    select_port_decoders();
    paging_enabled = 0;
    port_7ffd = 0x30;
    frame_length = 69888;
    perfect_video = 1;
    build_gs_cost_table();
}

inline void poke(uint32_t address, const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) write_byte(address++, b);
}

inline uint8_t reg_a() { return uint8_t(cpu.af); }
inline uint8_t reg_f() { return uint8_t(cpu.af >> 8); }
inline void set_af(uint8_t a, uint8_t f) { cpu.af = (cpu.af & 0xFFFF0000u) | a | (uint32_t(f) << 8); }

// Runs one table entry (a whole instruction, or a lone prefix) at pc.
inline int32_t step() {
    int32_t before = cpu.tstates;
    execute_instruction();
    return cpu.tstates - before;
}

struct CpuTest : ::testing::Test {
    void SetUp() override { reset_test_cpu(); }
};
