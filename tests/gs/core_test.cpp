// The card's Z80: which reads latch the DACs, time and budget, address
// wrap, the interrupt period boundary, EI, HALT, and the CB set's values.
#include <functional>

#include "gs_fixture.h"

namespace {

// Steps the card's Z80 through single instructions and short programs, then compares registers,
// flags, memory, DAC latches, time and budget with fixed values. SetUp maps flat RAM over the
// reset map, so code, data and stack can sit at nearly any address, and keeps the stack at 0x5000,
// below the DAC blocks from 0x6000 to 0x7FFF. run() places one instruction, zeroes the period's
// T-state count and steps once; tests of the boundary at 320 T-states set that count themselves
// and call gs_step(). Registers, ports and memory are globals, so the tables of cases clear the
// registers before each case.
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
// Fills the DACs before a step; a channel that still holds it afterwards was not latched.
constexpr uint8_t UNTOUCHED = 0xEE;

// One instruction, the registers it needs and the samples it must leave. Channels missing from the
// list must keep their filler.
struct LatchCase {
    const char* what;
    uint16_t pc;
    std::vector<uint8_t> code;
    std::function<void()> setup;
    std::vector<std::pair<int, uint16_t>> latched;  // channel 1-4 and the address of its sample
};

TEST_F(Core, WhichReadsLatchTheDacs) {
    // These helpers return a setup function. The value is captured by copy, since the returned
    // lambda runs long after the helper's parameter is gone.
    auto hl = [](uint16_t v) { return [v] { gs_cpu.hl = v; }; };
    auto sp = [](uint16_t v) { return [v] { gs_cpu.sp = v; }; };
    auto zero = [](bool z) { return [z] { gs_set_af(0, z ? FLAG_Z : 0); }; };
    auto none = [] {};
    // When several reads fall into one channel, the last one is listed. LD BC,(nn) at 0x60FE shows
    // it: the opcode fetch latches nothing, 0x4B at 0x60FF goes to channel 1, the operand at
    // 0x6100 and 0x6101 goes to channel 2, then the data at 0x61FF replaces that sample and 0x6200
    // goes to channel 3. Some instructions read the same kind of byte with latching and others
    // without, so a new opcode needs its own row and can't be inferred from its neighbours.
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
        // ED: operands and data latch; the returns, RRD/RLD, CPI/CPD and
        // OUTI read plainly.
        {"the ED prefix's second byte latches", 0x60FF, {0xED, 0x00}, none, {{2, 0x6100}}},
        {"LD BC,(nn): operand and data", 0x60FE, {0xED, 0x4B, 0xFF, 0x61}, none,
         {{1, 0x60FF}, {2, 0x61FF}, {3, 0x6200}}},
        {"LD (nn),DE writes nothing into a channel", 0x1000, {0xED, 0x53, 0x00, 0x60}, none, {}},
        {"RETN", 0x1000, {0xED, 0x45}, sp(0x6300), {}},
        {"RETI", 0x1000, {0xED, 0x4D}, sp(0x6300), {}},
        {"RRD", 0x1000, {0xED, 0x67}, hl(0x6000), {}},
        {"RLD", 0x1000, {0xED, 0x6F}, hl(0x6000), {}},
        {"LDI: the byte moved", 0x1000, {0xED, 0xA0}, [] { gs_cpu.hl = 0x6100; gs_cpu.de = 0x6200; },
         {{2, 0x6100}}},
        {"LDDR", 0x1000, {0xED, 0xB8}, [] { gs_cpu.hl = 0x6300; gs_cpu.de = 0x5000; gs_cpu.bc = 5; },
         {{4, 0x6300}}},
        {"CPI reads plainly", 0x1000, {0xED, 0xA1}, hl(0x6000), {}},
        {"CPD reads plainly", 0x1000, {0xED, 0xA9}, hl(0x6000), {}},
        {"CPIR", 0x1000, {0xED, 0xB1}, hl(0x6000), {{1, 0x6000}}},
        {"INI writes nothing into a channel", 0x1000, {0xED, 0xA2}, [] { gs_cpu.hl = 0x6000; gs_cpu.bc = 0x020C; },
         {}},
        {"OUTI reads plainly", 0x1000, {0xED, 0xA3}, [] { gs_cpu.hl = 0x6000; gs_cpu.bc = 0x020C; }, {}},
        {"OUTD", 0x1000, {0xED, 0xAB}, [] { gs_cpu.hl = 0x6000; gs_cpu.bc = 0x020C; }, {{1, 0x6000}}},
        {"OTIR", 0x1000, {0xED, 0xB3}, [] { gs_cpu.hl = 0x6100; gs_cpu.bc = 0x020C; }, {{2, 0x6100}}},
        {"OTDR", 0x1000, {0xED, 0xBB}, [] { gs_cpu.hl = 0x6200; gs_cpu.bc = 0x020C; }, {{3, 0x6200}}},
        // DD and FD: all latch but n of LD IYh,n, d of LD (IY+d),E and the
        // d and op of the indexed bit prefixes.
        {"LD IXh,n", 0x60FE, {0xDD, 0x26, 0x00}, none, {{1, 0x60FF}, {2, 0x6100}}},
        {"LD IYh,n: n read plainly", 0x60FE, {0xFD, 0x26, 0x00}, none, {{1, 0x60FF}}},
        {"LD IYl,n", 0x60FE, {0xFD, 0x2E, 0x00}, none, {{1, 0x60FF}, {2, 0x6100}}},
        {"LD (IX+d),E", 0x60FE, {0xDD, 0x73, 0x00}, [] { gs_cpu.ix = 0x5000; }, {{1, 0x60FF}, {2, 0x6100}}},
        {"LD (IY+d),E: d read plainly", 0x60FE, {0xFD, 0x73, 0x00}, [] { gs_cpu.iy = 0x5000; }, {{1, 0x60FF}}},
        {"LD (IY+d),D", 0x60FE, {0xFD, 0x72, 0x00}, [] { gs_cpu.iy = 0x5000; }, {{1, 0x60FF}, {2, 0x6100}}},
        {"LD (IX+d),n: n, then d", 0x60FE, {0xDD, 0x36, 0x00, 0x00}, [] { gs_cpu.ix = 0x5000; },
         {{1, 0x60FF}, {2, 0x6100}}},
        {"LD B,(IY+d)", 0x1000, {0xFD, 0x46, 0x01}, [] { gs_cpu.iy = 0x61FF; }, {{3, 0x6200}}},
        {"ADD A,(IX+d)", 0x1000, {0xDD, 0x86, 0xFF}, [] { gs_cpu.ix = 0x6001; }, {{1, 0x6000}}},
        {"INC (IX+d): the byte before the change", 0x1000, {0xDD, 0x34, 0x00}, [] { gs_cpu.ix = 0x6300; },
         {{4, 0x6300}}},
        {"LD (IX+d),A", 0x1000, {0xDD, 0x77, 0x00}, [] { gs_cpu.ix = 0x6000; }, {}},
        {"LD IX,(nn)", 0x1000, {0xDD, 0x2A, 0xFF, 0x62}, none, {{3, 0x62FF}, {4, 0x6300}}},
        {"POP IY", 0x1000, {0xFD, 0xE1}, sp(0x6200), {{3, 0x6201}}},
        {"EX (SP),IX", 0x1000, {0xDD, 0xE3}, sp(0x6000), {{1, 0x6001}}},
        {"PUSH IX into a DAC block", 0x1000, {0xDD, 0xE5}, sp(0x6102), {}},
        {"DD CB: d and op read plainly", 0x60FD, {0xDD, 0xCB, 0x10, 0x06}, [] { gs_cpu.ix = 0x5000; },
         {{1, 0x60FE}}},
        {"RLC (IX+d): the operand as read", 0x1000, {0xDD, 0xCB, 0x00, 0x06}, [] { gs_cpu.ix = 0x6300; },
         {{4, 0x6300}}},
        {"SET 0,(IY+d),B: not the byte written", 0x1000, {0xFD, 0xCB, 0x00, 0xC0}, [] { gs_cpu.iy = 0x6100; },
         {{2, 0x6100}}},
        {"BIT 5,(IY+d) latches", 0x1000, {0xFD, 0xCB, 0x00, 0x6E}, [] { gs_cpu.iy = 0x6200; }, {{3, 0x6200}}},
    };
    for (const LatchCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The pattern is written again for each case because earlier cases stored into these
        // blocks or placed code there.
        for (uint32_t a = 0x6000; a < 0x8000; ++a) gs_write_byte(a, pattern(a));
        gs_cpu = Z80Registers{};
        gs_cpu.sp = 0x5000;
        // Runs after the default stack pointer is set, so that a case can put SP into a DAC block.
        c.setup();
        gs_poke(c.pc, c.code);
        uint8_t expected[4] = {UNTOUCHED, UNTOUCHED, UNTOUCHED, UNTOUCHED};
        // Taken after the code is placed, since operands may lie in a DAC block, and before the
        // step, so that INC (HL) and SET are held to the byte they read and not to the one they
        // write.
        for (auto [channel, address] : c.latched) expected[channel - 1] = gs_read_byte(address);
        std::memset(gs_dac, UNTOUCHED, sizeof gs_dac);
        gs_cpu.pc = c.pc;
        gs_step();
        for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(gs_dac[ch], expected[ch]) << "channel " << ch + 1;
    }
}

