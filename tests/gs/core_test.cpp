// The card's Z80: which reads latch the DACs, time and budget, address
// wrap, the interrupt period boundary, EI, HALT, and the CB set's values.
#include <functional>

#include "gs_fixture.h"

namespace {

class Core : public GsTest {
protected:
    void SetUp() override {
        GsTest::SetUp();
        map_flat_gs_ram();
        gs_cpu.sp = 0x5000;
    }
    // One step at `pc` with the bytes placed there, well inside a period.
    void run(uint16_t pc, const std::vector<uint8_t>& code) {
        gs_poke(pc, code);
        gs_cpu.pc = pc;
        gs_cpu.tstates = 0;
        gs_step();
    }
};

// The byte at each DAC-block address names it, so a channel's sample shows
// which address it was latched from.
uint8_t pattern(uint32_t a) { return uint8_t((a ^ (a >> 8)) + 0x31); }
constexpr uint8_t UNTOUCHED = 0xEE;

struct LatchCase {
    const char* what;
    uint16_t pc;
    std::vector<uint8_t> code;
    std::function<void()> setup;
    std::vector<std::pair<int, uint16_t>> latched;  // channel 1-4 and the address of its sample
};

TEST_F(Core, WhichReadsLatchTheDacs) {
    auto hl = [](uint16_t v) { return [v] { gs_cpu.hl = v; }; };
    auto sp = [](uint16_t v) { return [v] { gs_cpu.sp = v; }; };
    auto zero = [](bool z) { return [z] { gs_set_af(0, z ? FLAG_Z : 0); }; };
    auto none = [] {};
    const LatchCase cases[] = {
        {"LD B,(HL) reads one byte", 0x1000, {0x46}, hl(0x6000), {{1, 0x6000}}},
        {"LD A,(HL) above 0x8000", 0x1000, {0x7E}, hl(0xE000), {}},
        {"POP BC latches nothing", 0x1000, {0xC1}, sp(0x7000), {}},
        {"POP DE: the second byte remains", 0x1000, {0xD1}, sp(0x7000), {{1, 0x7001}}},
        {"POP AF across two channels", 0x1000, {0xF1}, sp(0x61FF), {{2, 0x61FF}, {3, 0x6200}}},
        {"POP HL", 0x1000, {0xE1}, sp(0x6300), {{4, 0x6301}}},
        {"RET", 0x1000, {0xC9}, sp(0x6300), {{4, 0x6301}}},
        {"RET Z taken", 0x1000, {0xC8}, [] { gs_cpu.sp = 0x6300; gs_set_af(0, FLAG_Z); }, {{4, 0x6301}}},
        {"RET NZ not taken reads no stack", 0x1000, {0xC0}, [] { gs_cpu.sp = 0x6300; gs_set_af(0, FLAG_Z); }, {}},
        {"EX (SP),HL", 0x1000, {0xE3}, sp(0x6200), {{3, 0x6201}}},
        {"LD A,(nn) at 0x01B7 latches nothing", 0x01B7, {0x3A, 0x00, 0x60}, none, {}},
        {"LD A,(nn) at 0x01B8", 0x01B8, {0x3A, 0x00, 0x60}, none, {{1, 0x6000}}},
        {"LD A,(nn) run from a DAC block", 0x60FE, {0x3A, 0x00, 0x63}, none,
         {{1, 0x60FF}, {2, 0x6100}, {4, 0x6300}}},
        {"LD A,(nn) at 0x01B7, operand in a DAC block", 0x01B7, {0x3A, 0x00, 0x63}, none, {}},
        {"an opcode fetch does not latch", 0x6000, {0x00}, none, {}},
        {"LD A,n: the operand latches", 0x60FF, {0x3E, 0x12}, none, {{2, 0x6100}}},
        {"JP NZ,nn not taken", 0x60FE, {0xC2, 0x00, 0x10}, zero(true), {}},
        {"JP NZ,nn taken", 0x60FE, {0xC2, 0x00, 0x10}, zero(false), {{1, 0x60FF}, {2, 0x6100}}},
        {"JR NZ not taken", 0x60FF, {0x20, 0x10}, zero(true), {}},
        {"JR NZ taken", 0x60FF, {0x20, 0x10}, zero(false), {{2, 0x6100}}},
        {"DJNZ taken", 0x60FF, {0x10, 0x10}, [] { gs_cpu.bc = 0x0200; }, {{2, 0x6100}}},
        {"DJNZ not taken", 0x60FF, {0x10, 0x10}, [] { gs_cpu.bc = 0x0100; }, {}},
        {"CALL nn", 0x60FE, {0xCD, 0x00, 0x10}, none, {{1, 0x60FF}, {2, 0x6100}}},
        {"CALL NZ,nn not taken", 0x60FE, {0xC4, 0x00, 0x10}, zero(true), {}},
        {"PUSH into a DAC block", 0x1000, {0xC5}, sp(0x6102), {}},
        {"RST into a DAC block", 0x1000, {0xFF}, sp(0x6102), {}},
        {"LD (HL),A", 0x1000, {0x77}, hl(0x6000), {}},
        {"LD (BC),A", 0x1000, {0x02}, [] { gs_cpu.bc = 0x6000; }, {}},
        {"LD A,(BC)", 0x1000, {0x0A}, [] { gs_cpu.bc = 0x6200; }, {{3, 0x6200}}},
        {"LD A,(DE)", 0x1000, {0x1A}, [] { gs_cpu.de = 0x6300; }, {{4, 0x6300}}},
        {"LD HL,(nn)", 0x1000, {0x2A, 0xFF, 0x61}, none, {{2, 0x61FF}, {3, 0x6200}}},
        {"LD (nn),HL", 0x1000, {0x22, 0x00, 0x60}, none, {}},
        {"INC (HL): the byte before the change", 0x1000, {0x34}, hl(0x6100), {{2, 0x6100}}},
        {"ADD A,(HL)", 0x1000, {0x86}, hl(0x6200), {{3, 0x6200}}},
        {"CP n", 0x60FF, {0xFE, 0x00}, none, {{2, 0x6100}}},
        {"IN A,(n): n latches", 0x60FF, {0xDB, 0x0C}, none, {{2, 0x6100}}},
        {"OUT (n),A: n latches", 0x60FF, {0xD3, 0x0C}, none, {{2, 0x6100}}},
        {"the CB prefix's second byte latches", 0x60FF, {0xCB, 0x00}, none, {{2, 0x6100}}},
        {"RLC (HL): the operand as read", 0x1000, {0xCB, 0x06}, hl(0x6300), {{4, 0x6300}}},
        {"SET 0,(HL): not the byte written", 0x1000, {0xCB, 0xC6}, hl(0x6100), {{2, 0x6100}}},
        {"BIT 0,(HL)", 0x1000, {0xCB, 0x46}, hl(0x6300), {{4, 0x6300}}},
        {"BIT 5,(HL) latches nothing", 0x1000, {0xCB, 0x6E}, hl(0x6300), {}},
    };
    for (const LatchCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (uint32_t a = 0x6000; a < 0x8000; ++a) gs_write_byte(a, pattern(a));
        gs_cpu = Z80Registers{};
        gs_cpu.sp = 0x5000;
        c.setup();
        gs_poke(c.pc, c.code);
        uint8_t expected[4] = {UNTOUCHED, UNTOUCHED, UNTOUCHED, UNTOUCHED};
        for (auto [channel, address] : c.latched) expected[channel - 1] = gs_read_byte(address);
        std::memset(gs_dac, UNTOUCHED, sizeof gs_dac);
        gs_cpu.pc = c.pc;
        gs_step();
        for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(gs_dac[ch], expected[ch]) << "channel " << ch + 1;
    }
}

struct CostCase {
    const char* what;
    std::vector<uint8_t> code;
    std::function<void()> setup;
    uint32_t tstates, length, m1;  // length 0: a jump, pc not checked
};

TEST_F(Core, TStatesBudgetAndM1CountPerInstruction) {
    auto zero = [](bool z) { return [z] { gs_set_af(0, z ? FLAG_Z : 0); }; };
    auto none = [] {};
    const CostCase cases[] = {
        {"NOP", {0x00}, none, 4, 1, 1},
        {"LD BC,nn", {0x01, 1, 2}, none, 10, 3, 1},
        {"INC BC", {0x03}, none, 6, 1, 1},
        {"ADD HL,BC", {0x09}, none, 11, 1, 1},
        {"LD (HL),n", {0x36, 5}, none, 10, 2, 1},
        {"INC (HL)", {0x34}, none, 11, 1, 1},
        {"LD (nn),HL", {0x22, 0, 0x50}, none, 16, 3, 1},
        {"LD A,(nn)", {0x3A, 0, 0x50}, none, 13, 3, 1},
        {"DJNZ taken", {0x10, 0x10}, [] { gs_cpu.bc = 0x0200; }, 13, 0, 1},
        {"DJNZ not taken", {0x10, 0x10}, [] { gs_cpu.bc = 0x0100; }, 8, 2, 1},
        {"JR", {0x18, 0x10}, none, 12, 0, 1},
        {"JR NZ not taken", {0x20, 0x10}, zero(true), 7, 2, 1},
        {"JP NZ not taken", {0xC2, 0, 0x20}, zero(true), 10, 3, 1},
        {"JP NZ taken", {0xC2, 0, 0x20}, zero(false), 10, 0, 1},
        {"RET NZ taken", {0xC0}, zero(false), 11, 0, 1},
        {"RET NZ not taken", {0xC0}, zero(true), 5, 1, 1},
        {"CALL NZ taken", {0xC4, 0, 0x20}, zero(false), 17, 0, 1},
        {"CALL NZ not taken", {0xC4, 0, 0x20}, zero(true), 10, 3, 1},
        {"RST 38", {0xFF}, none, 11, 0, 1},
        {"PUSH BC", {0xC5}, none, 11, 1, 1},
        {"POP BC", {0xC1}, none, 10, 1, 1},
        {"EX (SP),HL", {0xE3}, none, 19, 1, 1},
        {"OUT (n),A", {0xD3, 0x0C}, none, 11, 2, 1},
        {"IN A,(n)", {0xDB, 0x0C}, none, 11, 2, 1},
        {"LD SP,HL", {0xF9}, none, 6, 1, 1},
        {"EI", {0xFB}, none, 4, 1, 1},
        // Codes without a function in the prefixed sets.
        {"ED 77, a no-op", {0xED, 0x77}, none, 8, 2, 2},
        {"DD 00, a lone prefix", {0xDD, 0x00}, none, 4, 1, 1},
        {"FD DD, a lone prefix", {0xFD, 0xDD}, none, 4, 1, 1},
    };
    for (const CostCase& c : cases) {
        SCOPED_TRACE(c.what);
        gs_cpu = Z80Registers{};
        gs_cpu.sp = 0x5000;
        c.setup();
        gs_budget = -100000;
        gs_m1_count = 0;
        run(0x1000, c.code);
        EXPECT_EQ(gs_cpu.tstates, int32_t(c.tstates));
        EXPECT_EQ(gs_budget, -100000 + int32_t(420 * c.tstates));
        EXPECT_EQ(gs_m1_count, c.m1);
        if (c.length) {
            EXPECT_EQ(gs_cpu.pc, 0x1000u + c.length);
        }
    }
}

TEST_F(Core, EveryCbCodeTakesItsTimeAndTwoM1Cycles) {
    for (uint32_t op = 0; op < 256; ++op) {
        gs_cpu.hl = 0x5800;
        gs_budget = 0;
        gs_m1_count = 0;
        run(0x1000, {0xCB, uint8_t(op)});
        uint32_t t = (op & 7) != 6 ? 8 : (op >> 6) == 1 ? 12 : 15;
        EXPECT_EQ(gs_cpu.tstates, int32_t(t)) << op;
        EXPECT_EQ(gs_budget, int32_t(420 * t)) << op;
        EXPECT_EQ(gs_m1_count, 2u) << op;
        EXPECT_EQ(gs_cpu.pc, 0x1002u) << op;
    }
}

TEST_F(Core, AddressesWrapAtSixtyFourK) {
    struct WrapCase {
        const char* what;
        std::function<void()> run;
        std::function<void()> check;
    };
    const WrapCase cases[] = {
        {"a one-byte instruction at 0xFFFF", [this] { run(0xFFFF, {0x00}); },
         [] { EXPECT_EQ(gs_cpu.pc, 0x0000u); }},
        {"LD A,n at 0xFFFF takes n from 0x0000",
         [this] {
             gs_poke(0x0000, {0x5A});
             run(0xFFFF, {0x3E});
         },
         [] {
             EXPECT_EQ(gs_a(), 0x5A);
             EXPECT_EQ(gs_cpu.pc, 0x0001u);
         }},
        {"LD BC,nn at 0xFFFE: the high byte from 0x0000",
         [this] {
             gs_poke(0x0000, {0x12});
             run(0xFFFE, {0x01, 0x34});
         },
         [] { EXPECT_EQ(gs_cpu.bc, 0x1234u); }},
        {"JR forward over the end", [this] { run(0xFFFE, {0x18, 0x02}); }, [] { EXPECT_EQ(gs_cpu.pc, 0x0002u); }},
        {"PUSH at SP 0x0001",
         [this] {
             gs_cpu.sp = 0x0001;
             gs_cpu.bc = 0x1234;
             run(0x1000, {0xC5});
         },
         [] {
             EXPECT_EQ(gs_cpu.sp, 0xFFFFu);
             EXPECT_EQ(gs_read_byte(0xFFFF), 0x34);
             EXPECT_EQ(gs_read_byte(0x0000), 0x12);
         }},
        {"POP at SP 0xFFFF",
         [this] {
             gs_poke(0xFFFF, {0x78});
             gs_poke(0x0000, {0x56});
             gs_cpu.sp = 0xFFFF;
             run(0x1000, {0xD1});
         },
         [] {
             EXPECT_EQ(gs_cpu.de, 0x5678u);
             EXPECT_EQ(gs_cpu.sp, 0x0001u);
         }},
        // Slots whose upper half is not 0 (an edit, a bad load) still address
        // 16 bits and come out clean.
        {"HL with an upper half",
         [this] {
             gs_poke(0x6000, {0x99});
             gs_cpu.hl = 0x16000;
             run(0x1000, {0x7E});
         },
         [] {
             EXPECT_EQ(gs_a(), 0x99);
             EXPECT_EQ(gs_dac[0], 0x99);
         }},
        {"JP (HL) with an upper half",
         [this] {
             gs_cpu.hl = 0x1ABCD;
             run(0x1000, {0xE9});
         },
         [] { EXPECT_EQ(gs_cpu.pc, 0xABCDu); }},
        {"PC with an upper half",
         [this] {
             gs_poke(0xFFFF, {0x3C});  // INC A
             gs_cpu.pc = 0x1FFFF;
             gs_cpu.tstates = 0;
             gs_step();
         },
         [] {
             EXPECT_EQ(gs_a(), 1);
             EXPECT_EQ(gs_cpu.pc, 0x0000u);
         }},
        {"SP with an upper half",
         [this] {
             gs_poke(0x0002, {0x22, 0x11});
             gs_cpu.sp = 0x10002;
             run(0x1000, {0xE1});
         },
         [] {
             EXPECT_EQ(gs_cpu.hl, 0x1122u);
             EXPECT_EQ(gs_cpu.sp, 0x0004u);
         }},
        {"INC HL with an upper half",
         [this] {
             gs_cpu.hl = 0x1FFFF;
             run(0x1000, {0x23});
         },
         [] { EXPECT_EQ(gs_cpu.hl, 0x0000u); }},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.what);
        gs_cpu = Z80Registers{};
        gs_cpu.sp = 0x5000;
        c.run();
        c.check();
    }
}

