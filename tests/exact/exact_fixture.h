// Machines for the exact-timing tests: the dispatch tables as start-up
// leaves them for a model, a 64 KB RAM map over chosen pages, and a fake
// port device that records each access with the T-state it sees.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "cpu/contention.h"
#include "cpu/dispatch.h"
#include "cpu/dispatch_patches.h"
#include "cpu/exact.h"
#include "cpu/memory.h"
#include "cpu/registers.h"
#include "frontend/settings.h"
#include "machine/machine_state.h"
#include "machine/ports.h"
#include "machine/rom_sets.h"
#include "sound/gs/gs_timebase.h"

struct PortAccess {
    bool write;
    uint16_t port;
    uint8_t value;
    int32_t tstates;
    bool operator==(const PortAccess&) const = default;
};
// Filled while recording_ports is set (the wrapped port layer is left alone).
extern std::vector<PortAccess> port_accesses;
extern bool recording_ports;
// What the fake device answers: a function of the port only.
inline uint8_t recorded_port_value(uint16_t port) { return uint8_t((port * 0x9Du) ^ (port >> 8) ^ 0x5A); }

// RAM page first_page + b in bank b for reading and writing; pages 4-7 are
// the contended ones.
inline void map_ram_pages(uint8_t first_page) {
    for (uint8_t b = 0; b < 4; b++) {
        map_read_bank(b, uint8_t(first_page + b));
        map_write_bank(b, uint8_t(first_page + b));
    }
}
inline uint8_t* ram_at(uint8_t first_page) { return &memory[first_page * PAGE_SIZE]; }

struct ModelSetup {
    uint8_t model;
    uint8_t submodel = SUBMODEL_128K;
    uint8_t z84 = 0;
    uint8_t psg_trap = 0;
    uint8_t bc_only = 0;
    uint32_t rom_kb = 64;
};

// The tables as start-up writes them: its exact-timing rule and Z84 on the
// KAY-1024, then the three patch groups in order.
inline void install_model_tables(const ModelSetup& m) {
    set_default_settings();
    build_dispatch_tables();
    machine_model = m.model;
    machine_submodel = m.submodel;
    select_port_decoders();
    z84_enabled = m.z84;
    psg_traps = m.psg_trap;
    bc_only_1ffd = m.bc_only;
    scorpion_rom_kb = m.rom_kb;
    perfect_video = m.model != MODEL_KAY && m.model != MODEL_PROFI;
    if (m.model == MODEL_KAY) z84_enabled = 1;
    install_dispatch_patches(PATCHES_MODEL_AND_TRAPS);
    install_dispatch_patches(PATCHES_HARDWARE_VARIANTS);
    if (perfect_video) install_dispatch_patches(PATCHES_EXACT_TIMING);
}

inline void reset_cpu_state() {
    cpu = Z80Registers{};
    cpu.im = 1;
    memptr = m1_count = int_inhibit = 0;
    gs_budget = 0;
    frame_length = 69888;
    build_gs_cost_table();
}

struct ExactTest : ::testing::Test {
    void SetUp() override {
        init_contention_table();
        reset_cpu_state();
        port_accesses.clear();
        recording_ports = true;
    }
    void TearDown() override {
        recording_ports = false;
        init_contention_table();
        set_default_settings();
        build_dispatch_tables();
    }
};

inline void put_bytes(uint32_t address, const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) write_byte(address++, b);
}