// One instruction with its time, its length and its number of M1 cycles.
struct CostCase {
    const char* what;
    std::vector<uint8_t> code;
    std::function<void()> setup;
    uint32_t tstates, length, m1;  // length 0: a jump, pc not checked
};

// A T-state adds 420 units to the budget, which counts up from a negative value. NOP adds 4 * 420
// = 1680, so -100000 becomes -98320.
TEST_F(Core, TStatesBudgetAndM1CountPerInstruction) {
    auto zero = [](bool z) { return [z] { gs_set_af(0, z ? FLAG_Z : 0); }; };
    auto none = [] {};
    // Conditional instructions appear twice because the time depends on the condition: CALL NZ
    // takes 17 T-states when taken and 10 when not. A DD or FD without an index form costs 4
    // T-states and one M1 cycle and moves PC by one byte; the code after it belongs to the next
    // step.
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
        // The longest case, 19 T-states, adds 7980 units, so the budget stays well below 0.
        gs_budget = -100000;
        gs_m1_count = 0;
        run(0x1000, c.code);
        EXPECT_EQ(gs_cpu.tstates, int32_t(c.tstates));
        EXPECT_EQ(gs_budget, -100000 + int32_t(420 * c.tstates));
        EXPECT_EQ(gs_m1_count, c.m1);
        // Jumps, calls and taken returns carry length 0, as their PC does not follow from the
        // instruction's size.
        if (c.length) {
            EXPECT_EQ(gs_cpu.pc, 0x1000u + c.length);
        }
    }
}

