// The handlers' register accessors: a half written through its slot changes
// its own byte and nothing else of the register file.
#include <gtest/gtest.h>

#include <cstring>

#include "cpu/core.h"

namespace {

using namespace z80;

// Every byte of the file distinct, so that a stray write shows; the copy
// is byte for byte, padding included.
Z80Registers fill_pattern() {
    auto* bytes = reinterpret_cast<uint8_t*>(&cpu);
    for (size_t i = 0; i < sizeof cpu; i++) bytes[i] = uint8_t(0x11 + i * 7);
    Z80Registers copy;
    std::memcpy(&copy, &cpu, sizeof cpu);
    return copy;
}

class RegisterAccess : public testing::Test {
    void TearDown() override { clear_cpu_registers(); }
};

template <int R>
void check_half(uint32_t Z80Registers::*slot, int byte) {
    SCOPED_TRACE(testing::Message() << "half " << R);
    Z80Registers before = fill_pattern();
    auto* expect = reinterpret_cast<uint8_t*>(&(before.*slot));
    auto check = [&](uint8_t v) {
        expect[byte] = v;
        EXPECT_EQ(uint8_t(r8<R>()), v);
        EXPECT_EQ(std::memcmp(&cpu, &before, sizeof cpu), 0);
    };
    uint32_t wide = 0x1A5;  // only the low 8 bits are taken
    r8<R>() = wide;
    check(0xA5);
    r8<R>() &= 0x3C;
    check(0x24);
    r8<R>() |= 0x81;
    check(0xA5);
    r8<R>() = uint8_t(r8<R>() + 0x5B);
    check(0x00);
}

TEST_F(RegisterAccess, HalvesChangeOnlyTheirByte) {
    check_half<RB>(&Z80Registers::bc, 1);
    check_half<RC>(&Z80Registers::bc, 0);
    check_half<RD>(&Z80Registers::de, 1);
    check_half<RE>(&Z80Registers::de, 0);
    check_half<RH>(&Z80Registers::hl, 1);
    check_half<RL>(&Z80Registers::hl, 0);
    check_half<RA>(&Z80Registers::af, 0);
    check_half<RF>(&Z80Registers::af, 1);
    check_half<RIXH>(&Z80Registers::ix, 1);
    check_half<RIXL>(&Z80Registers::ix, 0);
    check_half<RIYH>(&Z80Registers::iy, 1);
    check_half<RIYL>(&Z80Registers::iy, 0);
}

TEST_F(RegisterAccess, HalfToHalfCopies) {
    fill_pattern();
    cpu.de = 0x1234;
    cpu.hl = 0x5678;
    r8<RE>() = r8<RD>();
    r8<RH>() = r8<RL>();
    r8<RL>() = r8<RL>();
    EXPECT_EQ(cpu.de, 0x1212u);
    EXPECT_EQ(cpu.hl, 0x7878u);
}

TEST_F(RegisterAccess, SwapSlotsExchangesWholeSlots) {
    Z80Registers before = fill_pattern();
    swap_slots(cpu.de, cpu.hl);
    swap_slots(cpu.bc, cpu.bc_alt);
    std::swap(before.de, before.hl);
    std::swap(before.bc, before.bc_alt);
    EXPECT_EQ(std::memcmp(&cpu, &before, sizeof cpu), 0);
}

}  // namespace
