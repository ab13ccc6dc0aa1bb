// Interrupts, R, HALT, prefixes and the instruction edge cases of the core.
#include "cpu/cpu_fixture.h"
#include "machine/devices.h"
#include "machine/rom_sets.h"
#include "support/test_support.h"

namespace {

using Body = void (*)();
// A row of the table that InstructionEdgeCases runs. Setup and check are plain function pointers,
// so their lambdas capture nothing and work on the global machine state. The code may stop short
// of the whole instruction: the row for LD BC,nn at 0xFFFE gives two bytes, and its setup writes
// the last operand byte at address 0, past the wrap.
struct Case {
    const char* name;
    std::vector<uint8_t> code;  // at `origin`
    uint32_t origin;
    Body setup, check;
    // Counts calls of step(), which need not match whole instructions: a DD before another prefix
    // or HALT takes a step of its own, and a repeating DJNZ or LDIR takes one per pass.
    int steps = 1;
};

// Short single-instruction cases: code at origin, setup, steps, checks.
const Case CASES[] = {
    {"LD BC,nn straddles 0xFFFF", {0x01, 0x34}, 0xFFFE, [] { write_byte(0, 0x12); },
     [] { EXPECT_EQ(cpu.bc, 0x1234u); EXPECT_EQ(cpu.pc, 0x0001u); }},
    {"JR back from 0x0000 wraps", {0x18, 0xFD}, 0x0000, [] {}, [] { EXPECT_EQ(cpu.pc, 0xFFFFu); }},
    {"JR -2 loops on itself", {0x18, 0xFE}, 0x0000, [] {}, [] { EXPECT_EQ(cpu.pc, 0u); }, 3},
    {"DJNZ with B=1 falls through", {0x10, 0xFE}, 0x1000, [] { cpu.bc = 0x0100; },
     [] { EXPECT_EQ(cpu.bc, 0u); EXPECT_EQ(cpu.pc, 0x1002u); EXPECT_EQ(cpu.tstates, 8); }},
    {"DJNZ with B=0 runs 256 times", {0x10, 0xFE}, 0x1000, [] { cpu.bc = 0; },
     [] { EXPECT_EQ(cpu.pc, 0x1002u); EXPECT_EQ(cpu.tstates, 255 * 13 + 8); }, 256},
    {"JP NZ not taken still sets MEMPTR", {0xC2, 0x34, 0x12}, 0x1000, [] { set_af(0, FLAG_Z); },
     [] { EXPECT_EQ(cpu.pc, 0x1003u); EXPECT_EQ(memptr, 0x1234u); EXPECT_EQ(cpu.tstates, 10); }},
    {"CALL cc false at 0xFFFE reads nn across the wrap", {0xC4, 0x00}, 0xFFFE,
     [] { set_af(0, FLAG_Z); write_byte(0, 0x80); },
     [] { EXPECT_EQ(cpu.pc, 0x0001u); EXPECT_EQ(memptr, 0x8000u); EXPECT_EQ(cpu.tstates, 10); }},
    {"CALL pushes before reading its target", {0xCD, 0x00, 0x00}, 0x8000, [] { cpu.sp = 0x8003; },
     [] { EXPECT_EQ(cpu.pc, 0x8003u); EXPECT_EQ(cpu.sp, 0x8001u); EXPECT_EQ(cpu.tstates, 17); }},
    {"RST 38h", {0xFF}, 0x1234, [] { cpu.sp = 0x9000; },
     [] { EXPECT_EQ(read_word(0x8FFE), 0x1235); EXPECT_EQ(cpu.pc, 0x38u); EXPECT_EQ(memptr, 0x38u); }},
    {"PUSH AF then POP BC", {0xF5, 0xC1}, 0x1000, [] { cpu.sp = 0x9000; set_af(0x12, 0x34); },
     [] { EXPECT_EQ(cpu.bc, 0x1234u); }, 2},
    {"OUT (0xFE),A sets MEMPTR", {0xD3, 0xFE}, 0x1000, [] { set_af(0x07, 0); },
     [] { EXPECT_EQ(memptr, 0x07FFu); EXPECT_EQ(cpu.tstates, 11); }},
    {"OUT (0xFF),A does not carry into the high byte", {0xD3, 0xFF}, 0x1000, [] { set_af(0x12, 0); },
     [] { EXPECT_EQ(memptr, 0x1200u); }},
    {"IN A,(0xFE) sets MEMPTR from the old A", {0xDB, 0xFE}, 0x1000, [] { set_af(0x7F, 0); },
     [] { EXPECT_EQ(memptr, 0x7FFFu); }},
    {"LD (BC),A MEMPTR", {0x02}, 0x1000, [] { cpu.bc = 0x12FF; set_af(0x77, 0); },
     [] { EXPECT_EQ(memptr, 0x7700u); }},
    {"LD (nn),A MEMPTR", {0x32, 0x34, 0x12}, 0x1000, [] { set_af(0x56, 0); }, [] { EXPECT_EQ(memptr, 0x5635u); }},
    {"LD HL,(0xFFFF) wraps", {0x2A, 0xFF, 0xFF}, 0x1000, [] { write_byte(0xFFFF, 0x34); write_byte(0, 0x12); },
     [] { EXPECT_EQ(cpu.hl, 0x1234u); EXPECT_EQ(memptr, 0u); }},
    {"ADD HL,HL with HL=0x8000", {0x29}, 0x1000, [] { cpu.hl = 0x8000; set_af(0, FLAG_Z); },
     [] { EXPECT_EQ(cpu.hl, 0u); EXPECT_EQ(reg_f(), FLAG_Z | FLAG_C); EXPECT_EQ(memptr, 0x8001u); }},
    {"EX AF,AF' twice", {0x08, 0x08}, 0x1000, [] { cpu.af = 0x12345678; }, [] { EXPECT_EQ(cpu.af, 0x12345678u); }, 2},
    {"DD 76 is a prefix, then HALT", {0xDD, 0x76}, 0x1000, [] {},
     [] { EXPECT_EQ(cpu.pc, 0x1001u); EXPECT_EQ(cpu.tstates, 4); EXPECT_EQ(m1_count, 1u); }},
    {"DD DD inhibits the interrupt", {0xDD, 0xDD, 0x21, 0x34, 0x12}, 0x1000, [] {},
     [] { EXPECT_EQ(int_inhibit, 1u); EXPECT_EQ(cpu.tstates, 4); }},
    {"DD FD does not", {0xDD, 0xFD, 0x21, 0x34, 0x12}, 0x1000, [] {},
     [] { EXPECT_EQ(int_inhibit, 0u); EXPECT_EQ(cpu.iy, 0x1234u); EXPECT_EQ(cpu.tstates, 18); }, 2},
    {"IX+d wraps up", {0xDD, 0x7E, 0x20}, 0x1000, [] { cpu.ix = 0xFFF0; write_byte(0x0010, 0x5A); },
     [] { EXPECT_EQ(reg_a(), 0x5A); EXPECT_EQ(memptr, 0u); EXPECT_EQ(cpu.tstates, 19); }},
    {"IX+d wraps down", {0xFD, 0x7E, 0xF0}, 0x1000, [] { cpu.iy = 0x0005; write_byte(0xFFF5, 0xA5); },
     [] { EXPECT_EQ(reg_a(), 0xA5); }},
    {"INC IXL from 0xFF", {0xDD, 0x2C}, 0x1000, [] { cpu.ix = 0x12FF; },
     [] { EXPECT_EQ(cpu.ix, 0x1200u); EXPECT_TRUE(reg_f() & FLAG_Z); }},
    {"JP (IX)", {0xDD, 0xE9}, 0x1000, [] { cpu.ix = 0x4321; memptr = 0x1111; },
     [] { EXPECT_EQ(cpu.pc, 0x4321u); EXPECT_EQ(memptr, 0x1111u); EXPECT_EQ(cpu.tstates, 8); }},
    {"DD CB d op: pc + 4, MEMPTR = EA, two M1", {0xDD, 0xCB, 0x10, 0x06}, 0xFFFE, [] { cpu.ix = 0x2000; },
     [] { EXPECT_EQ(cpu.pc, 0x0002u); EXPECT_EQ(memptr, 0x2010u); EXPECT_EQ(m1_count, 2u); EXPECT_EQ(cpu.tstates, 23); }},
    {"RES 0,(IX+d) copies into H of hl", {0xDD, 0xCB, 0x00, 0x84}, 0x1000,
     [] { cpu.ix = 0x3000; write_byte(0x3000, 0xFF); },
     [] { EXPECT_EQ(cpu.hl >> 8, 0xFEu); EXPECT_EQ(cpu.ix, 0x3000u); EXPECT_EQ(read_byte(0x3000), 0xFE); }},
    {"BIT 5,(IY+d) flags 5 and 3 from the EA's high byte", {0xFD, 0xCB, 0x00, 0x6E}, 0x1000,
     [] { cpu.iy = 0x0800; write_byte(0x0800, 0x20); },
     [] { EXPECT_EQ(reg_f(), 0x18); EXPECT_EQ(cpu.tstates, 20); }},
    {"BIT 0,A leaves flags 5 and 3 clear", {0xCB, 0x47}, 0x1000, [] { set_af(0x28, FLAG_C); },
     [] { EXPECT_EQ(reg_f(), 0x55); }},
    {"BIT 5,(HL) takes flags 5 and 3 from MEMPTR", {0xCB, 0x6E}, 0x1000,
     [] { cpu.hl = 0x4000; write_byte(0x4000, 0x20); memptr = 0x2800; },
     [] { EXPECT_EQ(reg_f(), 0x38); EXPECT_EQ(cpu.tstates, 12); }},
    {"CB at 0xFFFF wraps pc", {0xCB, 0x00}, 0xFFFF, [] {}, [] { EXPECT_EQ(cpu.pc, 0x0001u); EXPECT_EQ(m1_count, 2u); }},
    {"ED 77 is the no-op", {0xED, 0x77}, 0x1000, [] { set_af(0x12, 0x34); },
     [] { EXPECT_EQ(cpu.pc, 0x1002u); EXPECT_EQ(cpu.tstates, 8); EXPECT_EQ(cpu.af & 0xFFFF, 0x3412u); }},
    {"LD R,A then LD A,R", {0xED, 0x4F, 0xED, 0x5F}, 0x1000, [] { set_af(0x7F, 0); },
     [] { EXPECT_EQ(reg_a(), 0x01); }, 2},
    {"LD A,I early in the frame reports P/V 0", {0xED, 0x57}, 0x1000, [] { cpu.iff2 = 1; cpu.tstates = 10; },
     [] { EXPECT_FALSE(reg_f() & FLAG_PV); }},
    {"LD A,I mid-frame reports iff2", {0xED, 0x57}, 0x1000, [] { cpu.iff2 = 1; cpu.tstates = 1000; set_af(0, FLAG_C); },
     [] { EXPECT_EQ(reg_f() & (FLAG_PV | FLAG_C), FLAG_PV | FLAG_C); }},
    {"LD A,I ending at the frame end reports P/V 0", {0xED, 0x57}, 0x1000,
     [] { cpu.iff2 = 1; cpu.tstates = int32_t(frame_length) - 9; }, [] { EXPECT_FALSE(reg_f() & FLAG_PV); }},
    {"LDIR that ends", {0xED, 0xB0}, 0x1000, [] { cpu.bc = 1; cpu.hl = 0x5000; cpu.de = 0x6000; memptr = 0x4444; },
     [] { EXPECT_EQ(cpu.tstates, 16); EXPECT_FALSE(reg_f() & FLAG_PV); EXPECT_EQ(memptr, 0x4444u); EXPECT_EQ(cpu.pc, 0x1002u); }},
    {"LDIR repeating step: P/V 0, pc stays", {0xED, 0xB0}, 0x1000, [] { cpu.bc = 5; cpu.hl = 0x5000; cpu.de = 0x6000; },
     [] { EXPECT_EQ(cpu.tstates, 21); EXPECT_FALSE(reg_f() & FLAG_PV); EXPECT_EQ(cpu.pc, 0x1000u); EXPECT_EQ(memptr, 0x1001u); }},
    {"CPIR that finds A", {0xED, 0xB1}, 0x1000,
     [] { cpu.bc = 5; cpu.hl = 0x5000; write_byte(0x5000, 0x42); set_af(0x42, 0); memptr = 0x2000; },
     [] { EXPECT_EQ(reg_f() & (FLAG_Z | FLAG_PV), FLAG_Z | FLAG_PV); EXPECT_EQ(memptr, 0x2001u); EXPECT_EQ(cpu.tstates, 16); }},
    {"INIR with B=1", {0xED, 0xB2}, 0x1000, [] { cpu.bc = 0x0110; cpu.hl = 0x5000; },
     [] { EXPECT_EQ(cpu.bc >> 8, 0u); EXPECT_TRUE(reg_f() & FLAG_Z); EXPECT_EQ(cpu.tstates, 16); }},
    {"OUTI takes the port after the decrement", {0xED, 0xA3}, 0x1000, [] { cpu.bc = 0x0110; cpu.hl = 0x5000; },
     [] { EXPECT_EQ(memptr, 0x0011u); EXPECT_EQ(cpu.hl, 0x5001u); }},
    // H and C from C + value + 1 for every block I/O form (the published OUTI
    // rule uses L); P/V the parity of ((C + 1 + value) AND 7) XOR (B - 1).
    {"OUTI flags by this core's rule", {0xED, 0xA3}, 0x1000,
     [] { cpu.bc = 0x02FF; cpu.hl = 0x5000; write_byte(0x5000, 0x01); },
     [] { EXPECT_EQ(reg_f(), FLAG_H | FLAG_C); EXPECT_EQ(cpu.bc, 0x01FFu); }},
    {"OUTD flags by this core's rule", {0xED, 0xAB}, 0x1000,
     [] { cpu.bc = 0x0305; cpu.hl = 0x5000; write_byte(0x5000, 0x82); },
     // C + v + 1 = 0x88: no H, C; N from bit 7; B = 2; (C - 1 + v) AND 7 = 6, XOR 1 = 7: odd
     [] { EXPECT_EQ(reg_f(), FLAG_N); EXPECT_EQ(cpu.hl, 0x4FFFu); }},
    {"RETN with iff2 = 0", {0xED, 0x55}, 0x1000, [] { cpu.sp = 0x9000; write_word(0x9000, 0x4567); cpu.iff1 = 1; },
     [] { EXPECT_EQ(cpu.iff1, 0); EXPECT_EQ(cpu.pc, 0x4567u); EXPECT_EQ(memptr, 0x4567u); EXPECT_EQ(cpu.tstates, 14); }},
    {"IN (C) reading 0xFF", {0xED, 0x70}, 0x1000, [] { cpu.bc = 0x1234; },
     [] { EXPECT_EQ(reg_f() & (FLAG_S | FLAG_Z | FLAG_PV), FLAG_S | FLAG_PV); EXPECT_EQ(memptr, 0x1235u); }},
};

// Runs each row from a fresh machine, so rows don't depend on their order. Code and pc are in
// place before setup, which can then add operand bytes or change registers.
TEST_F(CpuTest, InstructionEdgeCases) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        reset_test_cpu();
        poke(c.origin, c.code);
        cpu.pc = c.origin;
        c.setup();
        // Read after setup, because some rows choose their own place in the frame, such as
        // frame_length - 9 for LD A,I.
        int32_t start = cpu.tstates;
        for (int i = 0; i < c.steps; i++) step();
        // From here the counter holds elapsed T-states, so a check compares it with the
        // instruction's cost wherever in the frame the row began.
        cpu.tstates -= start;
        c.check();
    }
}