// Covers the whole CB page, so a wrong entry in the timing of one code can't hide behind its
// neighbours.
TEST_F(Core, EveryCbCodeTakesItsTimeAndTwoM1Cycles) {
    for (uint32_t op = 0; op < 256; ++op) {
        // Set again for each code, because the codes for H and L change the pointer that the (HL)
        // forms use.
        gs_cpu.hl = 0x5800;
        gs_budget = 0;
        gs_m1_count = 0;
        run(0x1000, {0xCB, uint8_t(op)});
        // The low three bits name the operand and 6 means (HL). Register forms take 8 T-states,
        // BIT on memory takes 12 as it writes nothing back, and the other memory forms take 15. So
        // 0x00 gives 8, 0x46 gives 12 and 0x06 gives 15.
        uint32_t t = (op & 7) != 6 ? 8 : (op >> 6) == 1 ? 12 : 15;
        EXPECT_EQ(gs_cpu.tstates, int32_t(t)) << op;
        EXPECT_EQ(gs_budget, int32_t(420 * t)) << op;
        EXPECT_EQ(gs_m1_count, 2u) << op;
        EXPECT_EQ(gs_cpu.pc, 0x1002u) << op;
    }
}

// Registers live in slots wider than 16 bits, so a carry out of bit 15 has to be dropped wherever
// an address is formed. The cases cover PC, operands, SP, HL and the indexed addresses, first by
// stepping over the end and then with slots whose upper half was already set.
TEST_F(Core, AddressesWrapAtSixtyFourK) {
    struct WrapCase {
        const char* what;
        std::function<void()> run;
        std::function<void()> check;
    };
    // The run lambdas capture this to reach the fixture's run(); the check lambdas read globals
    // and capture nothing.
    const WrapCase cases[] = {
        {"a one-byte instruction at 0xFFFF", [this] { run(0xFFFF, {0x00}); },
         [] { EXPECT_EQ(gs_cpu.pc, 0x0000u); }},
        {"LD A,n at 0xFFFF takes n from 0x0000",
         [this] {
             // Just the opcode goes to 0xFFFF in the next line, so the operand has to be placed on
             // the other side of the wrap by hand.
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
             // PUSH stores the high byte first: SP goes from 0x0001 to 0x0000 for 0x12, then wraps
             // to 0xFFFF for 0x34.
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
             // POP takes the low byte 0x78 from 0xFFFF and the high byte 0x56 from 0x0000, which
             // makes 0x5678.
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
             // 0x16000 has to act as 0x6000 for the memory read and for the DAC decision too, so
             // channel 1 gets the sample.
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
             // run() takes a 16-bit pc and would cut off the upper half, so this case sets the
             // slot and steps by itself.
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
             // The bytes come from 0x0002 and 0x0003, and SP ends at 0x0004 with its upper half
             // gone.
             gs_cpu.sp = 0x10002;
             run(0x1000, {0xE1});
         },
         [] {
             EXPECT_EQ(gs_cpu.hl, 0x1122u);
             EXPECT_EQ(gs_cpu.sp, 0x0004u);
         }},
        {"(IX+d) with IX = 0xFFFF and d = 1",
         [this] {
             gs_poke(0x0000, {0x77});
             // The sum 0xFFFF + 1 is 0x10000 and must address 0x0000.
             gs_cpu.ix = 0xFFFF;
             run(0x1000, {0xDD, 0x7E, 0x01});
         },
         [] { EXPECT_EQ(gs_a(), 0x77); }},
        {"(IY+d) with IY = 0 and d = -1",
         [this] {
             // The displacement 0xFF is -1, so LD (IY+d),A writes below 0x0000, at 0xFFFF.
             gs_cpu.iy = 0x0000;
             gs_set_af(0x66, 0);
             run(0x1000, {0xFD, 0x77, 0xFF});
         },
         [] { EXPECT_EQ(gs_read_byte(0xFFFF), 0x66); }},
        {"FD CB with IY = 0xFFF0 and d = 0x20",
         [this] {
             gs_poke(0x0010, {0x01});
             // 0xFFF0 + 0x20 is 0x10010, cut to 0x0010, where RLC turns 0x01 into 0x02.
             gs_cpu.iy = 0xFFF0;
             run(0x1000, {0xFD, 0xCB, 0x20, 0x06});
         },
         [] {
             EXPECT_EQ(gs_read_byte(0x0010), 0x02);
             EXPECT_EQ(gs_cpu.pc, 0x1004u);
         }},
        {"FD CB with IY = 0x0010 and d = -128",
         [this] {
             gs_poke(0xFF90, {0x80});
             // The displacement 0x80 is -128, and 0x0010 - 0x80 wraps to 0xFF90.
             gs_cpu.iy = 0x0010;
             run(0x1000, {0xFD, 0xCB, 0x80, 0xFE});
         },
         [] { EXPECT_EQ(gs_read_byte(0xFF90), 0x80); }},
        {"DD CB at pc 0xFFFE: d and op from 0x0000",
         [this] {
             gs_poke(0x0000, {0x03, 0xC6});  // SET 0,(IX+3)
             gs_cpu.ix = 0x5000;
             // The two prefix bytes fill 0xFFFE and 0xFFFF, so d = 3 and the code 0xC6 come from
             // 0x0000 and 0x0001, and PC ends at 0x0002.
             run(0xFFFE, {0xDD, 0xCB});
         },
         [] {
             EXPECT_EQ(gs_read_byte(0x5003), 0x01);
             EXPECT_EQ(gs_cpu.pc, 0x0002u);
         }},
        {"LD SP,IX with an upper half",
         [this] {
             gs_cpu.ix = 0x12345;
             run(0x1000, {0xDD, 0xF9});
         },
         [] { EXPECT_EQ(gs_cpu.sp, 0x2345u); }},
        {"INC HL with an upper half",
         [this] {
             gs_cpu.hl = 0x1FFFF;
             run(0x1000, {0x23});
         },
         [] { EXPECT_EQ(gs_cpu.hl, 0x0000u); }},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The registers are cleared between cases but memory is not: bytes placed by one case are
        // still there for the next.
        gs_cpu = Z80Registers{};
        gs_cpu.sp = 0x5000;
        c.run();
        c.check();
    }
}

