// run_instructions, which keeps pc and the counters in host registers, against
// the tables' handlers called one instruction at a time.
#include <cstring>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>

#include "cpu/cpu_fixture.h"
#include "cpu/dispatch_patches.h"
#include "machine/ports_fixture.h"

namespace {

struct Snapshot {
    Z80Registers regs;
    uint32_t memptr, m1, inhibit;
    int32_t budget;
    std::vector<uint8_t> memory;
};
Snapshot take_snapshot() {
    return {cpu, ::memptr, m1_count, int_inhibit, gs_budget, std::vector<uint8_t>(memory, memory + sizeof memory)};
}
void restore(const Snapshot& s) {
    cpu = s.regs;
    memptr = s.memptr;
    m1_count = s.m1;
    int_inhibit = s.inhibit;
    gs_budget = s.budget;
    std::memcpy(memory, s.memory.data(), sizeof memory);
}
// Field by field, so that a failure names what differs.
void expect_same(const Snapshot& stepped, const Snapshot& run, const std::string& where) {
    const Z80Registers &a = stepped.regs, &b = run.regs;
    EXPECT_EQ(a.pc, b.pc) << where;
    EXPECT_EQ(a.tstates, b.tstates) << where;
    EXPECT_EQ(stepped.m1, run.m1) << where;
    EXPECT_EQ(a.r, b.r) << where;
    EXPECT_EQ(stepped.budget, run.budget) << where;
    EXPECT_EQ(stepped.memptr, run.memptr) << where;
    EXPECT_EQ(stepped.inhibit, run.inhibit) << where;
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << where << ": registers";
    EXPECT_TRUE(stepped.memory == run.memory) << where << ": memory";
}

// Random code that cannot rewrite itself: every bank reads the code pages,
// every write lands on the sink page. No IN or OUT either, so that the two
// runs see the same (stateful) devices: the ports have their own test below.
void load_random_code(std::mt19937& rng) {
    for (uint8_t b = 0; b < 4; b++) {
        map_read_bank(b, b);
        map_write_bank(b, PAGE_ROM_SINK);
    }
    for (uint32_t a = 0; a < 0x10000; a++) memory[a] = uint8_t(rng());
    auto io_after_ed = [](uint8_t op) {
        return (op >= 0x40 && op < 0x80 && (op & 7) < 2) || (op >= 0xA0 && (op & 0xC4) == 0x80 && (op & 2));
    };
    for (uint32_t a = 0; a < 0x10000; a++) {
        if (memory[a] == 0xD3 || memory[a] == 0xDB) memory[a] = 0x00;
        if (memory[a] == 0xED && io_after_ed(memory[(a + 1) & 0xFFFF])) memory[(a + 1) & 0xFFFF] = 0x00;
    }
}

void random_registers(std::mt19937& rng) {
    cpu.af = rng(), cpu.bc = rng() & 0xFFFF, cpu.de = rng() & 0xFFFF, cpu.hl = rng() & 0xFFFF;
    cpu.ix = rng() & 0xFFFF, cpu.iy = rng() & 0xFFFF, cpu.sp = rng() & 0xFFFF, cpu.pc = rng() & 0xFFFF;
    cpu.r = rng() & 0xFF, cpu.i = rng() & 0xFF;
    cpu.tstates = int32_t(rng() % 70000) - 100;  // a negative count too
    m1_count = rng() & 0xFF;
    gs_budget = int32_t(rng());
}
// From the state now, up to start + each length: one instruction at a time,
// then run_instructions.
void expect_run_matches_steps(std::initializer_list<int32_t> lengths, int program) {
    Snapshot start = take_snapshot();
    for (int32_t length : lengths) {
        restore(start);
        int32_t limit = start.regs.tstates + length;
        while (cpu.tstates < limit) execute_instruction();
        Snapshot stepped = take_snapshot();
        restore(start);
        run_instructions(limit);
        expect_same(stepped, take_snapshot(), "program " + std::to_string(program) + " length " +
                                                  std::to_string(length));
    }
}

// The same stretch both ways from the same state: every register, R and the
// pending M1 count, MEMPTR, the EI delay, the card's budget and memory agree.
// Random code reaches every unprefixed and prefixed table, HALT and EI (whose
// routines a run calls with the counters written back) and LD A,R.
TEST_F(CpuTest, RunMatchesTheTableOneInstructionAtATime) {
    std::mt19937 rng(22);
    for (int program = 0; program < 40; program++) {
        load_random_code(rng);
        random_registers(rng);
        // A limit inside an instruction and one right after a short stretch.
        expect_run_matches_steps({1, 4, 20001}, program);
        if (HasFailure()) break;
    }
}

// Code made only of DD CB d op and FD CB d op, every op under both
// prefixes, random displacements: the forms a run decodes itself (BIT, RES,
// SET on (IX+d)) and those it leaves to the tables, with the M1 count,
// MEMPTR and the flags from it as the table gives them.
TEST_F(CpuTest, RunMatchesTheTableOnTheIndexedCbForms) {
    std::mt19937 rng(2024);
    for (int program = 0; program < 8; program++) {
        load_random_code(rng);
        for (uint32_t a = 0; a < 0x10000; a += 4) {
            memory[a] = (a >> 2) & 1 ? 0xFD : 0xDD;
            memory[a + 1] = 0xCB;
            memory[a + 2] = uint8_t(rng());
            memory[a + 3] = uint8_t(a >> 3);
        }
        random_registers(rng);
        cpu.pc &= 0xFFFC;
        ::memptr = rng() & 0xFFFF;
        expect_run_matches_steps({1, 30, 60001}, program);
        if (HasFailure()) break;
    }
}

// A table start-up has patched (here with the exact twins, and with a
// handler of a test's own) is run through, one call per instruction.
TEST_F(CpuTest, RunGoesThroughAPatchedTable) {
    machine_model = MODEL_PENTAGON;
    install_dispatch_patches(PATCHES_EXACT_TIMING);
    static int nops;
    nops = 0;
    opcode_table[0x00] = [] {
        nops++;
        cpu.pc = (cpu.pc + 1) & 0xFFFF;
        cpu.tstates += 4;
        m1_count += 1;
    };
    // 0x0000-0x00FF NOP, then LD (HL),A (a twin) and JP 0.
    poke(0x0100, {0x77, 0xC3, 0x00, 0x00});
    cpu.hl = 0x9000;
    set_af(0x5A, 0);
    constexpr int32_t LAP = 256 * 4 + 7 + 10;
    run_instructions(2 * LAP);
    EXPECT_EQ(nops, 512);
    EXPECT_EQ(read_byte(0x9000), 0x5A);
    EXPECT_EQ(cpu.tstates, 2 * LAP);
    EXPECT_EQ(cpu.pc, 0u);
    EXPECT_EQ(m1_count, 2u * 258);
}

// The same with a patched indexed table alone: a DD CB slot, or the CB slot
// of DD or FD. Code: BIT 3,(IX+2) and BIT 3,(IY+2), one after the other.
TEST_F(CpuTest, RunGoesThroughPatchedIndexedTables) {
    static int calls;
    static IndexedHandler bit_3;
    static OpcodeHandler ddcb, fdcb;
    bit_3 = ddcb_opcode_table[0x5E];
    ddcb = dd_opcode_table[0xCB];
    fdcb = fd_opcode_table[0xCB];
    const std::function<void()> patches[] = {
        [] { ddcb_opcode_table[0x5E] = [](uint32_t ea) { calls++, bit_3(ea); }; },
        [] { dd_opcode_table[0xCB] = [] { calls++, ddcb(); }; },
        [] { fd_opcode_table[0xCB] = [] { calls++, fdcb(); }; },
    };
    const int per_lap[] = {2, 1, 1};
    for (int p = 0; p < 3; p++) {
        SCOPED_TRACE(p);
        reset_test_cpu();
        for (uint32_t a = 0; a < 0x10000; a += 8) poke(a, {0xDD, 0xCB, 0x02, 0x5E, 0xFD, 0xCB, 0x02, 0x5E});
        patches[p]();
        calls = 0;
        run_instructions(100 * 40);
        EXPECT_EQ(calls, 100 * per_lap[p]);
        EXPECT_EQ(cpu.pc, 800u);
        EXPECT_EQ(m1_count, 400u);
    }
}

// In a run, a device still sees the T-state and the address at which its IN
// or OUT began, after instructions that ran with the counters in registers.
struct RunPortCase {
    const char* name;
    uint8_t model, submodel;
    uint16_t origin;
    int32_t start;
    std::vector<uint8_t> code;  // two NOPs, then the access
    uint32_t a;                 // A before
    void (*check)();
};
const RunPortCase RUN_PORT_CASES[] = {
    {"out_fe_opens_a_beeper_run_at_its_start", MODEL_PENTAGON, SUBMODEL_128K, 0x8000, 1000, {0x00, 0x00, 0xD3, 0xFE},
     0x10, [] { EXPECT_EQ(beeper_run_start, 1008); }},
    {"in_ff_reads_the_line_drawn_at_its_start", MODEL_PENTAGON, SUBMODEL_128K, 0x8000, 14364 + 228 * 5 - 8,
     {0x00, 0x00, 0xDB, 0xFF}, 0x00, [] { EXPECT_EQ(cpu.af & 0xFF, 5u); }},
    {"profi_joystick_sees_the_address_of_the_in", MODEL_PROFI, SUBMODEL_128K, 0x0795, 2000, {0x00, 0x00, 0xDB, 0x1F},
     0x00, [] { EXPECT_EQ(cpu.af & 0xFF, 1u); }},
};
void PrintTo(const RunPortCase& c, std::ostream* os) { *os << c.name; }
struct RunPorts : ::testing::TestWithParam<RunPortCase> {};
TEST_P(RunPorts, DeviceSeesTheAccessAsInTheTable) {
    const RunPortCase& c = GetParam();
    build_dispatch_tables();
    set_up_machine(c.model, c.submodel);
    beeper_tstates_per_position = 1.0;  // a position is a T-state
    beeper_run_start = -1;
    for (size_t i = 0; i < c.code.size(); ++i) {
        uint32_t a = uint32_t(c.origin + i);
        memory[read_page_table[a >> 11] + (a & 0x7FF)] = c.code[i];
    }
    cpu.pc = c.origin;
    cpu.af = c.a;
    cpu.tstates = c.start;
    m1_count = 0;
    run_instructions(c.start + 9);  // the two NOPs and the access
    c.check();
    EXPECT_EQ(cpu.tstates, c.start + 8 + 11);
    EXPECT_EQ(cpu.pc, uint32_t(c.origin + 4));
    EXPECT_EQ(m1_count, 3u);
}
INSTANTIATE_TEST_SUITE_P(Cases, RunPorts, ::testing::ValuesIn(RUN_PORT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