// Instructions that read, change and write back a ROM byte must take their flags from it and leave
// it unchanged. If the writes got through, 0x7F would become 0x80 after INC, 0x81 after SET and
// 0x03 after RLC.
TEST_F(CpuTest, RomBankReadModifyWrites) {
    reset_memory_map_48k();
    // Planted directly in the ROM page, at the place where HL = 0x0100 reads it.
    memory[PAGE_ROM_48 * PAGE_SIZE + 0x100] = 0x7F;
    poke(0x8000, {0x34, 0xCB, 0xC6, 0xCB, 0x06});  // INC (HL), SET 0,(HL), RLC (HL)
    cpu.hl = 0x0100;
    cpu.pc = 0x8000;
    set_af(0, FLAG_C);
    step();
    // INC of 0x7F gives 0x80: S (0x80), H (0x10) and P/V (0x04) are set, and with the old C (0x01)
    // that makes 0x95.
    EXPECT_EQ(reg_f(), 0x95);  // flags of the ROM byte, C kept
    step();
    step();
    EXPECT_EQ(read_byte(0x0100), 0x7F);
}

// BC = 0 counts as 65,536, because the first pass decrements it to 0xFFFF before it is tested.
// Source and destination are equal, so each byte is copied onto itself and the LDIR at address 0
// survives its own copy.
TEST_F(CpuTest, LdirWithZeroCountCopiesEverything) {
    for (uint32_t a = 0; a < 0x10000; a++) memory[a] = uint8_t(a * 7);
    poke(0x0000, {0xED, 0xB0});
    cpu.hl = 0x0000, cpu.de = 0x0000, cpu.bc = 0;
    int steps = 0;
    // The pc stays at 0 while the instruction repeats and moves on when it ends; the limit of
    // 70,000 stops the test if it never does.
    while (cpu.pc == 0 && steps < 70000) {
        step();
        steps++;
    }
    EXPECT_EQ(steps, 65536);
    EXPECT_EQ(cpu.bc, 0u);
}

