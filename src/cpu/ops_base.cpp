// Unprefixed instructions.
#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#include "cpu/core.h"
#include "frontend/settings.h"
#include "machine/devices.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "machine/main_loop.h"
#include "machine/main_loop_body.h"
#include "machine/ports.h"
#include "machine/rom_sets.h"
#include "machine/video.h"
#include "media/snapshots.h"
#include "media/tape.h"
#include "media/wd1793.h"
#include "monitor/monitor_state.h"
#include "sound/real_ay.h"

OpcodeHandler opcode_table[256];
uint32_t scorpion_rom_set;

namespace z80 {

// Loads, exchanges, arithmetic and logic.
template <class Counters>
inline void exec_nop(Counters& k) { finish<4, 1, 1>(k); }
template <int D, int S, class Counters>
void exec_ld_r_r(Counters& k) {
    r8<D>() = r8<S>();
    finish<4, 1, 1>(k);
}
template <int D, class A, class Counters>
void exec_ld_r_hl(Counters& k) {
    r8<D>() = uint8_t(A::template read<7>(k, cpu.hl));
    A::template finish<7, 1, 1, 7>(k);
}
template <int S, class A, class Counters>
void exec_ld_hl_r(Counters& k) {
    A::template write<7>(k, cpu.hl, r8<S>());
    A::template finish<7, 1, 1, 7>(k);
}
template <int D, class A, class Counters>
void exec_ld_r_n(Counters& k) {
    r8<D>() = uint8_t(A::template read<7>(k, k.pc + 1));
    A::template finish<7, 2, 1, 7>(k);
}
template <class A, class Counters>
void exec_ld_hl_n(Counters& k) {
    A::template write<10>(k, cpu.hl, operand_byte(k, 1));
    A::template finish<10, 2, 1, 10>(k);
}
template <int P, class A, class Counters>
void exec_ld_a_pair(Counters& k) {
    uint32_t address = r16<P>();
    reg_a() = uint8_t(A::template read<7>(k, address));
    memptr = (address + 1) & 0xFFFF;
    A::template finish<7, 1, 1, 7>(k);
}
template <int P, class A, class Counters>
void exec_ld_pair_a(Counters& k) {
    uint32_t address = r16<P>();
    A::template write<7>(k, address, reg_a());
    memptr = ((address + 1) & 0xFF) | (uint32_t(reg_a()) << 8);
    A::template finish<7, 1, 1, 7>(k);
}
template <class A, class Counters>
void exec_ld_a_nn(Counters& k) {
    uint32_t nn = A::template read_word<7, 3>(k, k.pc + 1);
    reg_a() = uint8_t(A::template read<3>(k, nn));
    memptr = (nn + 1) & 0xFFFF;
    A::template finish<13, 3, 1, 13>(k);
}
template <class A, class Counters>
void exec_ld_nn_a(Counters& k) {
    uint32_t nn = operand_word(k, 1);
    A::template write<13>(k, nn, reg_a());
    memptr = ((nn + 1) & 0xFF) | (uint32_t(reg_a()) << 8);
    A::template finish<13, 3, 1, 13>(k);
}
template <int P, class A, class Counters>
void exec_ld_rr_nn(Counters& k) {
    r16<P>() = A::template read_word<7, 3>(k, k.pc + 1);
    A::template finish<10, 3, 1, 10>(k);
}
template <class A, class Counters>
void exec_ld_hl_nn(Counters& k) {
    uint32_t nn = A::template read_word<7, 3>(k, k.pc + 1);
    cpu.hl = A::template read_word<3, 3>(k, nn);
    memptr = (nn + 1) & 0xFFFF;
    A::template finish<16, 3, 1, 16>(k);
}
template <class A, class Counters>
void exec_ld_nn_hl(Counters& k) {
    uint32_t nn = operand_word(k, 1);
    A::template write_word<13, 3>(k, nn, cpu.hl);
    memptr = (nn + 1) & 0xFFFF;
    A::template finish<16, 3, 1, 16>(k);
}
template <class Counters>
void exec_ld_sp_hl(Counters& k) {
    cpu.sp = cpu.hl;
    finish<6, 1, 1>(k);
}
template <class Counters>
void exec_ex_af(Counters& k) {
    cpu.af = (cpu.af >> 16) | (cpu.af << 16);
    finish<4, 1, 1>(k);
}
template <class Counters>
void exec_exx(Counters& k) {
    swap_slots(cpu.bc, cpu.bc_alt);
    swap_slots(cpu.de, cpu.de_alt);
    swap_slots(cpu.hl, cpu.hl_alt);
    finish<4, 1, 1>(k);
}
template <class Counters>
void exec_ex_de_hl(Counters& k) {
    swap_slots(cpu.de, cpu.hl);
    finish<4, 1, 1>(k);
}
template <int R, class Counters>
void exec_inc_r(Counters& k) {
    uint8_t v = r8<R>();
    reg_f() = uint8_t((reg_f() & FLAG_C) | inc_flags[v]);
    r8<R>() = uint8_t(v + 1);
    finish<4, 1, 1>(k);
}
template <int R, class Counters>
void exec_dec_r(Counters& k) {
    uint8_t v = r8<R>();
    reg_f() = uint8_t((reg_f() & FLAG_C) | dec_flags[v]);
    r8<R>() = uint8_t(v - 1);
    finish<4, 1, 1>(k);
}
// The flags come from the read side; the plain form changes the write
// side's byte from its own value (the same byte wherever both tables agree),
// the twin stores the read side's value + 1.
template <class A, class Counters>
void exec_inc_at_hl(Counters& k) {
    uint32_t v = load_byte(cpu.hl);
    reg_f() = uint8_t((reg_f() & FLAG_C) | inc_flags[v]);
    A::template update<11>(k, cpu.hl, v, [](uint32_t b) { return b + 1; });
    A::template finish<11, 1, 1, 11>(k);
}
template <class A, class Counters>
void exec_dec_at_hl(Counters& k) {
    uint32_t v = load_byte(cpu.hl);
    reg_f() = uint8_t((reg_f() & FLAG_C) | dec_flags[v]);
    A::template update<11>(k, cpu.hl, v, [](uint32_t b) { return b - 1; });
    A::template finish<11, 1, 1, 11>(k);
}
template <int P, class Counters>
void exec_inc_rr(Counters& k) {
    r16<P>() = (r16<P>() + 1) & 0xFFFF;
    finish<6, 1, 1>(k);
}
template <int P, class Counters>
void exec_dec_rr(Counters& k) {
    r16<P>() = (r16<P>() - 1) & 0xFFFF;
    finish<6, 1, 1>(k);
}
template <int OP, int S, class Counters>
void exec_alu_r(Counters& k) {
    alu<OP>(r8<S>());
    finish<4, 1, 1>(k);
}
template <int OP, class A, class Counters>
void exec_alu_hl(Counters& k) {
    alu<OP>(A::template read<7>(k, cpu.hl));
    A::template finish<7, 1, 1, 7>(k);
}
template <int OP, class A, class Counters>
void exec_alu_n(Counters& k) {
    alu<OP>(A::template read<7>(k, k.pc + 1));
    A::template finish<7, 2, 1, 7>(k);
}
template <int Q, class Counters>
void exec_add_hl_rr(Counters& k) {
    uint32_t hl = cpu.hl, v = r16<Q>();
    uint32_t sum = hl + v;
    memptr = (hl + 1) & 0xFFFF;
    reg_f() = uint8_t((reg_f() & 0xC4) | (((hl & 0x0FFF) + (v & 0x0FFF)) > 0x0FFF ? FLAG_H : 0) |
                      (sum >> 16) | ((sum >> 8) & 0x28));
    cpu.hl = sum & 0xFFFF;
    finish<11, 1, 1>(k);
}
// RLCA, RRCA, RLA, RRA: the result keyed by A and the carry; the flags of
// RLCA and RRCA keyed so too, those of RLA and RRA by A alone.
template <const std::array<uint8_t, 1024>& TABLE, bool FLAGS_BY_CARRY, class Counters>
void exec_rotate_a(Counters& k) {
    uint32_t a = reg_a(), key = a | ((reg_f() & FLAG_C) << 8);
    uint32_t flags = TABLE[FLAGS_BY_CARRY ? key : a];
    reg_a() = TABLE[512 + key];
    reg_f() = uint8_t((reg_f() & 0xC4) | flags);
    finish<4, 1, 1>(k);
}
template <class Counters>
void exec_daa(Counters& k) {
    set_af_word(daa_table[cpu.af & 0xFFFF]);
    finish<4, 1, 1>(k);
}
template <class Counters>
void exec_cpl(Counters& k) {
    uint8_t a = uint8_t(reg_a() ^ 0xFF);
    reg_a() = a;
    reg_f() = uint8_t((reg_f() & 0xC5) | FLAG_H | FLAG_N | (a & 0x28));
    finish<4, 1, 1>(k);
}
template <class Counters>
void exec_scf(Counters& k) {
    reg_f() = uint8_t((reg_f() & 0xC4) | FLAG_C | (reg_a() & 0x28));
    finish<4, 1, 1>(k);
}
template <class Counters>
void exec_ccf(Counters& k) {
    uint32_t f = reg_f();
    uint32_t nf = (f & 0xC4) | ((f & FLAG_C) ? FLAG_H : FLAG_C);
    reg_f() = uint8_t(nf | (reg_a() & 0x28));
    finish<4, 1, 1>(k);
}

// Control flow, stack, I/O and interrupts.
// The not-taken forms read no displacement.
template <class A, class Counters>
void exec_djnz(Counters& k) {
    uint8_t b = uint8_t(r8<RB>() - 1);
    r8<RB>() = b;
    if (b != 0) {
        A::template wait<8>(k);
        uint32_t target = displaced(k.pc + 2, A::load(k, k.pc + 1));
        memptr = target;
        k.pc = target;
        k.m1 += 1;
        A::template done<13, 8>(k);
    } else {
        A::template finish<8, 2, 1, 0>(k);
    }
}
template <class A, class Counters>
void exec_jr(Counters& k) {
    uint32_t target = displaced(k.pc + 2, A::template read<7>(k, k.pc + 1));
    memptr = target;
    k.pc = target;
    k.m1 += 1;
    A::template done<12, 7>(k);
}
template <int CC, class A, class Counters>
void exec_jr_cc(Counters& k) {
    if (condition<CC>()) {
        exec_jr<A>(k);
    } else {
        A::template finish<7, 2, 1, 0>(k);
    }
}
template <class A, class Counters>
void exec_jp(Counters& k) {
    uint32_t nn = A::template read_word<7, 3>(k, k.pc + 1);
    memptr = nn;
    k.pc = nn;
    k.m1 += 1;
    A::template done<10, 10>(k);
}
template <int CC, class A, class Counters>
void exec_jp_cc(Counters& k) {
    uint32_t nn = A::template read_word<7, 3>(k, k.pc + 1);
    memptr = nn;
    if (condition<CC>()) {
        k.pc = nn;
        k.m1 += 1;
        A::template done<10, 10>(k);
    } else {
        A::template finish<10, 3, 1, 10>(k);
    }
}
template <int P, class Counters>
void exec_jp_hl(Counters& k) {
    k.pc = r16<P>();
    if constexpr (P == PHL) {
        k.m1 += 1;
        add_time<4>(k);
    } else {
        k.m1 += 2;
        add_time<8>(k);
    }
}
// The return address is written before the target is read.
template <class A, class Counters>
inline void do_call(Counters& k) {
    cpu.sp = (cpu.sp - 2) & 0xFFFF;
    A::template push_word<14, 3>(k, cpu.sp, (k.pc + 3) & 0xFFFF);
    uint32_t nn = operand_word(k, 1);
    memptr = nn;
    k.pc = nn;
    k.m1 += 1;
    A::template done<17, 17>(k);
}
template <class A, class Counters>
inline void do_call_or_trap(Counters& k) {
    if (k.pc == 0x056C && read_page_table[0] == PAGE_ROM_48 * PAGE_SIZE && tape_playing == 0) {
        k.sync();
        bool loaded = trap_tape_load();
        uint32_t f_alt = (cpu.af >> 24) & 0xFF;
        f_alt = loaded ? (f_alt | 0x40) : (f_alt & 0xBE);
        cpu.af = (cpu.af & 0x00FFFFFFu) | (f_alt << 24);
        cpu.pc = 0x05E2;
        cpu.af = (cpu.af >> 16) | (cpu.af << 16);
        k.reload();
        return;
    }
    do_call<A>(k);
}
template <int CC, class A, class Counters>
void exec_call_cc(Counters& k) {
    if (condition<CC>()) {
        do_call<A>(k);
    } else {
        memptr = operand_word(k, 1);
        A::template finish<10, 3, 1, 0>(k);
    }
}
template <class A, class Counters>
void exec_ret(Counters& k) {
    k.pc = A::template read_word<7, 3>(k, cpu.sp);
    memptr = k.pc;
    cpu.sp = (cpu.sp + 2) & 0xFFFF;
    k.m1 += 1;
    A::template done<10, 10>(k);
}
template <int CC, class A, class Counters>
void exec_ret_cc(Counters& k) {
    if (condition<CC>()) {
        A::template wait<5>(k);
        k.pc = A::template read_word<3, 3>(k, cpu.sp);
        memptr = k.pc;
        cpu.sp = (cpu.sp + 2) & 0xFFFF;
        k.m1 += 1;
        A::template done<11, 11>(k);
    } else {
        A::template finish<5, 1, 1, 0>(k);
    }
}
template <uint32_t P, class A, class Counters>
void exec_rst(Counters& k) {
    cpu.sp = (cpu.sp - 2) & 0xFFFF;
    A::template push_word<8, 3>(k, cpu.sp, (k.pc + 1) & 0xFFFF);
    k.pc = P;
    memptr = P;
    k.m1 += 1;
    A::template done<11, 11>(k);
}
template <int P, class A, class Counters>
void exec_push(Counters& k) {
    cpu.sp = (cpu.sp - 2) & 0xFFFF;
    if constexpr (P == PAF) A::template push_word<8, 3>(k, cpu.sp, reg_f() | (uint32_t(reg_a()) << 8));
    else A::template push_word<8, 3>(k, cpu.sp, r16<P>());
    A::template finish<11, 1, 1, 11>(k);
}
template <int P, class A, class Counters>
void exec_pop(Counters& k) {
    uint32_t v = A::template read_word<7, 3>(k, cpu.sp);
    cpu.sp = (cpu.sp + 2) & 0xFFFF;
    if constexpr (P == PAF) set_af_word((v >> 8) | ((v & 0xFF) << 8));
    else r16<P>() = v;
    A::template finish<10, 1, 1, 10>(k);
}
// The twin writes H at SP + 1 after 14 T-states and L at SP after all 19.
template <class A, class Counters>
void exec_ex_sp_hl(Counters& k) {
    uint32_t v = load_word(cpu.sp);
    A::template push_word<14, 5>(k, cpu.sp, cpu.hl);
    cpu.hl = v;
    memptr = v;
    A::template finish<19, 1, 1, 19>(k);
}
template <class A, class Counters>
inline void do_out_n_a(Counters& k) {
    uint32_t n = read_byte(k.pc + 1);
    uint32_t a = reg_a();
    A::template out<11>(k, (a << 8) | n, a);
    memptr = (a << 8) | ((n + 1) & 0xFF);
    A::template finish<11, 2, 1, 11>(k);
}
// The twin reads the port at the start of its I/O cycle (start + 7).
template <class A, class Counters>
inline void do_in_a_n(Counters& k) {
    uint32_t n = A::template read<7>(k, k.pc + 1);
    uint32_t port = (uint32_t(reg_a()) << 8) | n;
    memptr = (port + 1) & 0xFFFF;
    constexpr uint32_t spent = A::exact ? 7 : 0;
    sync_within<spent>(k);
    reg_a() = read_port(uint16_t(port));
    reload_within<spent>(k);
    A::template finish<11, 2, 1, 7>(k);
}
template <class Counters>
void exec_di(Counters& k) {
    cpu.iff1 = cpu.iff2 = 0;
    finish<4, 1, 1>(k);
}
void exec_cb_prefix() { cb_opcode_table[load_byte(cpu.pc + 1)](); }
void exec_dd_prefix() { dd_opcode_table[load_byte(cpu.pc + 1)](); }
void exec_ed_prefix() { ed_opcode_table[load_byte(cpu.pc + 1)](); }
void exec_fd_prefix() { fd_opcode_table[load_byte(cpu.pc + 1)](); }

// What a slot runs: a family's handler over the counters, or a routine of
// its own (HALT, EI, the prefixes, three twins), which the tables hold as it
// is and a run calls with the counters written back.
template <class Counters>
struct BaseSlot {
    void (*body)(Counters&) = nullptr;
    OpcodeHandler routine = nullptr;
    // Not `routine != nullptr`: the sanitizers' builds cannot compare a
    // function's address in a constant expression.
    bool own_routine = false;
};

// The opcode as x (bits 7-6), y (5-3), z (2-0), p = y / 2, q = y AND 1.
template <uint32_t OP, class A, class Counters>
constexpr BaseSlot<Counters> base_slot() {
    using Slot = BaseSlot<Counters>;
    using Body = void (*)(Counters&);
    constexpr int x = OP >> 6, y = (OP >> 3) & 7, z = OP & 7, p = y >> 1, q = y & 1;
    if constexpr (x == 1) {
        // 0x40-0x7F LD r,r' / LD r,(HL) / LD (HL),r / HALT
        if constexpr (OP == 0x76) return Slot{nullptr, ::exec_halt, true};  // 76 HALT
        else if constexpr (y == z) return Slot{exec_nop};                    // 40 49 52 5B 64 6D 7F LD r,r
        else if constexpr (z == 6) return Slot{exec_ld_r_hl<y, A>};          // 46 4E .. 7E LD r,(HL)
        else if constexpr (y == 6) return Slot{exec_ld_hl_r<z, A>};          // 70-77 LD (HL),r
        else return Slot{exec_ld_r_r<y, z>};
    } else if constexpr (x == 2) {
        // 0x80-0xBF ADD ADC SUB SBC AND XOR OR CP with r or (HL)
        if constexpr (z == 6) return Slot{exec_alu_hl<y, A>};                // 86 8E .. BE op (HL)
        else return Slot{exec_alu_r<y, z>};
    } else if constexpr (x == 0) {
        if constexpr (z == 0) {
            if constexpr (y == 0) return Slot{exec_nop};                     // 00 NOP
            else if constexpr (y == 1) return Slot{exec_ex_af};              // 08 EX AF,AF'
            else if constexpr (y == 2) return Slot{exec_djnz<A>};            // 10 DJNZ e
            else if constexpr (y == 3) return Slot{exec_jr<A>};              // 18 JR e
            else return Slot{exec_jr_cc<y - 4, A>};                          // 20 28 30 38 JR cc,e
        } else if constexpr (z == 1) {
            if constexpr (q == 0) return Slot{exec_ld_rr_nn<p, A>};          // 01 11 21 31 LD rr,nn
            else return Slot{exec_add_hl_rr<p>};                             // 09 19 29 39 ADD HL,rr
        } else if constexpr (z == 2) {
            if constexpr (OP == 0x02) return Slot{exec_ld_pair_a<PBC, A>};   // 02 LD (BC),A
            else if constexpr (OP == 0x12) return Slot{exec_ld_pair_a<PDE, A>};  // 12 LD (DE),A
            else if constexpr (OP == 0x22) return Slot{exec_ld_nn_hl<A>};    // 22 LD (nn),HL
            else if constexpr (OP == 0x32) return Slot{exec_ld_nn_a<A>};     // 32 LD (nn),A
            else if constexpr (OP == 0x0A) return Slot{exec_ld_a_pair<PBC, A>};  // 0A LD A,(BC)
            else if constexpr (OP == 0x1A) return Slot{exec_ld_a_pair<PDE, A>};  // 1A LD A,(DE)
            else if constexpr (OP == 0x2A) return Slot{exec_ld_hl_nn<A>};    // 2A LD HL,(nn)
            else return Slot{exec_ld_a_nn<A>};                               // 3A LD A,(nn)
        } else if constexpr (z == 3) {
            if constexpr (q == 0) return Slot{exec_inc_rr<p>};               // 03 13 23 33 INC rr
            else return Slot{exec_dec_rr<p>};                                // 0B 1B 2B 3B DEC rr
        } else if constexpr (z == 4) {
            if constexpr (y == 6) return Slot{exec_inc_at_hl<A>};            // 34 INC (HL)
            else return Slot{exec_inc_r<y>};                                 // 04 0C .. 3C INC r
        } else if constexpr (z == 5) {
            if constexpr (y == 6) return Slot{exec_dec_at_hl<A>};            // 35 DEC (HL)
            else return Slot{exec_dec_r<y>};                                 // 05 0D .. 3D DEC r
        } else if constexpr (z == 6) {
            if constexpr (y == 6) return Slot{exec_ld_hl_n<A>};              // 36 LD (HL),n
            else return Slot{exec_ld_r_n<y, A>};                             // 06 0E .. 3E LD r,n
        } else {
            // 07 RLCA, 0F RRCA, 17 RLA, 1F RRA, 27 DAA, 2F CPL, 37 SCF, 3F CCF
            constexpr Body ops[8] = {exec_rotate_a<rlca_table, true>, exec_rotate_a<rrca_table, true>,
                                     exec_rotate_a<rla_table, false>, exec_rotate_a<rra_table, false>,
                                     exec_daa, exec_cpl, exec_scf, exec_ccf};
            return Slot{ops[y]};
        }
    } else {
        if constexpr (z == 0) return Slot{exec_ret_cc<y, A>};                // C0 C8 .. F8 RET cc
        else if constexpr (z == 1) {
            if constexpr (q == 0) return Slot{exec_pop<p == 3 ? PAF : p, A>};  // C1 D1 E1 F1 POP rr
            else if constexpr (p == 0) return Slot{exec_ret<A>};             // C9 RET
            else if constexpr (p == 1) return Slot{exec_exx};                // D9 EXX
            else if constexpr (p == 2) return Slot{exec_jp_hl<PHL>};         // E9 JP (HL)
            else return Slot{exec_ld_sp_hl};                                 // F9 LD SP,HL
        } else if constexpr (z == 2) return Slot{exec_jp_cc<y, A>};          // C2 CA .. FA JP cc,nn
        else if constexpr (z == 3) {
            if constexpr (y == 0) return Slot{exec_jp<A>};                   // C3 JP nn
            else if constexpr (y == 1) return Slot{nullptr, exec_cb_prefix, true};  // CB prefix
            else if constexpr (y == 2) {                                     // D3 OUT (n),A
                if constexpr (A::exact) return Slot{nullptr, ::exec_out_n_a_exact, true};
                else return Slot{do_out_n_a<A>};
            } else if constexpr (y == 3) {                                   // DB IN A,(n)
                if constexpr (A::exact) return Slot{nullptr, ::exec_in_a_n_exact, true};
                else return Slot{do_in_a_n<A>};
            } else if constexpr (y == 4) return Slot{exec_ex_sp_hl<A>};      // E3 EX (SP),HL
            else if constexpr (y == 5) return Slot{exec_ex_de_hl};           // EB EX DE,HL
            else if constexpr (y == 6) return Slot{exec_di};                 // F3 DI
            else return Slot{nullptr, ::exec_ei, true};                      // FB EI
        } else if constexpr (z == 4) return Slot{exec_call_cc<y, A>};        // C4 CC .. FC CALL cc,nn
        else if constexpr (z == 5) {
            if constexpr (q == 0) return Slot{exec_push<p == 3 ? PAF : p, A>};  // C5 D5 E5 F5 PUSH rr
            else if constexpr (p == 0) {                                     // CD CALL nn (the tape trap)
                if constexpr (A::exact) return Slot{nullptr, ::exec_call_exact, true};
                else return Slot{do_call_or_trap<A>};
            } else if constexpr (p == 1) return Slot{nullptr, exec_dd_prefix, true};  // DD prefix
            else if constexpr (p == 2) return Slot{nullptr, exec_ed_prefix, true};    // ED prefix
            else return Slot{nullptr, exec_fd_prefix, true};                          // FD prefix
        } else if constexpr (z == 6) return Slot{exec_alu_n<y, A>};          // C6 CE .. FE op n
        else return Slot{exec_rst<OP & 0x38, A>};                            // C7 CF .. FF RST p
    }
}

// A table entry of a family's handler: the handler on the registers themselves.
template <uint32_t OP, class A>
void table_entry() {
    TableCounters k;
    constexpr auto slot = base_slot<OP, A, TableCounters>();
    slot.body(k);
}
template <uint32_t OP, class A>
constexpr OpcodeHandler base_handler() {
    constexpr auto slot = base_slot<OP, A, TableCounters>();
    if constexpr (slot.own_routine) return slot.routine;
    else return table_entry<OP, A>;
}

template <class A, std::size_t... I>
constexpr std::array<OpcodeHandler, 256> make_base_table(std::index_sequence<I...>) {
    return {base_handler<I, A>()...};
}
constexpr std::array<OpcodeHandler, 256> base_handlers =
    make_base_table<PlainTiming>(std::make_index_sequence<256>());

void fill_base_table() {
    for (int i = 0; i < 256; i++) opcode_table[i] = base_handlers[i];
}

// DD or FD in a run whose tables hold the DD CB set of timing A as built
// (indexed_cb_tables): BIT, RES and SET on (IX+d) run in place, the other
// DD CB forms through their entries, anything else after the prefix through
// the prefix's table (DD DD and FD FD set int_inhibit there, the twins a
// model patched in run as patched), each with the counters written back.
template <int P, class A, class Counters>
inline void run_index_prefix(Counters& k) {
    uint32_t op = operand_byte(k, 1);
    if (op != 0xCB) {
        k.sync();
        (P == PIX ? dd_opcode_table : fd_opcode_table)[op]();
        k.reload();
        return;
    }
    uint32_t ea = index_cb_address<P>(k);
    uint32_t cb = operand_byte(k, 3), n = (cb >> 3) & 7;
    if ((cb & 0xC0) == 0x40) {
        indexed_bit(k, n, ea);  // 40-7F BIT n,(IX+d)
    } else if (cb >= 0x80 && (cb & 7) == 6) {
        uint32_t bit = 1u << n;  // 86 .. BE RES n,(IX+d), C6 .. FE SET n,(IX+d)
        indexed_res_set<RM, A>(k, ea, cb < 0xC0 ? ~bit : ~0u, cb < 0xC0 ? 0 : bit);
    } else {
        k.sync();
        ddcb_opcode_table[cb](ea);
        k.reload();
    }
    k.pc = (k.pc + 4) & 0xFFFF;
}

// One slot of the plain table (or the twins') in a run. The three twins the
// table holds as routines of their own are these bodies over the table's
// counters; DD and FD are run_index_prefix with A the DD CB set's timing.
template <uint32_t OP, class Counters, class A = PlainTiming>
inline void run_slot(Counters& k) {
    constexpr auto slot = base_slot<OP, A, Counters>();
    if constexpr (OP == 0xDD || OP == 0xFD) {
        run_index_prefix<OP == 0xDD ? PIX : PIY, A>(k);
    } else if constexpr (A::exact && OP == 0xCD) {
        do_call_or_trap<A>(k);
    } else if constexpr (A::exact && OP == 0xD3) {
        do_out_n_a<A>(k);
    } else if constexpr (A::exact && OP == 0xDB) {
        do_in_a_n<A>(k);
    } else if constexpr (slot.own_routine) {
        k.sync();
        slot.routine();
        k.reload();
    } else {
        slot.body(k);
    }
}

}  // namespace z80

