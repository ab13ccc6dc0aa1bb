// Every unprefixed and CB opcode of the card's core against libz80ex (a
// black-box reference), from seeded random states on flat RAM: registers,
// memory, T-states, R, and the budget credit of each instruction. The
// core's intended deviations are the one table below.
#include <z80ex.h>

#include <random>

#include "gs_fixture.h"

namespace {

#ifdef FG_SANITIZED
constexpr int STATES_PER_OPCODE = 60;
#else
constexpr int STATES_PER_OPCODE = 300;
#endif

enum Table { BASE, CB };

struct Deviation {
    Table table;
    uint8_t first, last;
    uint8_t flag_mask;  // F bits not compared
    bool time_differs;  // T-states and R (the M1 count) not compared
    const char* reason;
};

// Where this core means to differ from the chip, per opcode.
const Deviation DEVIATIONS[] = {
    {CB, 0x40, 0x7F, FLAG_5 | FLAG_3, false,
     "BIT n: flags 5 and 3 come from the operand masked with the tested bit; the chip takes them from the "
     "register, or for (HL) from MEMPTR, which this core does not keep"},
    {BASE, 0x76, 0x76, 0, true,
     "HALT: instead of repeating 4-T-state steps the time jumps past the next interrupt period boundary, "
     "and the M1 cycles of the skipped steps are counted at once"},
};

const Deviation* deviation_for(Table table, uint32_t op) {
    for (const Deviation& d : DEVIATIONS)
        if (d.table == table && op >= d.first && op <= d.last) return &d;
    return nullptr;
}

uint8_t peer_memory[0x10000];
Z80EX_BYTE peer_read(Z80EX_CONTEXT*, Z80EX_WORD a, int, void*) { return peer_memory[a]; }
void peer_write(Z80EX_CONTEXT*, Z80EX_WORD a, Z80EX_BYTE v, void*) { peer_memory[a] = v; }
// The reference reads the card's own port: the fast handler's answer, with
// its side effects undone so that this core meets the same latches.
Z80EX_BYTE peer_port_read(Z80EX_CONTEXT*, Z80EX_WORD port, void*) {
    GsPorts saved = gs_ports;
    uint32_t af = gs_cpu.af;
    gs_set_af(uint8_t(port >> 8), gs_f());
    gs_in_port_handlers[port & 0xFF]();
    uint8_t value = gs_a();
    gs_ports = saved;
    gs_cpu.af = af;
    return value;
}
void peer_port_write(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
Z80EX_BYTE peer_int_read(Z80EX_CONTEXT*, void*) { return 0xFF; }

// Pages 4-7 follow each other: the flat 64 KB are one run of bytes.
uint8_t* const flat_ram = gs_memory + 4 * GS_PAGE_BYTES;

struct State {
    uint32_t af, bc, de, hl, af_alt, bc_alt, de_alt, hl_alt, ix, iy, sp, pc, i, r;
    uint8_t im, iff1, iff2;
};

class Differential : public GsTest {
protected:
    Z80EX_CONTEXT* peer = nullptr;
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

    void load_state(const State& s) {
        gs_cpu = Z80Registers{};
        gs_cpu.af = swap_bytes(s.af) | swap_bytes(s.af_alt) << 16;
        gs_cpu.bc = s.bc, gs_cpu.de = s.de, gs_cpu.hl = s.hl;
        gs_cpu.bc_alt = s.bc_alt, gs_cpu.de_alt = s.de_alt, gs_cpu.hl_alt = s.hl_alt;
        gs_cpu.ix = s.ix, gs_cpu.iy = s.iy, gs_cpu.sp = s.sp, gs_cpu.pc = s.pc;
        gs_cpu.i = s.i, gs_cpu.r = s.r;
        gs_cpu.im = s.im, gs_cpu.iff1 = s.iff1, gs_cpu.iff2 = s.iff2;
        gs_m1_count = 0;
        z80ex_reset(peer);
        const std::pair<Z80_REG_T, uint32_t> regs[] = {
            {regAF, s.af},         {regBC, s.bc},         {regDE, s.de},        {regHL, s.hl},
            {regAF_, s.af_alt},    {regBC_, s.bc_alt},    {regDE_, s.de_alt},   {regHL_, s.hl_alt},
            {regIX, s.ix},         {regIY, s.iy},         {regSP, s.sp},        {regPC, s.pc},
            {regI, s.i},           {regR, s.r & 0x7F},    {regR7, s.r & 0x80},  {regIM, s.im},
            {regIFF1, s.iff1},     {regIFF2, s.iff2},
        };
        for (auto [reg, value] : regs) z80ex_set_reg(peer, reg, Z80EX_WORD(value));
    }

    int run_peer() {
        int t = 0;
        do t += z80ex_step(peer);
        while (z80ex_last_op_type(peer) != 0);
        return t;
    }

    std::string compare(const Deviation* dev) {
        std::string diff;
        auto check = [&](const char* name, uint32_t ours, uint32_t theirs) {
            if (ours != theirs) {
                char buf[96];
                std::snprintf(buf, sizeof buf, " %s ours=%04X ref=%04X", name, ours, theirs);
                diff += buf;
            }
        };
        uint8_t mask = uint8_t(~(dev ? dev->flag_mask : 0));
        uint32_t peer_af = z80ex_get_reg(peer, regAF);
        check("A", gs_a(), peer_af >> 8);
        check("F", gs_f() & mask, (peer_af & 0xFF) & mask);
        check("BC", gs_cpu.bc, z80ex_get_reg(peer, regBC));
        check("DE", gs_cpu.de, z80ex_get_reg(peer, regDE));
        check("HL", gs_cpu.hl, z80ex_get_reg(peer, regHL));
        check("AF'", swap_bytes(gs_cpu.af >> 16), z80ex_get_reg(peer, regAF_));
        check("BC'", gs_cpu.bc_alt, z80ex_get_reg(peer, regBC_));
        check("DE'", gs_cpu.de_alt, z80ex_get_reg(peer, regDE_));
        check("HL'", gs_cpu.hl_alt, z80ex_get_reg(peer, regHL_));
        check("IX", gs_cpu.ix, z80ex_get_reg(peer, regIX));
        check("IY", gs_cpu.iy, z80ex_get_reg(peer, regIY));
        check("SP", gs_cpu.sp, z80ex_get_reg(peer, regSP));
        check("PC", gs_cpu.pc, z80ex_get_reg(peer, regPC));
        check("I", gs_cpu.i, z80ex_get_reg(peer, regI));
        if (!(dev && dev->time_differs))
            check("R", gs_current_r(), (z80ex_get_reg(peer, regR) & 0x7F) | (z80ex_get_reg(peer, regR7) & 0x80));
        check("IM", gs_cpu.im, z80ex_get_reg(peer, regIM));
        check("IFF1", gs_cpu.iff1, z80ex_get_reg(peer, regIFF1));
        check("IFF2", gs_cpu.iff2, z80ex_get_reg(peer, regIFF2));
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

TEST_F(Differential, EveryUnprefixedAndCbOpcodeMatchesTheReference) {
    std::mt19937 rng(2025);
    int failures = 0, compared = 0;
    for (Table table : {BASE, CB}) {
        for (uint32_t op = 0; op < 256; op++) {
            // The prefixed sets have tests of their own.
            if (table == BASE && (op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD)) continue;
            const Deviation* dev = deviation_for(table, op);
            int opcode_failures = 0;
            for (int n = 0; n < STATES_PER_OPCODE && opcode_failures < 2 && failures < 60; n++) {
                State s{};
                s.af = rng() & 0xFFFF, s.bc = rng() & 0xFFFF, s.de = rng() & 0xFFFF, s.hl = rng() & 0xFFFF;
                s.af_alt = rng() & 0xFFFF, s.bc_alt = rng() & 0xFFFF, s.de_alt = rng() & 0xFFFF;
                s.hl_alt = rng() & 0xFFFF, s.ix = rng() & 0xFFFF, s.iy = rng() & 0xFFFF;
                s.i = rng() & 0xFF, s.r = rng() & 0xFF, s.im = uint8_t(rng() % 3);
                s.iff1 = uint8_t(rng() & 1), s.iff2 = uint8_t(rng() & 1);
                s.pc = rng() & 0xFFFF;
                if ((rng() & 3) == 0) s.bc = (s.bc & 0x00FF) | 0x0100;  // DJNZ's last turn now and then
                // The stack off the instruction: CALL pushes before it reads
                // its target, which the reference does not.
                do s.sp = rng() & 0xFFFF;
                while (((s.sp - s.pc - 8) & 0xFFFF) > 0xFFF0 || ((s.pc - s.sp) & 0xFFFF) < 8);

                map_flat_gs_ram();
                std::memcpy(flat_ram, image.data(), 0x10000);
                std::vector<uint8_t> bytes = table == BASE ? std::vector<uint8_t>{uint8_t(op)}
                                                           : std::vector<uint8_t>{0xCB, uint8_t(op)};
                for (int k = 0; k < 3; k++) bytes.push_back(uint8_t(rng()));
                gs_poke(s.pc, bytes);
                std::memcpy(peer_memory, flat_ram, 0x10000);
                gs_ports = GsPorts{};
                gs_ports.gs_status = uint8_t(rng() & 0x81);
                gs_ports.gs_command = uint8_t(rng());
                gs_ports.gs_input_data = uint8_t(rng());

                load_state(s);
                int peer_t = run_peer();
                gs_cpu.tstates = 0;
                gs_budget = 0;
                gs_step();
                int ours_t = gs_cpu.tstates;
                char where[64];
                std::snprintf(where, sizeof where, "%s %02X state %d:", table == BASE ? "base" : "CB", op, n);
                std::string diff = compare(dev);
                if (!(dev && dev->time_differs) && ours_t != peer_t)
                    diff += " T ours=" + std::to_string(ours_t) + " ref=" + std::to_string(peer_t);
                if (gs_budget != 420 * ours_t) diff += " budget " + std::to_string(gs_budget);
                ++compared;
                if (!diff.empty()) {
                    ADD_FAILURE() << where << diff;
                    failures++;
                    opcode_failures++;
                }
            }
        }
    }
    EXPECT_EQ(compared, (252 + 256) * STATES_PER_OPCODE) << "every state compared";
}

// The 16-bit arithmetic the ED set is built on, against ED 4A / ED 42.
TEST_F(Differential, AdcAndSbcHlMatchTheReference) {
    std::mt19937 rng(77);
    map_flat_gs_ram();
    for (int n = 0; n < 20 * STATES_PER_OPCODE; ++n) {
        State s{};
        s.af = rng() & 0xFFFF, s.bc = rng() & 0xFFFF, s.hl = rng() & 0xFFFF, s.sp = 0x8000;
        if (n % 7 == 0) s.bc = 0xFFFF - s.hl;  // results at 0 and 0xFFFF
        for (uint8_t second : {uint8_t(0x4A), uint8_t(0x42)}) {
            peer_memory[0x1000] = 0xED;
            peer_memory[0x1001] = second;
            s.pc = 0x1000;
            load_state(s);
            run_peer();
            if (second == 0x4A) gs_cpu.hl = gs_adc_hl(uint16_t(s.bc));
            else gs_sbc_hl(uint16_t(s.bc));
            ASSERT_EQ(gs_cpu.hl, z80ex_get_reg(peer, regHL)) << std::hex << int(second) << " " << s.hl << " " << s.bc;
            ASSERT_EQ(gs_f(), z80ex_get_reg(peer, regAF) & 0xFF)
                << std::hex << int(second) << " " << s.hl << " " << s.bc << " F " << s.af;
        }
    }
}

}  // namespace