// Here HALT is executed again at every step: pc stays on it, and a step costs 4 T-states and one
// opcode fetch.
TEST_F(CpuTest, HaltWithExactTimingRepeats) {
    poke(0x1000, {0x76});
    cpu.pc = 0x1000;
    for (int i = 0; i < 3; i++) step();
    EXPECT_EQ(cpu.pc, 0x1000u);
    EXPECT_EQ(cpu.tstates, 12);
    EXPECT_EQ(m1_count, 3u);
    // The budget falls by 1,440 per T-state, so three passes take 17,280.
    EXPECT_EQ(gs_budget, -3 * 4 * 1440);
}

// With perfect_video clear, one step on HALT runs to 2 T-states past the frame's end, and the
// fetch count and the budget must be charged for the whole jump.
TEST_F(CpuTest, HaltWithoutExactTimingSkipsTheFrame) {
    perfect_video = 0;
    poke(0x1000, {0x76});
    cpu.pc = 0x1000;
    cpu.tstates = 1000;
    step();
    EXPECT_EQ(cpu.tstates, int32_t(frame_length) + 2);
    // The numerator is 28 more than the T-states charged, so 7 more fetches are counted than a
    // quarter of the time. For a frame of 69,888, 68,890 T-states are charged and 17,229 fetches
    // counted.
    EXPECT_EQ(m1_count, (frame_length + 30 - 1000) / 4);
    EXPECT_EQ(gs_budget, -int32_t(1440 * (frame_length + 2 - 1000)));
    EXPECT_EQ(cpu.pc, 0x1000u);
}