// CALL pushes before it reads its target. With SP at 0x2003 the return address 0x2003 goes to
// 0x2001 and 0x2002, over the operand 0x1234, so the jump goes to 0x2003. Reading the operand
// first would give 0x1234 instead.
TEST_F(Core, CallWhoseNewStackCoversItsOperandJumpsToItsReturnAddress) {
    gs_cpu.sp = 0x2003;
    run(0x2000, {0xCD, 0x34, 0x12});
    EXPECT_EQ(gs_cpu.pc, 0x2003u);
    EXPECT_EQ(gs_cpu.sp, 0x2001u);
}

// The period is compared with 320 at the start of a step. From 319 the NOP runs and the count goes
// on to 323; from 320 the interrupt is taken first and the handler's first instruction runs in the
// same step.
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
            // The period's 320 T-states are taken off, then 13 are charged for the acceptance in
            // IM 1 and 4 for the NOP, which leaves 17.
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

// There is no delay of one instruction after EI here: the next step may accept at once. Both parts
// start at 316, so that the 4 T-states of EI end exactly on 320.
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
    // The stack is put back so that its depth afterwards shows one push.
    gs_cpu.sp = 0x5000;
    gs_cpu.tstates = 316;
    gs_step();  // EI
    gs_step();  // the interrupt, then EI again at 0x0038
    EXPECT_EQ(gs_cpu.sp, 0x4FFEu);
    EXPECT_EQ(gs_read_word(0x4FFE), 0x0039) << "the RET's address was pushed";
}

// HALT does not advance in steps of 4: one step moves the count straight to 322, past the
// boundary, and leaves PC on the HALT. The next step then does the boundary work and meets the
// same HALT again.
TEST_F(Core, HaltWithInterruptsOffBurnsWholePeriodsInPlace) {
    gs_poke(0x1000, {0x76});
    gs_cpu.pc = 0x1000;
    gs_cpu.tstates = 100;
    gs_budget = 0;
    gs_step();
    EXPECT_EQ(gs_cpu.pc, 0x1000u);
    EXPECT_EQ(gs_cpu.tstates, 322);
    // The M1 cycles of the wait come from a formula of their own and not from the T-states
    // charged: (350 - 100) / 4 = 62, while the time charged is 322 - 100 = 222 T-states.
    EXPECT_EQ(gs_m1_count, (350u - 100) / 4);
    EXPECT_EQ(gs_budget, 420 * (322 - 100));
    // The boundary: 13 T-states charged without acceptance, then HALT again.
    for (int k = 0; k < 3; ++k) {
        uint32_t m1 = gs_m1_count;
        int32_t budget = gs_budget;
        gs_step();
        EXPECT_EQ(gs_cpu.pc, 0x1000u);
        EXPECT_EQ(gs_cpu.tstates, 322);
        // After the boundary the count is 322 - 320 + 13 = 15, which gives (350 - 15) / 4 = 83
        // cycles.
        EXPECT_EQ(gs_m1_count - m1, (350u - 15) / 4);
        // The 13 T-states of the boundary and the 307 from 15 to 322 add up to 320, so halting
        // neither gains nor loses time against the period.
        EXPECT_EQ(gs_budget - budget, 420 * 320) << "one whole period each";
        EXPECT_EQ(gs_cpu.sp, 0x5000u);
    }
    EXPECT_EQ(gs_int_count, 3u);
}

