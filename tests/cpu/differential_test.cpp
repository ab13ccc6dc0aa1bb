// Every opcode of every table against libz80ex (a black-box reference), from
// seeded random states. Intended deviations of this core are masked by one
// table; MEMPTR is compared through BIT 0,(HL) run afterwards on both sides.
#include <z80ex.h>

#include <cstring>
#include <random>
#include <string>

#include "cpu/cpu_fixture.h"
#include "machine/ports.h"

namespace {

#ifdef FG_SANITIZED
constexpr int STATES_PER_OPCODE = 60;
#else
constexpr int STATES_PER_OPCODE = 300;
#endif

uint8_t peer_memory[0x10000];
Z80EX_BYTE peer_read(Z80EX_CONTEXT*, Z80EX_WORD a, int, void*) { return peer_memory[a]; }
void peer_write(Z80EX_CONTEXT*, Z80EX_WORD a, Z80EX_BYTE v, void*) { peer_memory[a] = v; }
// Both sides see the same device.
Z80EX_BYTE peer_port_read(Z80EX_CONTEXT*, Z80EX_WORD port, void*) { return read_port(port); }
void peer_port_write(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
Z80EX_BYTE peer_int_read(Z80EX_CONTEXT*, void*) { return 0xFF; }

enum Table { BASE, CB, DD, FD, ED, DDCB, FDCB };
const char* const TABLE_NAMES[] = {"base", "CB", "DD", "FD", "ED", "DD CB", "FD CB"};

struct Deviation {
    uint8_t flag_mask = 0;     // F bits not compared
    bool skip_memptr = false;  // MEMPTR intentionally differs
};

// This core's intended deviations from the published behaviour that the
// reference implements. The others are kept out of these single steps and
// tested on their own: CALL pushes before it reads its target (the stack is
// kept off the instruction here), interrupts step past a HALT byte, IM 0
// acceptance costs 12 T-states, and the LD A,I / LD A,R P/V window (the
// count here stays inside the window).
Deviation deviation_for(Table table, uint32_t op, bool repeating_step) {
    Deviation d;
    uint32_t x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    // BIT n,r: flags 5 and 3 from (r AND 1 << n).
    if (table == CB && x == 1 && z != 6) d.flag_mask = 0x28;
    if (table == ED && x == 2 && y >= 4 && (z == 2 || z == 3)) {
        // Block I/O: P/V from the parity with B - 1; H and C from C + value + 1
        // for all eight, where the published rule uses (C + 1) AND 0xFF (INI),
        // C - 1 (IND) or L (OUTI), and changes them again on a repeating step.
        d.flag_mask = FLAG_PV | FLAG_H | FLAG_C;
    }
    // LDIR and LDDR keep P/V = 0 on a repeating step.
    if (table == ED && (op == 0xB0 || op == 0xB8) && repeating_step) d.flag_mask = FLAG_PV;
    // IN B,(C) and IN C,(C): MEMPTR is the BC of the instruction's start plus
    // one; the reference takes BC after the loaded register.
    if (table == ED && (op == 0x40 || op == 0x48)) d.skip_memptr = true;
    // The (IX+d) forms leave MEMPTR alone.
    if (table == DD || table == FD) {
        bool indexed = (x == 1 && (z == 6) != (y == 6)) || (x == 2 && z == 6) || op == 0x34 || op == 0x35 ||
                       op == 0x36;
        if (indexed) d.skip_memptr = true;
    }
    return d;
}

struct State {
    uint32_t af, bc, de, hl, af_alt, bc_alt, de_alt, hl_alt, ix, iy, sp, pc, i, r;
    uint8_t im, iff1, iff2;
};

struct Differential : CpuTest {
    Z80EX_CONTEXT* peer = nullptr;
    std::vector<uint8_t> base_image = std::vector<uint8_t>(0x10000);
    void SetUp() override {
        CpuTest::SetUp();
        peer = z80ex_create(peer_read, nullptr, peer_write, nullptr, peer_port_read, nullptr, peer_port_write,
                            nullptr, peer_int_read, nullptr);
        std::mt19937 rng(12345);
        for (auto& b : base_image) b = uint8_t(rng());
        cpu.tstates = 1000;
    }
    void TearDown() override { z80ex_destroy(peer); }

    void load_state(const State& s) {
        // The reference's AF is A high, F low; this core's slot is A, F, A', F'.
        auto swap_bytes = [](uint32_t v) { return ((v >> 8) & 0xFF) | ((v & 0xFF) << 8); };
        cpu.af = swap_bytes(s.af) | (swap_bytes(s.af_alt) << 16);
        cpu.bc = s.bc, cpu.de = s.de, cpu.hl = s.hl;
        cpu.bc_alt = s.bc_alt, cpu.de_alt = s.de_alt, cpu.hl_alt = s.hl_alt;
        cpu.ix = s.ix, cpu.iy = s.iy, cpu.sp = s.sp, cpu.pc = s.pc, cpu.i = s.i;
        cpu.r = s.r;
        m1_count = 0;
        cpu.im = s.im, cpu.iff1 = s.iff1, cpu.iff2 = s.iff2;
        z80ex_reset(peer);
        z80ex_set_reg(peer, regAF, uint16_t(s.af));
        z80ex_set_reg(peer, regBC, uint16_t(s.bc));
        z80ex_set_reg(peer, regDE, uint16_t(s.de));
        z80ex_set_reg(peer, regHL, uint16_t(s.hl));
        z80ex_set_reg(peer, regAF_, uint16_t(s.af_alt));
        z80ex_set_reg(peer, regBC_, uint16_t(s.bc_alt));
        z80ex_set_reg(peer, regDE_, uint16_t(s.de_alt));
        z80ex_set_reg(peer, regHL_, uint16_t(s.hl_alt));
        z80ex_set_reg(peer, regIX, uint16_t(s.ix));
        z80ex_set_reg(peer, regIY, uint16_t(s.iy));
        z80ex_set_reg(peer, regSP, uint16_t(s.sp));
        z80ex_set_reg(peer, regPC, uint16_t(s.pc));
        z80ex_set_reg(peer, regI, uint16_t(s.i));
        z80ex_set_reg(peer, regR, uint16_t(s.r & 0x7F));
        z80ex_set_reg(peer, regR7, uint16_t(s.r & 0x80));
        z80ex_set_reg(peer, regIM, s.im);
        z80ex_set_reg(peer, regIFF1, s.iff1);
        z80ex_set_reg(peer, regIFF2, s.iff2);
    }

    // One whole instruction on each side; T-states returned.
    int run_peer() {
        int t = 0;
        do t += z80ex_step(peer);
        while (z80ex_last_op_type(peer) != 0);
        return t;
    }
    int run_ours() {
        int t = 0;
        for (;;) {
            uint32_t pc = cpu.pc;
            uint8_t first = read_byte(pc);
            int32_t step_t = step();
            t += step_t;
            // A prefix that ran alone: the instruction goes on with the next byte.
            bool lone = (first == 0xDD || first == 0xFD) && cpu.pc == ((pc + 1) & 0xFFFF) && step_t == 4;
            if (!lone) return t;
        }
    }

    std::string compare(Table table, uint32_t op, const std::string& where) {
        std::string diff;
        auto check = [&](const char* name, uint32_t ours, uint32_t theirs) {
            if (ours != theirs) {
                char buf[96];
                std::snprintf(buf, sizeof buf, " %s ours=%04X ref=%04X", name, ours, theirs);
                diff += buf;
            }
        };
        bool repeating = table == ED && (op == 0xB0 || op == 0xB8) && cpu.bc != 0;
        Deviation dev = deviation_for(table, op, repeating);
        uint32_t peer_af = z80ex_get_reg(peer, regAF);
        check("A", reg_a(), peer_af >> 8);
        uint8_t mask = uint8_t(~dev.flag_mask);
        check("F", reg_f() & mask, (peer_af & 0xFF) & mask);
        check("BC", cpu.bc, z80ex_get_reg(peer, regBC));
        check("DE", cpu.de, z80ex_get_reg(peer, regDE));
        check("HL", cpu.hl, z80ex_get_reg(peer, regHL));
        uint32_t peer_af_alt = z80ex_get_reg(peer, regAF_);
        check("AF'", ((cpu.af >> 16) & 0xFF) << 8 | (cpu.af >> 24), peer_af_alt);
        check("BC'", cpu.bc_alt, z80ex_get_reg(peer, regBC_));
        check("DE'", cpu.de_alt, z80ex_get_reg(peer, regDE_));
        check("HL'", cpu.hl_alt, z80ex_get_reg(peer, regHL_));
        check("IX", cpu.ix, z80ex_get_reg(peer, regIX));
        check("IY", cpu.iy, z80ex_get_reg(peer, regIY));
        check("SP", cpu.sp, z80ex_get_reg(peer, regSP));
        check("PC", cpu.pc, z80ex_get_reg(peer, regPC));
        check("I", cpu.i, z80ex_get_reg(peer, regI));
        check("R", current_r(), (z80ex_get_reg(peer, regR) & 0x7F) | (z80ex_get_reg(peer, regR7) & 0x80));
        check("IM", cpu.im, z80ex_get_reg(peer, regIM));
        check("IFF1", cpu.iff1, z80ex_get_reg(peer, regIFF1));
        check("IFF2", cpu.iff2, z80ex_get_reg(peer, regIFF2));
        if (std::memcmp(memory, peer_memory, 0x10000) != 0) {
            for (uint32_t a = 0; a < 0x10000; a++)
                if (memory[a] != peer_memory[a]) {
                    check("mem@", a, a + 0x10000);
                    check("memval", memory[a], peer_memory[a]);
                    break;
                }
        }
        return diff.empty() ? diff : where + diff;
    }
};

TEST_F(Differential, EveryOpcodeMatchesTheReference) {
    std::mt19937 rng(2024);
    int failures = 0;
    for (int table = BASE; table <= FDCB; table++) {
        for (uint32_t op = 0; op < 256; op++) {
            // A prefix byte in front of a random instruction is covered by
            // that prefix's own table.
            bool prefix = op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD;
            if (prefix && (table == BASE || table == DD || table == FD)) continue;
            int opcode_failures = 0;
            for (int n = 0; n < STATES_PER_OPCODE && opcode_failures < 2 && failures < 60; n++) {
                State s{};
                s.af = rng() & 0xFFFF, s.bc = rng() & 0xFFFF, s.de = rng() & 0xFFFF, s.hl = rng() & 0xFFFF;
                s.af_alt = rng() & 0xFFFF, s.bc_alt = rng() & 0xFFFF, s.de_alt = rng() & 0xFFFF;
                s.hl_alt = rng() & 0xFFFF, s.ix = rng() & 0xFFFF, s.iy = rng() & 0xFFFF;
                s.i = rng() & 0xFF, s.r = rng() & 0xFF, s.im = uint8_t(rng() % 3);
                s.iff1 = s.iff2 = uint8_t(rng() & 1);
                if (rng() & 1) s.iff2 ^= 1;
                s.pc = rng() & 0xFFFF;
                // Small counts now and then, so block instructions also end.
                if ((rng() & 3) == 0) s.bc = (s.bc & 0xFF00) | 1;
                if ((rng() & 3) == 0) s.bc = 0x0100 | (s.bc & 0xFF);
                // The stack is kept off the instruction bytes: CALL here pushes
                // before it reads its target, which the reference does not.
                do s.sp = rng() & 0xFFFF;
                while (((s.sp - s.pc - 8) & 0xFFFF) > 0xFFF0 || ((s.pc - s.sp) & 0xFFFF) < 8);

                std::memcpy(memory, base_image.data(), 0x10000);
                std::vector<uint8_t> bytes;
                switch (table) {
                case BASE: bytes = {uint8_t(op)}; break;
                case CB: bytes = {0xCB, uint8_t(op)}; break;
                case DD: bytes = {0xDD, uint8_t(op)}; break;
                case FD: bytes = {0xFD, uint8_t(op)}; break;
                case ED: bytes = {0xED, uint8_t(op)}; break;
                case DDCB: bytes = {0xDD, 0xCB, uint8_t(rng()), uint8_t(op)}; break;
                case FDCB: bytes = {0xFD, 0xCB, uint8_t(rng()), uint8_t(op)}; break;
                }
                for (int k = 0; k < 3; k++) bytes.push_back(uint8_t(rng()));
                // JP pc in front of it sets MEMPTR to pc on both sides.
                uint32_t pre = (s.pc - 3) & 0xFFFF;
                poke(pre, {0xC3, uint8_t(s.pc), uint8_t(s.pc >> 8)});
                poke(s.pc, bytes);
                std::memcpy(peer_memory, memory, 0x10000);

                State start = s;
                start.pc = pre;
                load_state(start);
                step();
                run_peer();
                // The reference first, so that a port read on either side sees
                // the same T-state count (this core reads before adding its own).
                cpu.tstates = 1000;
                int peer_t = run_peer();
                cpu.tstates = 1000;
                int ours_t = run_ours();
                char where[64];
                std::snprintf(where, sizeof where, "%s %02X state %d:", TABLE_NAMES[table], op, n);
                std::string diff = compare(Table(table), op, where);
                if (ours_t != peer_t) diff += std::string(diff.empty() ? where : "") + " T ours=" +
                                              std::to_string(ours_t) + " ref=" + std::to_string(peer_t);
                // MEMPTR, seen through flags 5 and 3 of BIT 0,(HL).
                bool halted = read_byte(cpu.pc) == 0x76 && z80ex_doing_halt(peer);
                if (diff.empty() && !deviation_for(Table(table), op, false).skip_memptr && !halted) {
                    poke(cpu.pc, {0xCB, 0x46});
                    peer_memory[cpu.pc] = 0xCB;
                    peer_memory[(cpu.pc + 1) & 0xFFFF] = 0x46;
                    run_ours();
                    run_peer();
                    uint32_t ours_f = reg_f() & 0x28, peer_f = z80ex_get_reg(peer, regAF) & 0x28;
                    if (ours_f != peer_f) diff = std::string(where) + " MEMPTR (flags 5/3 of BIT 0,(HL))";
                }
                if (!diff.empty()) {
                    ADD_FAILURE() << diff;
                    failures++;
                    opcode_failures++;
                }
            }
        }
    }
}

}  // namespace