TEST_F(Core, CallWhoseNewStackCoversItsOperandJumpsToItsReturnAddress) {
    gs_cpu.sp = 0x2003;
    run(0x2000, {0xCD, 0x34, 0x12});
    EXPECT_EQ(gs_cpu.pc, 0x2003u);
    EXPECT_EQ(gs_cpu.sp, 0x2001u);
}

TEST_F(Core, InterruptComesAtThePeriodBoundaryBeforeTheInstruction) {
    gs_poke(0x0038, {0x00});
    for (int32_t start : {319, 320}) {
        SCOPED_TRACE(start);
        gs_cpu.iff1 = gs_cpu.iff2 = 1;
        gs_cpu.im = 1;
        gs_cpu.sp = 0x5000;
        gs_int_count = 0;
        gs_budget = 0;
        gs_poke(0x1000, {0x00});
        gs_cpu.pc = 0x1000;
        gs_cpu.tstates = start;
        gs_step();
        if (start == 319) {
            EXPECT_EQ(gs_cpu.pc, 0x1001u);
            EXPECT_EQ(gs_cpu.tstates, 323);
            EXPECT_EQ(gs_int_count, 0u);
        } else {
            EXPECT_EQ(gs_cpu.pc, 0x0039u) << "the NOP at 0x0038 ran in the same step";
            EXPECT_EQ(gs_cpu.tstates, 13 + 4);
            EXPECT_EQ(gs_budget, 420 * (13 + 4));
            EXPECT_EQ(gs_int_count, 1u);
            EXPECT_EQ(gs_cpu.sp, 0x4FFEu);
            EXPECT_EQ(gs_read_word(0x4FFE), 0x1000);
            EXPECT_EQ(gs_cpu.iff1, 0);
            EXPECT_EQ(gs_cpu.iff2, 0);
        }
    }
}