// Accepts an interrupt in each mode and checks its cost, its target and the pushed return address.
// Both word accesses cross a boundary: the mode 2 vector runs from one 16K bank into the next, and
// the push wraps round the end of memory.
TEST_F(CpuTest, InterruptAcceptance) {
    struct {
        uint8_t im;
        int32_t cost;
        uint32_t target;
    } modes[] = {{0, 12, 0x38}, {1, 13, 0x38}, {2, 19, 0x8765}};
    for (const auto& m : modes) {
        SCOPED_TRACE(int(m.im));
        // Acceptance clears the interrupt flip-flops and charges time, so each mode needs a fresh
        // machine.
        reset_test_cpu();
        cpu.im = m.im;
        cpu.i = 0x3F;
        write_word(0x3FFF, 0x8765);  // the IM 2 vector straddles 0x3FFF/0x4000
        cpu.iff1 = cpu.iff2 = 1;
        cpu.pc = 0x1234;
        // The high byte of pc is pushed to 0x0000 and the low byte to 0xFFFF, where sp ends.
        cpu.sp = 0x0001;
        accept_interrupt();
        EXPECT_EQ(cpu.tstates, m.cost);
        EXPECT_EQ(gs_budget, -m.cost * 1440);
        EXPECT_EQ(cpu.pc, m.target);
        EXPECT_EQ(memptr, m.target);
        EXPECT_EQ(cpu.sp, 0xFFFFu);
        EXPECT_EQ(read_byte(0xFFFF), 0x34);
        EXPECT_EQ(read_byte(0x0000), 0x12);
        EXPECT_EQ(cpu.iff1 | cpu.iff2, 0);
        // Acceptance adds nothing to the opcode fetch count from which R is worked out.
        EXPECT_EQ(m1_count, 0u);
    }
}