// PC stays on the HALT while it waits, so the acceptance has to move past it before pushing.
// Without that, the handler's return would enter the HALT again.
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
    // One step takes off one period at most: 700 - 320 + 13 = 393 is still past the boundary.
    // There is nothing left to wait for, so HALT costs its plain 4 T-states and the count ends at
    // 397.
    EXPECT_EQ(gs_cpu.tstates, 700 - 320 + 13 + 4);
    EXPECT_EQ(gs_m1_count, 1u);
    EXPECT_EQ(gs_budget, 420 * (13 + 4));
    EXPECT_EQ(gs_cpu.pc, 0x1000u);
}

// Time is charged by interrupt mode even while interrupts are off: 12 for IM 0, 13 for IM 1 and 19
// for the rest, where 3 and 255 act like 2. The push and the jump need IFF1.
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
        // Called directly and not through gs_step(), so no instruction of the handler runs and PC
        // still shows the target.
        gs_take_interrupt();
        // 325 - 320 leaves 5, to which the mode's cost is added.
        EXPECT_EQ(gs_cpu.tstates, 5 + c.cost);
        EXPECT_EQ(gs_budget, 420 * c.cost);
        EXPECT_EQ(gs_cpu.pc, c.pc);
        EXPECT_EQ(gs_cpu.sp, c.iff1 ? 0x4FFEu : 0x5000u);
        EXPECT_EQ(gs_dac[2], UNTOUCHED);
    }
}