TEST_F(Core, EiTakesEffectAtTheNextBoundary) {
    // EI ends exactly on the boundary: the interrupt comes before the NOP.
    gs_poke(0x1000, {0xFB, 0x00});
    gs_cpu.pc = 0x1000;
    gs_cpu.tstates = 316;
    gs_step();
    EXPECT_EQ(gs_cpu.iff1, 1);
    gs_step();
    EXPECT_EQ(gs_read_word(gs_cpu.sp), 0x1001) << "accepted before the instruction after EI";
    EXPECT_EQ(gs_cpu.pc, 0x0039u);

    // A handler ending in EI; RET with the boundary between them nests.
    gs_poke(0x0038, {0xFB, 0xC9});
    gs_cpu.pc = 0x0038;
    gs_cpu.sp = 0x5000;
    gs_cpu.tstates = 316;
    gs_step();  // EI
    gs_step();  // the interrupt, then EI again at 0x0038
    EXPECT_EQ(gs_cpu.sp, 0x4FFEu);
    EXPECT_EQ(gs_read_word(0x4FFE), 0x0039) << "the RET's address was pushed";
}

TEST_F(Core, HaltWithInterruptsOffBurnsWholePeriodsInPlace) {
    gs_poke(0x1000, {0x76});
    gs_cpu.pc = 0x1000;
    gs_cpu.tstates = 100;
    gs_budget = 0;
    gs_step();
    EXPECT_EQ(gs_cpu.pc, 0x1000u);
    EXPECT_EQ(gs_cpu.tstates, 322);
    EXPECT_EQ(gs_m1_count, (350u - 100) / 4);
    EXPECT_EQ(gs_budget, 420 * (322 - 100));
    // The boundary: 13 T-states charged without acceptance, then HALT again.
    for (int k = 0; k < 3; ++k) {
        uint32_t m1 = gs_m1_count;
        int32_t budget = gs_budget;
        gs_step();
        EXPECT_EQ(gs_cpu.pc, 0x1000u);
        EXPECT_EQ(gs_cpu.tstates, 322);
        EXPECT_EQ(gs_m1_count - m1, (350u - 15) / 4);
        EXPECT_EQ(gs_budget - budget, 420 * 320) << "one whole period each";
        EXPECT_EQ(gs_cpu.sp, 0x5000u);
    }
    EXPECT_EQ(gs_int_count, 3u);
}