// No step runs before the first acceptance, so it is the 0x76 byte at pc that moves the return
// address on to 0x1001. Without that, returning from the interrupt would enter the HALT again.
TEST_F(CpuTest, InterruptStepsPastAHaltByte) {
    poke(0x1000, {0x76});
    cpu.pc = 0x1000;
    cpu.sp = 0x9000;
    cpu.iff1 = 1;
    accept_interrupt();
    EXPECT_EQ(read_word(0x8FFE), 0x1001);
    cpu.iff1 = 0;
    uint32_t pc = cpu.pc;
    accept_interrupt();
    EXPECT_EQ(cpu.pc, pc);  // nothing with iff1 clear
}

// accept_interrupt does not wait out the instruction after EI by itself: called while int_inhibit
// is set it throws, so its caller has to test the flag first.
TEST_F(CpuTest, InterruptRightAfterEiIsFatal) {
    poke(0x1000, {0xFB});
    cpu.pc = 0x1000;
    step();
    EXPECT_EQ(int_inhibit, 1u);
    EXPECT_THROW(accept_interrupt(), FatalError);
}

// The loops' rule: accept only when the previous instruction was not EI.
TEST_F(CpuTest, EiDelaysTheInterruptByOneInstruction) {
    // EI, then two NOPs: the first NOP has to run before the interrupt is taken.
    poke(0x1000, {0xFB, 0x00, 0x00});
    cpu.pc = 0x1000;
    int taken_after = 0;
    for (int i = 1; i <= 3 && !taken_after; i++) {
        step();
        // After EI iff1 is set but int_inhibit holds the interrupt back; after the first NOP all
        // three conditions are met, with the counter at 8 if it began at 0.
        if (cpu.iff1 && !int_inhibit && cpu.tstates < INT_PULSE_TSTATES) {
            accept_interrupt();
            taken_after = i;
        }
        // Cleared after the test above. Clearing it before would lose the inhibit that EI has just
        // set, and the interrupt would come one instruction early.
        int_inhibit = 0;
    }
    EXPECT_EQ(taken_after, 2);
    // The return address is that of the second NOP, which shows that just one instruction ran
    // after EI.
    EXPECT_EQ(read_word(cpu.sp), 0x1002);
}

