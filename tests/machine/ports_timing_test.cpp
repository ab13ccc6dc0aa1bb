// The moment of an access: a device sees the T-state at which a plain IN or
// OUT instruction began.
#include "ports_fixture.h"
#include "cpu/dispatch.h"

namespace {

struct AccessMoment : ::testing::Test {
    void SetUp() override {
        build_dispatch_tables();
        if (!opcode_table[0xD3] || !ed_opcode_table[0x79]) GTEST_SKIP() << "skipped: the Z80 core is not built";
        set_up_machine(MODEL_PENTAGON);
        beeper_tstates_per_position = 1.0;
        beeper_run_start = -1;
    }
    void run_at(const std::vector<uint8_t>& code, int32_t tstates) {
        for (size_t i = 0; i < code.size(); ++i) write_byte(uint16_t(0x8000 + i), code[i]);
        cpu.pc = 0x8000;
        cpu.tstates = tstates;
        opcode_table[read_byte(cpu.pc)]();
    }
};

TEST_F(AccessMoment, OutSeesTheInstructionsStart) {
    cpu.af = 0x10;  // A
    run_at({0xD3, 0xFE}, 1000);  // OUT (#FE),A
    EXPECT_EQ(beeper_run_start, 1000);
    EXPECT_EQ(cpu.tstates, 1011);
    EXPECT_EQ(cpu.pc, 0x8002u);
    cpu.bc = 0x00FE;
    cpu.af = 0x00;
    run_at({0xED, 0x79}, 2000);  // OUT (C),A closes the run at 2000
    EXPECT_EQ(beeper_run_start, -1);
    EXPECT_EQ(beeper_positions[2000 / 80], (2000 % 80) + 1);
    EXPECT_EQ(cpu.tstates, 2012);
}

TEST_F(AccessMoment, InSeesTheInstructionsStart) {
    cpu.af = 0x00;
    run_at({0xDB, 0xFF}, 14364 + 228 * 5);  // IN A,(#FF): the display line being drawn
    EXPECT_EQ(cpu.af & 0xFF, 5u);
    cpu.bc = 0x00FF;
    run_at({0xED, 0x78}, 14363);  // IN A,(C) one T-state before the display
    EXPECT_EQ(cpu.af & 0xFF, 0xFFu);
}

// The devices that look at PC see the address of the IN or OUT itself.
TEST_F(AccessMoment, DevicesSeeTheInstructionsAddress) {
    set_up_machine(MODEL_PROFI);
    memory[PAGE_ROM_PROFI * PAGE_SIZE + 0x0797] = 0xDB;  // IN A,(#1F)
    memory[PAGE_ROM_PROFI * PAGE_SIZE + 0x0798] = 0x1F;
    cpu.pc = 0x0797;
    opcode_table[0xDB]();
    EXPECT_EQ(cpu.af & 0xFF, 1u);
    set_up_machine(MODEL_SINCLAIR, SUBMODEL_48K);
    mic_out_enabled = 1;
    tape_out_run_start = -1;
    memory[PAGE_ROM_48 * PAGE_SIZE + 0x055C] = 0xD3;  // OUT (#FE),A in the ROM's saver
    memory[PAGE_ROM_48 * PAGE_SIZE + 0x055D] = 0xFE;
    cpu.af = 0x08;
    cpu.pc = 0x055C;
    opcode_table[0xD3]();
    EXPECT_EQ(tape_out_run_start, -1);
    run_at({0xD3, 0xFE}, 100);
    EXPECT_EQ(tape_out_run_start, 100);
}

}  // namespace