// M1 cycles are counted apart and added to R on demand. The low seven bits wrap and bit 7 stays as
// stored: 0xFF plus one cycle gives 0x80 and not 0x00.
TEST_F(Core, RFoldKeepsBitSeven) {
    const struct {
        uint32_t r, m1;
        uint8_t folded;
    } cases[] = {{0x80, 0x85, 0x85}, {0x7F, 1, 0x00}, {0xFF, 1, 0x80}, {0x12, 0, 0x12}, {0x01, 0x100, 0x01}};
    for (const auto& c : cases) {
        gs_cpu.r = c.r;
        gs_m1_count = c.m1;
        EXPECT_EQ(gs_current_r(), c.folded);
        // Unlike gs_current_r(), this writes the sum back and has to clear the count with it, or
        // the same cycles would be added twice.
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

// One CB code on register B, with the carry going in and the result and whole F register expected.
struct CbValue {
    uint8_t op, operand, carry;
    uint8_t result, f;  // F before: only the carry; for RES and SET F is 0xFF
};

TEST_F(Core, CbResultsAndFlags) {
    // SRA on 0x81 gives 0xC0 with S, parity and carry: 0x80 + 0x04 + 0x01 = 0x85. For BIT, flags 5
    // and 3 follow the bit under test: BIT 3 on 0xFF sets flag 3 (0x18), while BIT 4 on the same
    // byte sets neither.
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
        // Codes from 0x80 up are RES and SET, which leave F alone. Starting them with 0xFF shows a
        // flag cleared by mistake.
        bool keeps_f = c.op >= 0x80;
        gs_set_af(0, keeps_f ? 0xFF : c.carry);
        // B is the high half of BC, and the codes in the table have 0 in their low three bits,
        // which selects B.
        gs_cpu.bc = uint32_t(c.operand) << 8;
        run(0x1000, {0xCB, c.op});
        EXPECT_EQ(gs_b(), c.result);
        EXPECT_EQ(gs_f(), c.f);
    }
}

// With the reset map, window 0 holds ROM: the flags come from the ROM byte,
// which keeps its value.
TEST_F(Core, ReadModifyWriteOnRomChangesOnlyTheFlags) {
    // The fixture's flat RAM has to go first: the test needs ROM in window 0, where writes go to
    // the sink.
    reset_gs();
    gs_rom_poke(0x0200, {0x80});
    gs_rom_poke(0x1000, {0xCB, 0x06, 0xCB, 0xFE, 0x34});  // RLC (HL); SET 7,(HL); INC (HL)
    gs_cpu.hl = 0x0200;
    gs_cpu.pc = 0x1000;
    gs_cpu.sp = 0x5000;
    gs_step();
    // RLC turns 0x80 into 0x01 and moves the top bit into the carry, so F is 0x01 although the ROM
    // byte can't change.
    EXPECT_EQ(gs_f(), 0x01);
    EXPECT_EQ(gs_read_byte(0x0200), 0x80);
    EXPECT_EQ(gs_page_byte(GS_PAGE_SINK, 0x0200), 0x01) << "the result went to the sink";
    gs_step();
    gs_step();
    // The carry is masked out because INC keeps the one RLC left. Had the earlier results reached
    // the ROM, INC would not have started from 0x80.
    EXPECT_EQ(gs_f() & ~FLAG_C, FLAG_S) << "INC of the ROM's 0x80";
    EXPECT_EQ(gs_read_byte(0x0200), 0x80);
    // The indexed forms alike; the register copy gets the result.
    gs_cpu.ix = 0x0100;
    gs_cpu.iy = 0x0300;
    gs_rom_poke(0x1005, {0xFD, 0xCB, 0x00, 0xC0, 0xDD, 0x36, 0x00, 0x55});  // SET 0,(IY+0),B; LD (IX+0),n
    gs_rom_poke(0x0300, {0x80});
    gs_step();
    EXPECT_EQ(gs_b(), 0x81);
    EXPECT_EQ(gs_read_byte(0x0300), 0x80);
    gs_step();
    EXPECT_EQ(gs_read_byte(0x0100), 0x00);
    // Five bytes of plain code up to 0x1004 and two indexed instructions of four bytes each end at
    // 0x100D.
    EXPECT_EQ(gs_cpu.pc, 0x100Du);
}

// The ED values where the card's rules differ from the chip's, which the
// differential test leaves out of its comparison.
TEST_F(Core, BlockInstructionFlagsByTheCardsRules) {
    // f_mask picks the flags a case is about; the others are not compared.
    struct FlagCase {
        const char* what;
        std::vector<uint8_t> code;
        std::function<void()> setup;
        uint8_t f_mask, f;
    };
    // Prepares a block move with A and the byte at (HL) chosen by the case. BC = 5 leaves turns to
    // go, so LDIR is seen while it repeats.
    auto move = [](uint8_t a, uint8_t v) {
        return [a, v] {
            gs_set_af(a, 0);
            gs_write_byte(0x5000, v);
            gs_cpu.hl = 0x5000, gs_cpu.de = 0x5800, gs_cpu.bc = 5;
        };
    };
    // A - v is 0x0A - 0x01 in both compare cases, so a difference in F comes from the address
    // alone. BC = 1 counts down to 0, which keeps P/V clear.
    auto compare = [](uint16_t hl) {
        return [hl] {
            gs_set_af(0x0A, 0);
            gs_write_byte(hl, 0x01);
            gs_cpu.hl = hl, gs_cpu.bc = 1;
        };
    };
    const FlagCase cases[] = {
        {"LDI: flags 5 and 3 from bits 5 and 3 of v + A", {0xED, 0xA0}, move(0x20, 0x08), 0x28, 0x28},
        {"LDI: both clear", {0xED, 0xA0}, move(0x00, 0x00), 0x28, 0x00},
        {"LDI: flag 5 is not bit 1", {0xED, 0xA0}, move(0x00, 0x02), 0x28, 0x00},
        {"LDIR repeating: P/V stays 0", {0xED, 0xB0}, move(0x00, 0x00), FLAG_PV, 0},
        {"CPI: 5 and 3 from A - v - H, H = 0x00", {0xED, 0xA1}, compare(0x0010), 0xFF, 0x2A},
        {"CPI: H = 0x01", {0xED, 0xA1}, compare(0x0110), 0xFF, 0x0A},
        {"INI from C = 0xFF: H and C set whatever the byte", {0xED, 0xA2},
         [] { gs_cpu.bc = 0x05FF, gs_cpu.hl = 0x5000; }, FLAG_H | FLAG_C, FLAG_H | FLAG_C},
        {"IND from C = 0 (the idle bus 0x40): H and C clear", {0xED, 0xAA},
         [] { gs_cpu.bc = 0x0500, gs_cpu.hl = 0x5000; }, FLAG_H | FLAG_C, 0},
        {"OUTD of 0x00 to C = 0: k = -1 sets H and C", {0xED, 0xAB},
         [] { gs_cpu.bc = 0x050C, gs_cpu.hl = 0x5000, gs_write_byte(0x5000, 0x00), gs_cpu.bc = 0x0500; },
         FLAG_H | FLAG_C, FLAG_H | FLAG_C},
        {"INI to B = 0 sets Z", {0xED, 0xA2}, [] { gs_cpu.bc = 0x010C, gs_cpu.hl = 0x5000; }, FLAG_Z, FLAG_Z},
        {"OUTI to B = 0 sets Z", {0xED, 0xA3}, [] { gs_cpu.bc = 0x010C, gs_cpu.hl = 0x5000; }, FLAG_Z, FLAG_Z},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.what);
        gs_cpu = Z80Registers{};
        gs_cpu.sp = 0x4F00;
        // The block OUT cases write to the ports, so the latches start afresh as well.
        gs_ports = GsPorts{};
        c.setup();
        // The case that sends 0x00 to port 0 pages ROM into windows 2 and 3. The cases keep their
        // code, data and stack below 0x8000, where this has no effect.
        run(0x1000, c.code);
        EXPECT_EQ(gs_f() & c.f_mask, c.f);
    }
}

// LD R,A drops the cycles counted so far together with its own two, so R reads back as 0xFF. LD
// A,R then includes its own two: the low bits go from 0x7F to 0x01 and bit 7 stays, which gives
// 0x81.
TEST_F(Core, LdRThenLdARKeepsBitSevenAndCountsItsOwnCycles) {
    gs_set_af(0xFF, 0);
    gs_m1_count = 37;
    run(0x1000, {0xED, 0x4F});
    EXPECT_EQ(gs_current_r(), 0xFF) << "R reads back A at once";
    EXPECT_EQ(gs_m1_count, 0u);
    run(0x1002, {0xED, 0x5F});
    EXPECT_EQ(gs_a(), 0x81);
    EXPECT_EQ(gs_cpu.r, 0x81u);
    EXPECT_EQ(gs_m1_count, 0u);
}

