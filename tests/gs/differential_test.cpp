// Every opcode of every table of the card's core against libz80ex (a
// black-box reference), from seeded random states on flat RAM: registers,
// memory, T-states, R, and the budget credit of each instruction. The
// core's intended deviations are the one table below.
#include <z80ex.h>

#include <random>

#include "gs_fixture.h"

namespace {

#ifdef FG_SANITIZED
// Smaller counts keep the run short under FG_SANITIZED. Each count must still be large enough for
// every entry of DEVIATIONS to show its difference at least once, or the check on `seen` fails.
// The totals scale with this constant and need no edit.
constexpr int STATES_PER_OPCODE = 60;
#else
constexpr int STATES_PER_OPCODE = 300;
#endif

// The order is relied on twice: TABLE_NAMES is indexed by these values, and the main loop walks
// from BASE to FDCB. A table added after FDCB would not be run until that bound moves.
enum Table { BASE, CB, ED, DD, FD, DDCB, FDCB };
const char* const TABLE_NAMES[] = {"base", "CB", "ED", "DD", "FD", "DD CB", "FD CB"};

// Both ends are included, so codes(0x40, 0x7F) gives 64 opcodes. The counter is wider than a byte
// because a uint8_t would wrap at last = 0xFF and the loop would not end.
std::vector<uint8_t> codes(uint8_t first, uint8_t last) {
    std::vector<uint8_t> list;
    for (uint32_t op = first; op <= last; ++op) list.push_back(uint8_t(op));
    return list;
}

// One permitted difference for a group of opcodes in one table. Entries may overlap: their masks
// are joined by deviation_for(), while the test counts sightings entry by entry.
struct Deviation {
    Table table;
    std::vector<uint8_t> ops;
    uint8_t flag_mask;  // F bits not compared
    bool time_differs;  // T-states and R (the M1 count) not compared
    int only_when_c;    // the entry holds only for this C register (-1: always)
    // Printed when the entry has not hidden a single difference in the whole run.
    const char* reason;
};

// Where this core means to differ from the chip, per opcode.
const Deviation DEVIATIONS[] = {
    {CB, codes(0x40, 0x7F), FLAG_5 | FLAG_3, false, -1,
     "BIT n: flags 5 and 3 come from the operand masked with the tested bit; the chip takes them from the "
     "register, or for (HL) from MEMPTR, which this core does not keep"},
    {DDCB, codes(0x40, 0x7F), FLAG_5 | FLAG_3, false, -1,
     "BIT n,(IX+d): flags 5 and 3 from the operand masked with the tested bit; the chip takes them from the "
     "high byte of the effective address"},
    {FDCB, codes(0x40, 0x7F), FLAG_5 | FLAG_3, false, -1, "BIT n,(IY+d): as BIT n,(IX+d)"},
    {BASE, {0x76}, 0, true, -1,
     "HALT: instead of repeating 4-T-state steps the time jumps past the next interrupt period boundary, "
     "and the M1 cycles of the skipped steps are counted at once"},
    {DD, {0x76}, 0, true, -1, "DD 76: a lone prefix, then HALT as above"},
    {FD, {0x76}, 0, true, -1, "FD 76: a lone prefix, then HALT as above"},
    {ED, {0xA0, 0xA8, 0xB0, 0xB8}, FLAG_5, false, -1,
     "LDI, LDD, LDIR, LDDR: flag 5 is bit 5 of the byte moved plus A; the chip takes bit 1"},
    {ED, {0xB0, 0xB8}, FLAG_PV, false, -1, "LDIR, LDDR: P/V stays 0 on the turns that repeat as well"},
    {ED, {0xA1, 0xA9, 0xB1, 0xB9}, FLAG_5 | FLAG_3, false, -1,
     "CPI, CPD, CPIR, CPDR: flags 5 and 3 from A - v - the H register (after the step), flag 5 from bit 0; "
     "the chip subtracts the H flag and takes flag 5 from bit 1"},
    {ED, {0xA2, 0xAA, 0xB2, 0xBA, 0xA3, 0xAB, 0xB3, 0xBB}, FLAG_PV, false, -1,
     "block input and output: P/V from the parity of (k AND 7) XOR (B - 1), B already decremented; the "
     "chip uses B itself"},
    {ED, {0xA2, 0xB2}, FLAG_H | FLAG_C, false, 0xFF,
     "INI, INIR: k = C + v + 1 is not reduced modulo 256, so C = 0xFF always carries; the chip adds "
     "(C + 1) AND 0xFF"},
    {ED, {0xAA, 0xBA}, FLAG_H | FLAG_C, false, 0x00,
     "IND, INDR: k = C + v - 1 is not reduced either, so with C = 0 only v = 0 sets H and C (k = -1); the "
     "chip adds (C - 1) AND 0xFF"},
    {ED, {0xA3, 0xAB, 0xB3, 0xBB}, FLAG_H | FLAG_C, false, -1,
     "OUTI, OUTD, OTIR, OTDR: H and C from C + v + 1 (or - 1) as for the input forms; the chip takes L "
     "after the step in place of C + 1"},
};

// `c` is register C before the instruction ran. With only_when_c = -1 the first half of the test
// fails, so the cast of a negative value is not reached.
bool applies(const Deviation& d, Table table, uint32_t op, uint32_t c) {
    if (d.table != table || (d.only_when_c >= 0 && uint32_t(d.only_when_c) != c)) return false;
    for (uint8_t code : d.ops)
        if (code == op) return true;
    return false;
}
// The deviations that hold for one opcode in one state, together.
struct Allowed {
    // The defaults allow nothing: an opcode without an entry is compared on all flags and on time.
    uint8_t flag_mask = 0;
    bool time_differs = false;
};
// For ED B2 with C = 0xFF two entries hold, and P/V, H and C are all masked; with C = 0x12 only
// the P/V entry holds, so H and C must match.
Allowed deviation_for(Table table, uint32_t op, uint32_t c) {
    Allowed allowed;
    for (const Deviation& d : DEVIATIONS)
        if (applies(d, table, op, c)) {
            allowed.flag_mask |= d.flag_mask;
            allowed.time_differs |= d.time_differs;
        }
    return allowed;
}

// The reference works on its own copy, so a stray write by either core shows up as a difference.
// The 16-bit address cannot run past the array.
uint8_t peer_memory[0x10000];
Z80EX_BYTE peer_read(Z80EX_CONTEXT*, Z80EX_WORD a, int, void*) { return peer_memory[a]; }
void peer_write(Z80EX_CONTEXT*, Z80EX_WORD a, Z80EX_BYTE v, void*) { peer_memory[a] = v; }
// The reference reads the card's own port through the decoder the
// instruction uses: IN A,(n) and IN A,(C) the fast table (which leaves A
// alone for ports 12-15), the other registers and the block input the
// switch form. Its side effects are undone, so this core meets the same
// latches; the reference runs first, with the state before the instruction.
bool peer_reads_fast_table = true;
// Relies on gs_cpu and gs_ports still holding the state from before the instruction, so
// load_state() and the latches must be set before run_peer(), and run_ours() must come after it.
Z80EX_BYTE peer_port_read(Z80EX_CONTEXT*, Z80EX_WORD port, void*) {
    GsPorts saved = gs_ports;
    uint32_t af = gs_cpu.af;
    uint8_t value;
    if (peer_reads_fast_table) {
        // The handler delivers its byte in A, hence the read through gs_a() and the restoring of
        // AF below. Where the handler leaves A alone, the value returned is the A that was loaded.
        gs_in_port_handlers[port & 0xFF]();
        value = gs_a();
    } else {
        value = gs_read_port(uint8_t(port >> 8), uint8_t(port));
    }
    gs_ports = saved;
    gs_cpu.af = af;
    return value;
}
// Output is dropped on the reference's side; OUT instructions are compared by registers, memory
// and time.
void peer_port_write(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
// An interrupt vector source for z80ex_create(); the tests here raise no interrupt.
Z80EX_BYTE peer_int_read(Z80EX_CONTEXT*, void*) { return 0xFF; }

uint8_t* const flat_ram = flat_gs_ram();

// Register pairs as the reference holds them, with A and A' in the high bytes. `r` is the full
// eight bits.
struct State {
    uint32_t af, bc, de, hl, af_alt, bc_alt, de_alt, hl_alt, ix, iy, sp, pc, i, r;
    uint8_t im, iff1, iff2;
};

class Differential : public GsTest {
protected:
    Z80EX_CONTEXT* peer = nullptr;
    // Random memory contents, filled once in SetUp() and copied in before every state, so one
    // instruction's writes do not reach the next.
    std::vector<uint8_t> image = std::vector<uint8_t>(0x10000);
    void SetUp() override {
        GsTest::SetUp();
        peer = z80ex_create(peer_read, nullptr, peer_write, nullptr, peer_port_read, nullptr, peer_port_write,
                            nullptr, peer_int_read, nullptr);
        std::mt19937 rng(4242);
        for (auto& b : image) b = uint8_t(rng());
    }
    void TearDown() override {
        z80ex_destroy(peer);
        GsTest::TearDown();
    }

    // The reference's AF is A high, F low; the slot holds A, F, A', F'.
    static uint32_t swap_bytes(uint32_t v) { return ((v >> 8) & 0xFF) | ((v & 0xFF) << 8); }

    // Puts the same state into both cores. It does not touch memory, the port latches or
    // gs_budget; the caller sets those.
    void load_state(const State& s) {
        gs_cpu = Z80Registers{};
        // With AF = 0x12F3 and AF' = 0x5678 the slot becomes 0x7856F312: A in the lowest byte,
        // then F, A' and F'.
        gs_cpu.af = swap_bytes(s.af) | swap_bytes(s.af_alt) << 16;
        gs_cpu.bc = s.bc, gs_cpu.de = s.de, gs_cpu.hl = s.hl;
        gs_cpu.bc_alt = s.bc_alt, gs_cpu.de_alt = s.de_alt, gs_cpu.hl_alt = s.hl_alt;
        gs_cpu.ix = s.ix, gs_cpu.iy = s.iy, gs_cpu.sp = s.sp, gs_cpu.pc = s.pc;
        gs_cpu.i = s.i, gs_cpu.r = s.r;
        gs_cpu.im = s.im, gs_cpu.iff1 = s.iff1, gs_cpu.iff2 = s.iff2;
        // Cleared so that the M1 cycles of the previous state do not count towards R.
        gs_m1_count = 0;
        // The reset has to come before the register writes, which it would overwrite. It also ends
        // a HALT left by an earlier opcode.
        z80ex_reset(peer);
        // The reference keeps R in two parts: R = 0xA5 goes in as regR = 0x25 and regR7 = 0x80.
        // compare() joins them again.
        const std::pair<Z80_REG_T, uint32_t> regs[] = {
            {regAF, s.af},         {regBC, s.bc},         {regDE, s.de},        {regHL, s.hl},
            {regAF_, s.af_alt},    {regBC_, s.bc_alt},    {regDE_, s.de_alt},   {regHL_, s.hl_alt},
            {regIX, s.ix},         {regIY, s.iy},         {regSP, s.sp},        {regPC, s.pc},
            {regI, s.i},           {regR, s.r & 0x7F},    {regR7, s.r & 0x80},  {regIM, s.im},
            {regIFF1, s.iff1},     {regIFF2, s.iff2},
        };
        for (auto [reg, value] : regs) z80ex_set_reg(peer, reg, Z80EX_WORD(value));
    }

    // One step, and the next one after a lone prefix: the reference runs
    // the prefix and the instruction after it as one.
    static void run_ours() {
        for (;;) {
            uint32_t pc = gs_cpu.pc;
            // Read before the step, as the instruction may overwrite its own bytes.
            uint8_t first = gs_read_byte(pc);
            int32_t before = gs_cpu.tstates;
            gs_step();
            // A lone prefix moves PC by one and takes 4 T-states, as in DD 76, where the next turn
            // runs the HALT. The time is tested too because a jump such as JP (IX) can land on pc
            // + 1, but takes 8. The mask covers a prefix at 0xFFFF.
            bool lone = (first == 0xDD || first == 0xFD) && gs_cpu.pc == ((pc + 1) & 0xFFFF) &&
                        gs_cpu.tstates - before == 4;
            if (!lone) return;
        }
    }

    // The reference steps through prefixes one at a time, and an operation type of 0 marks a
    // completed instruction. The sum therefore includes the prefixes' T-states, as the total of
    // run_ours() does.
    int run_peer() {
        int t = 0;
        do t += z80ex_step(peer);
        while (z80ex_last_op_type(peer) != 0);
        return t;
    }

    // Returns an empty string when the cores agree, otherwise every mismatch in one line, so a
    // single failure shows the whole picture.
    std::string compare(const Allowed& dev) {
        std::string diff;
        auto check = [&](const char* name, uint32_t ours, uint32_t theirs) {
            if (ours != theirs) {
                char buf[96];
                std::snprintf(buf, sizeof buf, " %s ours=%04X ref=%04X", name, ours, theirs);
                diff += buf;
            }
        };
        // Masking flags 5 and 3 (0x28) leaves 0xD7, applied to both sides; A is compared in full
        // regardless.
        uint8_t mask = uint8_t(~dev.flag_mask);
        uint32_t peer_af = z80ex_get_reg(peer, regAF);
        check("A", gs_a(), peer_af >> 8);
        check("F", gs_f() & mask, (peer_af & 0xFF) & mask);
        check("BC", gs_cpu.bc, z80ex_get_reg(peer, regBC));
        check("DE", gs_cpu.de, z80ex_get_reg(peer, regDE));
        check("HL", gs_cpu.hl, z80ex_get_reg(peer, regHL));
        // AF' is the upper half of the slot: 0x7856 there is swapped to 0x5678, the reference's
        // order.
        check("AF'", swap_bytes(gs_cpu.af >> 16), z80ex_get_reg(peer, regAF_));
        check("BC'", gs_cpu.bc_alt, z80ex_get_reg(peer, regBC_));
        check("DE'", gs_cpu.de_alt, z80ex_get_reg(peer, regDE_));
        check("HL'", gs_cpu.hl_alt, z80ex_get_reg(peer, regHL_));
        check("IX", gs_cpu.ix, z80ex_get_reg(peer, regIX));
        check("IY", gs_cpu.iy, z80ex_get_reg(peer, regIY));
        check("SP", gs_cpu.sp, z80ex_get_reg(peer, regSP));
        check("PC", gs_cpu.pc, z80ex_get_reg(peer, regPC));
        check("I", gs_cpu.i, z80ex_get_reg(peer, regI));
        if (!dev.time_differs)
            check("R", gs_current_r(), (z80ex_get_reg(peer, regR) & 0x7F) | (z80ex_get_reg(peer, regR7) & 0x80));
        check("IM", gs_cpu.im, z80ex_get_reg(peer, regIM));
        check("IFF1", gs_cpu.iff1, z80ex_get_reg(peer, regIFF1));
        check("IFF2", gs_cpu.iff2, z80ex_get_reg(peer, regIFF2));
        // All 64K are compared, so a write to a wrong address is caught as well as a wrong value.
        // The slower scan runs only after a mismatch and ends at the first differing byte.
        if (std::memcmp(flat_ram, peer_memory, 0x10000) != 0)
            for (uint32_t a = 0; a < 0x10000; a++)
                if (flat_ram[a] != peer_memory[a]) {
                    check("mem@", a, a);
                    check("memval", flat_ram[a], peer_memory[a]);
                    break;
                }
        return diff;
    }
};

TEST_F(Differential, EveryOpcodeOfEveryTableMatchesTheReference) {
    // The fixed seed makes a failing state repeatable. Adding, removing or reordering a draw
    // changes all the states after it.
    std::mt19937 rng(2025);
    int failures = 0, compared = 0, expected = 0;
    // Each entry of the table must hide a difference that really occurs.
    std::vector<int> seen(std::size(DEVIATIONS));
    for (int table = BASE; table <= FDCB; table++) {
        for (uint32_t op = 0; op < 256; op++) {
            // A prefix byte in front of a random instruction is covered by
            // that prefix's own table (DD CB and FD CB by theirs).
            bool prefix = op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD;
            // Four codes drop out of each of these three tables, leaving 252. In the other tables
            // the same codes are ordinary opcodes and stay in.
            if (prefix && (table == BASE || table == DD || table == FD)) continue;
            // Counted before the inner loop, which may stop early, so that states left out show up
            // as a shortfall in `compared`.
            expected += STATES_PER_OPCODE;
            // 0xDB is IN A,(n) in the base, DD and FD tables, and ED 78 is IN A,(C). In the CB
            // tables 0xDB reads no port, so the flag has no effect there.
            peer_reads_fast_table = (table != ED && op == 0xDB) || (table == ED && op == 0x78);
            int opcode_failures = 0;
            // Two failures end an opcode and 60 end the comparing altogether, to keep the log
            // readable when something basic breaks.
            for (int n = 0; n < STATES_PER_OPCODE && opcode_failures < 2 && failures < 60; n++) {
                State s{};
                s.af = rng() & 0xFFFF, s.bc = rng() & 0xFFFF, s.de = rng() & 0xFFFF, s.hl = rng() & 0xFFFF;
                s.af_alt = rng() & 0xFFFF, s.bc_alt = rng() & 0xFFFF, s.de_alt = rng() & 0xFFFF;
                s.hl_alt = rng() & 0xFFFF, s.ix = rng() & 0xFFFF, s.iy = rng() & 0xFFFF;
                s.i = rng() & 0xFF, s.r = rng() & 0xFF, s.im = uint8_t(rng() % 3);
                s.iff1 = uint8_t(rng() & 1), s.iff2 = uint8_t(rng() & 1);
                s.pc = rng() & 0xFFFF;
                // Last turns now and then: DJNZ and the block I/O on B, the
                // other block instructions on BC.
                if ((rng() & 3) == 0) s.bc = (s.bc & 0x00FF) | 0x0100;
                if ((rng() & 3) == 0) s.bc = (s.bc & 0xFF00) | 0x0001;
                // BC = 1 makes LDIR and CPIR finish on this turn, which a plain 16-bit draw would
                // give once in 65536.
                if ((rng() & 7) == 0) s.bc = 0x0001;
                // Brings up the C = 0xFF and C = 0x00 entries, each in about one state of 16
                // instead of one in 256. It stands last so that no later line replaces C.
                if ((rng() & 7) == 0) s.bc = (s.bc & 0xFF00) | ((rng() & 1) ? 0xFF : 0x00);
                // The stack off the instruction: CALL pushes before it reads
                // its target, which the reference does not.
                do s.sp = rng() & 0xFFFF;
                while (((s.sp - s.pc - 8) & 0xFFFF) > 0xFFF0 || ((s.pc - s.sp) & 0xFFFF) < 8);

                map_flat_gs_ram();
                std::memcpy(flat_ram, image.data(), 0x10000);
                std::vector<uint8_t> bytes;
                switch (table) {
                case BASE: bytes = {uint8_t(op)}; break;
                case CB: bytes = {0xCB, uint8_t(op)}; break;
                case ED: bytes = {0xED, uint8_t(op)}; break;
                case DD: bytes = {0xDD, uint8_t(op)}; break;
                case FD: bytes = {0xFD, uint8_t(op)}; break;
                // The displacement comes before the opcode in these forms. A random byte covers
                // negative offsets as well.
                case DDCB: bytes = {0xDD, 0xCB, uint8_t(rng()), uint8_t(op)}; break;
                case FDCB: bytes = {0xFD, 0xCB, uint8_t(rng()), uint8_t(op)}; break;
                }
                // Operands for whichever instruction needs them; bytes beyond its length are not
                // executed.
                for (int k = 0; k < 3; k++) bytes.push_back(uint8_t(rng()));
                gs_poke(s.pc, bytes);
                // Copied after the poke, so both cores fetch the same instruction.
                std::memcpy(peer_memory, flat_ram, 0x10000);
                gs_ports = GsPorts{};
                gs_ports.gs_status = uint8_t(rng() & 0x81);
                gs_ports.gs_command = uint8_t(rng());
                gs_ports.gs_input_data = uint8_t(rng());

                load_state(s);
                int peer_t = run_peer();
                gs_cpu.tstates = 0;
                // load_state() leaves the budget alone, so it is zeroed here to hold the credit of
                // this run only.
                gs_budget = 0;
                run_ours();
                int ours_t = gs_cpu.tstates;
                char where[64];
                std::snprintf(where, sizeof where, "%s %02X state %d:", TABLE_NAMES[table], op, n);
                // C is taken from the loaded state, as the instruction itself may change it.
                Allowed dev = deviation_for(Table(table), op, s.bc & 0xFF);
                std::string diff = compare(dev);
                if (!dev.time_differs && ours_t != peer_t)
                    diff += " T ours=" + std::to_string(ours_t) + " ref=" + std::to_string(peer_t);
                // Checked against this core's own time, so it holds for HALT too, where the time
                // differs from the reference. An instruction of 4 T-states must credit 1680.
                if (gs_budget != 420 * ours_t) diff += " budget " + std::to_string(gs_budget);
                // Unlike compare(), this applies no mask: it has to see the very differences the
                // table hides. The cast drops the reference's A.
                uint8_t flags_apart = uint8_t(gs_f() ^ z80ex_get_reg(peer, regAF));
                for (size_t k = 0; k < std::size(DEVIATIONS); ++k) {
                    const Deviation& d = DEVIATIONS[k];
                    // An entry counts as seen if a flag it masks really differed, or, for a time
                    // entry, if the T-states did.
                    if (applies(d, Table(table), op, s.bc & 0xFF) &&
                        ((flags_apart & d.flag_mask) || (d.time_differs && ours_t != peer_t)))
                        ++seen[k];
                }
                ++compared;
                if (!diff.empty()) {
                    ADD_FAILURE() << where << diff;
                    failures++;
                    opcode_failures++;
                }
            }
        }
    }
    EXPECT_EQ(compared, expected) << "every state compared";
    // Fails for an entry that hid nothing, so the table cannot keep exceptions the core has
    // outgrown.
    for (size_t k = 0; k < std::size(DEVIATIONS); ++k) EXPECT_GT(seen[k], 0) << DEVIATIONS[k].reason;
    // 1780 opcodes in all, 534000 states at 300 each. This catches a change to the skipping of
    // prefixes that would shrink the coverage unnoticed.
    EXPECT_EQ(expected, (252 + 256 + 256 + 252 + 252 + 256 + 256) * STATES_PER_OPCODE);
}

// The 16-bit arithmetic the ED set is built on, against ED 4A / ED 42.
TEST_F(Differential, AdcAndSbcHlMatchTheReference) {
    std::mt19937 rng(77);
    map_flat_gs_ram();
    for (int n = 0; n < 20 * STATES_PER_OPCODE; ++n) {
        State s{};
        s.af = rng() & 0xFFFF, s.bc = rng() & 0xFFFF, s.hl = rng() & 0xFFFF, s.sp = 0x8000;
        // HL = 0x1234 gives BC = 0xEDCB: ADC then yields 0xFFFF with carry clear, and 0 with a
        // carry out when it is set.
        if (n % 7 == 0) s.bc = 0xFFFF - s.hl;  // results at 0 and 0xFFFF
        for (uint8_t second : {uint8_t(0x4A), uint8_t(0x42)}) {
            // Only the reference fetches an instruction; this core's functions are called
            // directly, so flat RAM needs no opcode.
            peer_memory[0x1000] = 0xED;
            peer_memory[0x1001] = second;
            s.pc = 0x1000;
            // Loaded again for each of the two operations, because the one before has changed HL
            // and F.
            load_state(s);
            run_peer();
            if (second == 0x4A) gs_cpu.hl = gs_adc_hl(uint16_t(s.bc));
            else gs_sbc_hl(uint16_t(s.bc));
            // The first mismatch ends the test, and the message carries the operands in hex to
            // repeat it.
            ASSERT_EQ(gs_cpu.hl, z80ex_get_reg(peer, regHL)) << std::hex << int(second) << " " << s.hl << " " << s.bc;
            ASSERT_EQ(gs_f(), z80ex_get_reg(peer, regAF) & 0xFF)
                << std::hex << int(second) << " " << s.hl << " " << s.bc << " F " << s.af;
        }
    }
}

}  // namespace