// R is kept as a base plus a count of fetches, and the count moves the low seven bits alone. From
// 0x80, 200 NOPs add 200 mod 128 = 0x48, and with bit 7 kept the result is 0xC8.
TEST_F(CpuTest, RegisterRFolds) {
    cpu.r = 0x80;
    for (int i = 0; i < 200; i++) step();  // NOPs
    EXPECT_EQ(current_r(), 0xC8);
    update_r_register();
    EXPECT_EQ(cpu.r, 0xC8u);
    EXPECT_EQ(m1_count, 0u);
    // The first call also zeroed the count, so a second one changes nothing. Had the count
    // remained, R would become 0x90.
    update_r_register();
    EXPECT_EQ(cpu.r, 0xC8u);
}

// The same CALL byte at 0x056C is trapped when the 48K ROM is paged in and executed as a normal
// instruction when the 128K ROM is. The trap goes to 0x05E2 without using T-states or fetches.
TEST_F(CpuTest, TapeTrapOnlyWithThe48KRom) {
    reset_memory_map_48k();
    map_read_bank(0, PAGE_ROM_48);
    memory[PAGE_ROM_48 * PAGE_SIZE + 0x056C] = 0xCD;
    cpu.pc = 0x056C;
    cpu.sp = 0x9000;
    // The current pair is in the low half, A in the lowest byte and F above it, and the alternate
    // pair is in the high half. This makes A = 0x11, F = 0, A' = 0x55 and F' = 0xFF; clearing bits
    // 6 and 0 of F' gives the 0xBE expected below.
    cpu.af = 0xFF000000u | 0x00550011u;
    step();  // the placeholder loader finds no block: F' loses bits 6 and 0
    EXPECT_EQ(cpu.pc, 0x05E2u);
    EXPECT_EQ(cpu.tstates, 0);
    EXPECT_EQ(m1_count, 0u);
    EXPECT_EQ(cpu.af & 0xFFFF, 0xBE55u);  // exchanged: A = 0x55, F = 0xBE
    EXPECT_EQ(cpu.af >> 16, 0x0011u);
    reset_memory_map_128k();
    memory[PAGE_ROM_128 * PAGE_SIZE + 0x056C] = 0xCD;
    cpu.pc = 0x056C;
    step();
    // The trap left the counter at 0 and sp at 0x9000, so these are the cost and the push of the
    // CALL alone.
    EXPECT_EQ(cpu.tstates, 17);
    EXPECT_EQ(cpu.sp, 0x8FFEu);
}