// Both returns copy IFF2 into IFF1, and both pop across the end of memory: 0x34 from 0xFFFF, 0x12
// from 0x0000.
TEST_F(Core, RetnAndRetiCopyIff2AndWrapTheStack) {
    for (uint8_t second : {uint8_t(0x45), uint8_t(0x4D)}) {
        for (uint8_t iff2 : {uint8_t(0), uint8_t(1)}) {
            SCOPED_TRACE(std::to_string(second) + " IFF2 " + std::to_string(iff2));
            gs_poke(0xFFFF, {0x34});
            gs_poke(0x0000, {0x12});
            gs_cpu.sp = 0xFFFF;
            // IFF1 starts as the opposite of IFF2, so a return that leaves it alone fails for both
            // values.
            gs_cpu.iff1 = uint8_t(1 - iff2);
            gs_cpu.iff2 = iff2;
            run(0x1000, {0xED, second});
            EXPECT_EQ(gs_cpu.pc, 0x1234u);
            EXPECT_EQ(gs_cpu.sp, 0x0001u);
            EXPECT_EQ(gs_cpu.iff1, iff2);
        }
    }
}

// One execution per step: the counts of steps and T-states of whole runs.
TEST_F(Core, RepeatingBlockInstructionsRunOneTurnAStep) {
    struct Run {
        uint32_t steps = 0, tstates = 0;
    };
    // Steps until PC leaves the instruction. Zeroing the T-states before each turn keeps the
    // interrupt boundary out of the run, and the cap of 70000, above the longest run of 65536
    // turns, stops one that would not end.
    auto until_done = [](uint16_t pc) {
        Run r;
        gs_cpu.pc = pc;
        do {
            gs_cpu.tstates = 0;
            gs_step();
            r.steps++;
            r.tstates += uint32_t(gs_cpu.tstates);
        } while (gs_cpu.pc == pc && r.steps < 70000);
        return r;
    };
    // LDIR onto itself with BC = 0: all 64 KB, the code included, unchanged.
    gs_poke(0x1000, {0xED, 0xB0});
    // With HL equal to DE each byte is copied onto itself, so the pass over the whole memory can't
    // damage the code at 0x1000.
    gs_cpu.hl = gs_cpu.de = 0x2000;
    gs_cpu.bc = 0;
    Run ldir = until_done(0x1000);
    EXPECT_EQ(ldir.steps, 65536u);
    // A turn that repeats takes 21 T-states and the last one 16.
    EXPECT_EQ(ldir.tstates, 65535u * 21 + 16);
    EXPECT_EQ(gs_cpu.bc, 0u);
    // After 65536 turns HL has wrapped round to its starting value.
    EXPECT_EQ(gs_cpu.hl, 0x2000u);
    EXPECT_EQ(gs_f() & FLAG_PV, 0);

    gs_cpu.bc = 1;
    EXPECT_EQ(until_done(0x1000).steps, 1u);
    EXPECT_EQ(gs_cpu.pc, 0x1002u);

    // INIR with B = 0: 256 turns, Z at the end.
    gs_poke(0x1000, {0xED, 0xB2});
    // B = 0 counts as 256 turns. The bytes come from port 12, which has no effect on the latches,
    // and fill 0x5000 to 0x50FF, clear of the code.
    gs_cpu.bc = 0x000C;
    gs_cpu.hl = 0x5000;
    EXPECT_EQ(until_done(0x1000).steps, 256u);
    EXPECT_EQ(gs_f() & FLAG_Z, FLAG_Z);
    EXPECT_EQ(gs_cpu.hl, 0x5100u);

    // CPIR stops at the first equal byte: Z, P/V while BC is not 0, and the
    // flags CPI gives on the same values.
    gs_poke(0x5000, {0x11, 0x22, 0x33, 0x44});
    gs_poke(0x1000, {0xED, 0xB1});
    gs_set_af(0x33, 0);
    gs_cpu.hl = 0x5000;
    gs_cpu.bc = 10;
    Run cpir = until_done(0x1000);
    EXPECT_EQ(cpir.steps, 3u);
    // The bytes 0x11 and 0x22 differ from A and repeat at 21 T-states each; 0x33 matches on the
    // third turn and ends the run with 16.
    EXPECT_EQ(cpir.tstates, 21u + 21 + 16);
    EXPECT_EQ(gs_cpu.hl, 0x5003u);
    EXPECT_EQ(gs_cpu.bc, 7u);
    uint8_t cpir_f = gs_f();
    EXPECT_EQ(cpir_f & (FLAG_Z | FLAG_PV), FLAG_Z | FLAG_PV);
    // Rebuilds the registers as they stood before CPIR's third turn, HL two further and BC two
    // lower, so that a single CPI compares the same byte and must give the same F.
    gs_set_af(0x33, 0);
    gs_cpu.hl = 0x5002;
    gs_cpu.bc = 8;
    run(0x1000, {0xED, 0xA1});
    EXPECT_EQ(gs_f(), cpir_f);
}