TEST_F(Core, HaltWithInterruptsOnReturnsBehindIt) {
    gs_poke(0x1000, {0xFB, 0x76});
    gs_poke(0x0038, {0x00});
    gs_cpu.pc = 0x1000;
    gs_step();  // EI
    gs_step();  // HALT: to the boundary
    EXPECT_EQ(gs_cpu.pc, 0x1001u);
    gs_step();  // accepted, then the NOP at 0x0038
    EXPECT_EQ(gs_read_word(gs_cpu.sp), 0x1002) << "the byte after the HALT";
    EXPECT_EQ(gs_cpu.pc, 0x0039u);
}

// A count already past the boundary (an edit, a load) gets one plain HALT.
TEST_F(Core, HaltPastThePeriodAddsFourTStatesOnly) {
    gs_poke(0x1000, {0x76});
    gs_cpu.pc = 0x1000;
    gs_cpu.tstates = 700;
    gs_budget = 0;
    gs_step();  // boundary bookkeeping to 393, then the HALT
    EXPECT_EQ(gs_cpu.tstates, 700 - 320 + 13 + 4);
    EXPECT_EQ(gs_m1_count, 1u);
    EXPECT_EQ(gs_budget, 420 * (13 + 4));
    EXPECT_EQ(gs_cpu.pc, 0x1000u);
}