// This handler for LD L,(HL) also switches the page in bank 0, chosen by the value of L before the
// load and by the ROM size. L = 0x13 selects page 85 with 256K but changes nothing with 128K.
TEST_F(CpuTest, ScorpionRomSetSwitch) {
    struct {
        uint32_t rom_kb;
        uint8_t l;
        // The page expected in bank 0 afterwards. Rows with 12 + 63 expect no switch, as that is
        // the page mapped before the step.
        uint32_t page;
    } cases[] = {{256, 0x12, 12 + 68}, {256, 0x10, 12}, {256, 0x13, 12 + 73}, {128, 0x13, 12 + 63},
                 {256, 0x20, 12 + 63}, {512, 0x0F, 12 + 63}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.l));
        reset_test_cpu();
        scorpion_rom_kb = c.rom_kb;
        map_read_bank(0, 12 + 63);  // set 1 paged in
        poke(0xE4B4, {0x6E});
        // Puts the handler straight into the opcode table, so the test does not depend on what
        // installs it elsewhere.
        opcode_table[0x6E] = exec_ld_l_hl_scorpion;
        cpu.hl = c.l | 0x8000;  // HL in RAM
        write_byte(cpu.hl, 0x99);
        cpu.pc = 0xE4B4;
        step();
        // Sets without pages (L outside 0x10-0x13 on the large ROMs) leave bank 0 alone.
        EXPECT_EQ(read_page_table[0], c.page * PAGE_SIZE);
        // The load itself must still take place: L receives the 0x99 stored at the old HL.
        EXPECT_EQ(cpu.hl & 0xFF, 0x99u);
    }
    // Shared with the other tests, so the ROM size goes back to 0.
    scorpion_rom_kb = 0;
}

// Checks the cost table, which holds 1,440 units per T-state divided by the turbo factor, and then
// the wrap of the budget. Turbo state is global, so the test sets it before each rebuild.
TEST(GsTimeBase, CostTableAndWrappingBudget) {
    turbo_active = 0;
    build_gs_cost_table();
    EXPECT_EQ(gs_cost_table[4], 5760);
    EXPECT_EQ(gs_cost_table[23], 33120);
    const int32_t per_factor[] = {720, 480, 360};
    turbo_active = 1;
    for (uint8_t f = 2; f <= 4; f++) {
        turbo_factor = f;
        build_gs_cost_table();
        // The table is derived from the turbo state, hence the rebuild above. At factor 2 the last
        // entry is 183,600, more than 16 bits can hold.
        EXPECT_EQ(gs_cost_table[255], 255 * per_factor[f - 2]);
    }
    turbo_active = 0;
    build_gs_cost_table();
    // With the card off nothing resets the budget: it must wrap, not overflow.
    gs_budget = INT32_MIN + 100;
    // Taking 33,120 from INT32_MIN + 100 wraps to 2,147,450,628, which is why a positive value is
    // expected; crediting the same amount wraps back to the start.
    charge_gs_budget(gs_cost_table[23]);
    EXPECT_GT(gs_budget, 0);
    credit_gs_budget(gs_cost_table[23]);
    EXPECT_EQ(gs_budget, INT32_MIN + 100);
}

}  // namespace