using namespace z80;

const std::array<OpcodeHandler, 256> base_exact_handlers =
    make_base_table<ExactTiming>(std::make_index_sequence<256>());

// The slots as labels, one per opcode: each body ends with a dispatch of its
// own (threaded code), so that the host predicts each jump from the
// instruction before it. FG_RUN_EACH(X) is X(0x00) to X(0xFF).
#define FG_RUN_ROW(X, h)                                                                            \
    X(0x##h##0) X(0x##h##1) X(0x##h##2) X(0x##h##3) X(0x##h##4) X(0x##h##5) X(0x##h##6) X(0x##h##7) \
    X(0x##h##8) X(0x##h##9) X(0x##h##A) X(0x##h##B) X(0x##h##C) X(0x##h##D) X(0x##h##E) X(0x##h##F)
#define FG_RUN_EACH(X)                                                                                    \
    FG_RUN_ROW(X, 0) FG_RUN_ROW(X, 1) FG_RUN_ROW(X, 2) FG_RUN_ROW(X, 3) FG_RUN_ROW(X, 4) FG_RUN_ROW(X, 5) \
    FG_RUN_ROW(X, 6) FG_RUN_ROW(X, 7) FG_RUN_ROW(X, 8) FG_RUN_ROW(X, 9) FG_RUN_ROW(X, A) FG_RUN_ROW(X, B) \
    FG_RUN_ROW(X, C) FG_RUN_ROW(X, D) FG_RUN_ROW(X, E) FG_RUN_ROW(X, F)
#define FG_RUN_LABEL(op) &&slot_##op,
#define FG_RUN_NEXT()                                                      \
    do {                                                                   \
        if (k.t >= limit) goto done;                                       \
        uint32_t pc = k.pc;                                                \
        goto* slots[memory[read_page_table[pc >> 11] + (pc & 0x7FF)]];     \
    } while (0)
#define FG_RUN_SLOT(op)    \
    slot_##op:             \
    run_slot<op>(k);       \
    FG_RUN_NEXT();

// Everything the bodies call that is visible here is inlined, so that the
// counters never leave host registers between two instructions.
[[gnu::flatten]] void run_instructions(int32_t limit) {
    if (!std::equal(std::begin(opcode_table), std::end(opcode_table), base_handlers.begin()) ||
        indexed_cb_tables() != IndexedCbTables::PLAIN) {
        while (cpu.tstates < limit) execute_instruction();
        return;
    }
    static const void* const slots[256] = {FG_RUN_EACH(FG_RUN_LABEL)};
    RunCounters k;
    FG_RUN_NEXT();
    FG_RUN_EACH(FG_RUN_SLOT)
done:
    k.sync();
}
#undef FG_RUN_NEXT
#undef FG_RUN_SLOT

uint32_t dispatch_tables_version = 1;

namespace z80 {

// The counters of a run loop's stretch: the limit is taken up again with
// the counters, since what an instruction calls outside its body may have
// moved it (recheck_at_next_boundary) or, in the wrapping loops, set
// int_inhibit, which ends the stretch after that instruction; so is the
// range where the hook may act.
template <LoopModel M>
struct StretchCounters : RunCounters {
    uint32_t limit = run_ahead_limit;
    HookRange hook = hook_by_range<M> ? hook_range<M>() : HookRange{};
    void reload() {
        RunCounters::reload();
        limit = wraps_in_loop(M) && int_inhibit ? 0 : run_ahead_limit;
        if constexpr (hook_by_range<M>) hook = hook_range<M>();
    }
    bool hook_may_act() const {
        if constexpr (hook_by_range<M>) return hook.holds(pc);
        else return ::hook_may_act<M>(pc, t);
    }
};

}  // namespace z80

// As run_instructions, with the model's rules: the twins start-up patched
// in run in place as well (with no delay in the table, the Sinclair fetch
// and their accesses wait for nothing), a slot patched otherwise runs its
// table entry with the counters written back, and the stretch ends where
// run_stretch says, or runs the boundary at its limit.
#define FG_STRETCH_DISPATCH()                                          \
    do {                                                               \
        uint32_t pc = k.pc;                                            \
        op = memory[read_page_table[pc >> 11] + (pc & 0x7FF)];         \
        goto* slots[op];                                               \
    } while (0)
#define FG_STRETCH_NEXT()                                                           \
    do {                                                                            \
        if (uint32_t(k.t) >= k.limit) goto at_limit;                                \
        if (k.hook_may_act()) goto done;                                            \
        FG_STRETCH_DISPATCH();                                                      \
    } while (0)
#define FG_EXACT_LABEL(code) &&exact_##code,
#define FG_STRETCH_SLOT(code)                \
    slot_##code:                             \
    run_slot<code>(k);                       \
    if (code == 0x76) goto done;             \
    FG_STRETCH_NEXT();                       \
    exact_##code:                            \
    run_slot<code, StretchCounters<M>, ExactTiming>(k); \
    if (code == 0x76) goto done;             \
    FG_STRETCH_NEXT();

template <LoopModel M>
[[gnu::flatten]] StretchEnd run_stretch(uint32_t (*boundary)()) {
    static const void* const plain[256] = {FG_RUN_EACH(FG_RUN_LABEL)};
    static const void* const exact[256] = {FG_RUN_EACH(FG_EXACT_LABEL)};
    static const void* slots[256];
    static uint32_t slots_version;
    if (slots_version != dispatch_tables_version) {
        for (int i = 0; i < 256; i++) {
            OpcodeHandler h = opcode_table[i];
            slots[i] = h == base_handlers[i] ? plain[i] : h == base_exact_handlers[i] ? exact[i] : &&patched;
        }
        // DD and FD: the label of the DD CB set in force.
        IndexedCbTables indexed = indexed_cb_tables();
        for (int i : {0xDD, 0xFD}) {
            if (slots[i] == &&patched) continue;
            slots[i] = indexed == IndexedCbTables::PLAIN ? plain[i]
                       : indexed == IndexedCbTables::EXACT ? exact[i]
                                                          : &&patched;
        }
        slots_version = dispatch_tables_version;
    }
    StretchCounters<M> k;
    uint32_t op;
    FG_STRETCH_DISPATCH();
patched:
    k.sync();
    opcode_table[op]();
    k.reload();
    if (op == 0x76) goto done;
    FG_STRETCH_NEXT();
    FG_RUN_EACH(FG_STRETCH_SLOT)
at_limit:
    // Where the loop would run the boundary next (no HALT, a hook with
    // nothing to do) and only a line event is due, it runs here. Only
    // start-up changes the tables, so the slots stay right after it.
    if (k.hook_may_act() || k.t >= int32_t(frame_length) || uint32_t(k.t) < next_line_event) goto done;
    k.sync();
    if (uint32_t(cpu.tstates) >= boundary()) return StretchEnd::BOUNDARY;
    k.reload();
    FG_STRETCH_DISPATCH();
done:
    k.sync();
    return op == 0x76 ? StretchEnd::HALT : StretchEnd::HOOK;
}
#undef FG_RUN_ROW
#undef FG_RUN_EACH
#undef FG_RUN_LABEL
#undef FG_STRETCH_DISPATCH
#undef FG_STRETCH_NEXT
#undef FG_STRETCH_SLOT
#undef FG_EXACT_LABEL

template StretchEnd run_stretch<LoopModel::SINCLAIR>(uint32_t (*)());
template StretchEnd run_stretch<LoopModel::SINCLAIR_BETA>(uint32_t (*)());
template StretchEnd run_stretch<LoopModel::PENTAGON>(uint32_t (*)());
template StretchEnd run_stretch<LoopModel::SCORPION>(uint32_t (*)());
template StretchEnd run_stretch<LoopModel::PROFI>(uint32_t (*)());


void exec_call_exact() {
    TableCounters k;
    do_call_or_trap<ExactTiming>(k);
}
void exec_out_n_a_exact() {
    TableCounters k;
    do_out_n_a<ExactTiming>(k);
}
void exec_in_a_n_exact() {
    TableCounters k;
    do_in_a_n<ExactTiming>(k);
}

void exec_ei() {
    cpu.iff1 = cpu.iff2 = 1;
    int_inhibit = 1;
    finish<4, 1, 1>();
}
void exec_out_n_a_alt() {
    TableCounters k;
    do_out_n_a<PlainTiming>(k);
}

void exec_halt() {
    if (trdos_boot_pending && !sna_boot_path.empty() && selected_drive_present() &&
        (machine_model != MODEL_SINCLAIR || beta128_enabled)) {
        reset_wd1793();
        trdos_boot_pending = 0;
        if (real_ay_enabled) reset_real_ay();
        load_sna(sna_boot_path);
        recheck_at_next_boundary();  // a new frame, maybe in its interrupt window
    }
    uint32_t ratio = uint32_t(gs_units_per_tstate());
    if (perfect_video) {
        cpu.tstates += 4;
        charge_gs_budget(int32_t(4 * ratio));
        m1_count += 1;
        return;
    }
    // Without exact timing the idle rest of the frame is skipped at once.
    for (uint32_t line = line_index; line < 480; line++) {
        line_index = line;
        if (!monitor_request) line_renderer();
    }
    int32_t end = int32_t(frame_length) + 2;
    m1_count += uint32_t((int32_t(frame_length) + 30 - cpu.tstates) / 4);
    charge_gs_budget(int32_t(ratio * uint32_t(end - cpu.tstates)));
    cpu.tstates = end;
}

void exec_ld_l_hl_scorpion() {
    if (cpu.pc == 0xE4B4) select_scorpion_rom_set();
    r8<RL>() = uint8_t(load_byte(cpu.hl));
    finish<7, 1, 1>();
}

void select_scorpion_rom_set() {
    static constexpr uint32_t SET_PAGES[4] = {0, 63, 68, 73};
    bool rom_paged = false;
    for (uint32_t s : SET_PAGES)
        if (read_page_table[0] == (PAGE_ROM_EXTRA + s) * PAGE_SIZE) rom_paged = true;
    if (!rom_paged) return;
    uint32_t n = (r8<RL>() - 0x10) & 0xFF;
    if (scorpion_rom_kb == 128) n &= 1;
    // Only sets 0-3 have pages; any other value leaves the ROM as it is.
    if (n > 3) return;
    scorpion_rom_set = n == 0 ? 0 : (n - 1) * 5 + 63;
    map_read_bank(0, uint8_t(PAGE_ROM_EXTRA + scorpion_rom_set));
}