TEST_F(Core, BoundaryChargesItsModeWhetherOrNotAccepted) {
    // The vector table entry: I = 0x62, so the word sits in channel 3's block
    // and is read without latching.
    gs_poke(0x62FF, {0x34, 0x12});
    const struct {
        uint8_t im, iff1;
        int32_t cost;
        uint32_t pc;
    } cases[] = {{0, 0, 12, 0x1000}, {1, 0, 13, 0x1000}, {2, 0, 19, 0x1000}, {3, 0, 19, 0x1000},
                 {0, 1, 12, 0x0038}, {1, 1, 13, 0x0038}, {2, 1, 19, 0x1234}, {3, 1, 19, 0x1234},
                 {255, 1, 19, 0x1234}};
    for (const auto& c : cases) {
        SCOPED_TRACE("IM " + std::to_string(c.im) + " IFF1 " + std::to_string(c.iff1));
        gs_cpu.im = c.im;
        gs_cpu.iff1 = gs_cpu.iff2 = c.iff1;
        gs_cpu.i = 0x62;
        gs_cpu.pc = 0x1000;
        gs_cpu.sp = 0x5000;
        gs_cpu.tstates = 325;
        gs_budget = 0;
        std::memset(gs_dac, UNTOUCHED, sizeof gs_dac);
        gs_take_interrupt();
        EXPECT_EQ(gs_cpu.tstates, 5 + c.cost);
        EXPECT_EQ(gs_budget, 420 * c.cost);
        EXPECT_EQ(gs_cpu.pc, c.pc);
        EXPECT_EQ(gs_cpu.sp, c.iff1 ? 0x4FFEu : 0x5000u);
        EXPECT_EQ(gs_dac[2], UNTOUCHED);
    }
}