// An interrupt may come between two turns of LDIR. PC still points at its ED byte then, and HL, DE
// and BC hold the progress, so the return simply goes on with the copy.
TEST_F(Core, RepeatingBlockInstructionResumesAfterAnInterrupt) {
    gs_poke(0x0038, {0xFB, 0xED, 0x4D});  // EI; RETI
    gs_poke(0x1000, {0xED, 0xB0, 0x00});
    gs_cpu.hl = 0x2000, gs_cpu.de = 0x3000, gs_cpu.bc = 40;
    gs_cpu.im = 1;
    gs_cpu.iff1 = gs_cpu.iff2 = 1;
    gs_cpu.pc = 0x1000;
    // The first turn brings the count to 321, so the second step accepts the interrupt in the
    // middle of the block.
    gs_cpu.tstates = 300;
    // The values start at 1, so a byte that was not copied shows up against empty memory.
    for (uint32_t k = 0; k < 40; ++k) gs_write_byte(0x2000 + k, uint8_t(k + 1));
    bool interrupted = false;
    // PC at 0x1002 means the copy is complete. The limit of 200 steps leaves room for the 40 turns
    // and the handler's steps and ends a run that gets stuck.
    for (int n = 0; n < 200 && gs_cpu.pc != 0x1002; ++n) {
        gs_step();
        // The acceptance and the handler's EI share one step, so PC is first seen at 0x0039; the
        // return address is still on top of the stack.
        if (gs_cpu.pc == 0x0039) {
            interrupted = true;
            EXPECT_EQ(gs_read_word(gs_cpu.sp), 0x1000) << "the ED byte is the return address";
        }
    }
    EXPECT_TRUE(interrupted);
    EXPECT_EQ(gs_cpu.bc, 0u);
    for (uint32_t k = 0; k < 40; ++k) EXPECT_EQ(gs_read_byte(0x3000 + k), k + 1) << k;
}

// A prefix without an index form is an instruction of its own: the period
// boundary can fall between it and the code after it.
TEST_F(Core, InterruptCanFallBetweenALonePrefixAndItsCode) {
    gs_poke(0x0038, {0x00});
    // The first DD stands alone; the second one with 0x21 and its operand is LD IX,0x1234.
    gs_poke(0x1000, {0xDD, 0xDD, 0x21, 0x34, 0x12});
    gs_cpu.im = 1;
    gs_cpu.iff1 = gs_cpu.iff2 = 1;
    gs_cpu.pc = 0x1000;
    gs_cpu.tstates = 316;
    gs_step();
    EXPECT_EQ(gs_cpu.pc, 0x1001u);
    EXPECT_EQ(gs_cpu.tstates, 320);
    gs_step();
    EXPECT_EQ(gs_read_word(gs_cpu.sp), 0x1001) << "accepted after the lone prefix";
    // PC is put back by hand in place of a handler's return. The acceptance turned interrupts off,
    // so the next step runs the whole LD IX.
    gs_cpu.pc = 0x1001;
    gs_step();
    EXPECT_EQ(gs_cpu.ix, 0x1234u);
    EXPECT_EQ(gs_cpu.pc, 0x1005u);
}

// IN A,(C) and OUT (C),A go through the fast tables (by C AND 15), the
// other registers through the switch form (IN decodes C exactly).
TEST_F(Core, PortInstructionsThroughCUseTheirDecoder) {
    gs_ports.gs_command = 0x5A;
    gs_cpu.bc = 0x0011;  // port 1 by its low nibble, nothing exactly
    run(0x1000, {0xED, 0x78});
    EXPECT_EQ(gs_a(), 0x5A);
    // IN B,(C) decodes 0x11 exactly and finds no port. It also overwrites B, the high half of BC,
    // so BC is set again before the next read.
    run(0x1002, {0xED, 0x40});
    EXPECT_EQ(gs_b(), GS_IDLE_BUS);
    gs_cpu.bc = 0x0001;
    run(0x1004, {0xED, 0x50});
    EXPECT_EQ(gs_cpu.de >> 8, 0x5Au);
    // IN A,(C) from port 12-15 leaves A, the flags come from it.
    gs_set_af(0x00, 0);
    gs_cpu.bc = 0x001C;
    run(0x1006, {0xED, 0x78});
    EXPECT_EQ(gs_a(), 0x00);
    // A is 0, so Z is set, and so is P/V for even parity.
    EXPECT_EQ(gs_f(), FLAG_Z | FLAG_PV);
    // The page register through OUT (C),r with C = 0x10 and through OUT (C),0.
    reset_gs();
    // After the reset, window 0 is ROM and can't take code through a write, so the program goes
    // into window 1's RAM. It is OUT (C),D followed by OUT (C),0.
    gs_poke(0x5000, {0xED, 0x51, 0xED, 0x71});
    gs_cpu.pc = 0x5000;
    gs_cpu.bc = 0x0010;
    gs_cpu.de = 0x0200;
    gs_step();
    EXPECT_EQ(gs_ports.gs_page, 2);
    // D = 2 selects RAM page 2, whose lower half is 16 KB page 4. The switch form of OUT took 0x10
    // as a mirror of port 0.
    EXPECT_EQ(gs_read_windows[2], 4 * GS_PAGE_BYTES);
    gs_step();
    EXPECT_EQ(gs_ports.gs_page, 0);
    EXPECT_EQ(gs_read_windows[2], 0u);
}

}  // namespace