TEST_F(Core, RFoldKeepsBitSeven) {
    const struct {
        uint32_t r, m1;
        uint8_t folded;
    } cases[] = {{0x80, 0x85, 0x85}, {0x7F, 1, 0x00}, {0xFF, 1, 0x80}, {0x12, 0, 0x12}, {0x01, 0x100, 0x01}};
    for (const auto& c : cases) {
        gs_cpu.r = c.r;
        gs_m1_count = c.m1;
        EXPECT_EQ(gs_current_r(), c.folded);
        gs_update_r_register();
        EXPECT_EQ(gs_cpu.r, c.folded);
        EXPECT_EQ(gs_m1_count, 0u);
    }
    // Every instruction counts its M1 cycles: 1, or 2 with the CB prefix.
    gs_cpu.r = 0;
    run(0x1000, {0x00});
    run(0x1001, {0xCB, 0x00});
    EXPECT_EQ(gs_current_r(), 3);
}

struct CbValue {
    uint8_t op, operand, carry;
    uint8_t result, f;  // F before: only the carry; for RES and SET F is 0xFF
};

TEST_F(Core, CbResultsAndFlags) {
    const CbValue cases[] = {
        {0x00, 0x80, 0, 0x01, 0x01}, {0x00, 0x00, 0, 0x00, 0x44},  // RLC B
        {0x10, 0x80, 1, 0x01, 0x01}, {0x10, 0x80, 0, 0x00, 0x45},  // RL B
        {0x30, 0x00, 0, 0x01, 0x00}, {0x30, 0x80, 0, 0x01, 0x01},  // SLL B
        {0x28, 0x81, 0, 0xC0, 0x85},                               // SRA B
        {0x78, 0x80, 0, 0x80, 0x90}, {0x78, 0x00, 1, 0x00, 0x55},  // BIT 7,B
        {0x68, 0x20, 0, 0x20, 0x30}, {0x58, 0xFF, 0, 0xFF, 0x18},  // BIT 5,B; BIT 3,B
        {0x60, 0xFF, 1, 0xFF, 0x11},                               // BIT 4,B: 5 and 3 stay clear
        {0x80, 0x01, 1, 0x00, 0xFF}, {0xF8, 0x00, 1, 0x80, 0xFF},  // RES 0,B; SET 7,B
    };
    for (const CbValue& c : cases) {
        SCOPED_TRACE("CB " + std::to_string(c.op) + " on " + std::to_string(c.operand));
        bool keeps_f = c.op >= 0x80;
        gs_set_af(0, keeps_f ? 0xFF : c.carry);
        gs_cpu.bc = uint32_t(c.operand) << 8;
        run(0x1000, {0xCB, c.op});
        EXPECT_EQ(gs_b(), c.result);
        EXPECT_EQ(gs_f(), c.f);
    }
}

// With the reset map, window 0 holds ROM: the flags come from the ROM byte,
// which keeps its value.
TEST_F(Core, ReadModifyWriteOnRomChangesOnlyTheFlags) {
    reset_gs();
    gs_rom_poke(0x0200, {0x80});
    gs_rom_poke(0x1000, {0xCB, 0x06, 0xCB, 0xFE, 0x34});  // RLC (HL); SET 7,(HL); INC (HL)
    gs_cpu.hl = 0x0200;
    gs_cpu.pc = 0x1000;
    gs_cpu.sp = 0x5000;
    gs_step();
    EXPECT_EQ(gs_f(), 0x01);
    EXPECT_EQ(gs_read_byte(0x0200), 0x80);
    EXPECT_EQ(gs_page_byte(GS_PAGE_SINK, 0x0200), 0x01) << "the result went to the sink";
    gs_step();
    gs_step();
    EXPECT_EQ(gs_f() & ~FLAG_C, FLAG_S) << "INC of the ROM's 0x80";
    EXPECT_EQ(gs_read_byte(0x0200), 0x80);
}

}  // namespace
