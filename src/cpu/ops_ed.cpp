// ED-prefixed instructions.
#include <array>
#include <utility>

#include "cpu/core.h"
#include "machine/machine_state.h"
#include "machine/ports.h"
#include "media/z80_snapshot.h"

// Runs the instructions behind an ED prefix and builds the tables that dispatch them on the second
// opcode byte. At compile time ed_handler splits an opcode into bit fields and picks its function,
// and make_ed_table repeats that for 256 values under PlainTiming or ExactTiming. fill_ed_table
// copies the plain set into ed_opcode_table, which holds null pointers until then, so it has to
// run before the first dispatch. Handlers share cpu, memptr and m1_count and start with pc still
// on the ED byte, so those that bypass finish must settle pc, M1 count and time themselves.
OpcodeHandler ed_opcode_table[256];

namespace z80 {

// Returns the sum for the caller to store, while the flags go straight to F. With HL = 0x7FFF, v =
// 1 and carry clear, r is 0x8000: S, H and P/V are set, C and N are not.
uint32_t adc_hl(uint32_t v) {
    uint32_t hl = cpu.hl, c = reg_f() & FLAG_C;
    uint32_t sum = hl + v + c;
    uint32_t r = sum & 0xFFFF;
    uint32_t f = ((r >> 8) & 0xA8) | (r == 0 ? FLAG_Z : 0) | (sum > 0xFFFF ? FLAG_C : 0);
    if ((hl & 0x0FFF) + (v & 0x0FFF) + c > 0x0FFF) f |= FLAG_H;
    if ((~(hl ^ v) & (hl ^ r) & 0x8000) != 0) f |= FLAG_PV;
    reg_f() = uint8_t(f);
    return r;
}
void sbc_hl(uint32_t v) {
    uint32_t hl = cpu.hl, c = reg_f() & FLAG_C;
    uint32_t r = (hl - v - c) & 0xFFFF;
    // v + c is compared in 32 bits, so the borrow survives v = 0xFFFF with carry set: HL = 0 then
    // gives r = 0 with both Z and C set.
    uint32_t f = ((r >> 8) & 0xA8) | (r == 0 ? FLAG_Z : 0) | FLAG_N | (hl < v + c ? FLAG_C : 0);
    if ((hl & 0x0FFF) < (v & 0x0FFF) + c) f |= FLAG_H;
    if (((hl ^ v) & (hl ^ r) & 0x8000) != 0) f |= FLAG_PV;
    reg_f() = uint8_t(f);
    cpu.hl = r;
}

template <int R>
void exec_in_r_c() {
    uint32_t bc = cpu.bc;
    uint8_t v = read_port(uint16_t(bc));
    memptr = (bc + 1) & 0xFFFF;
    if constexpr (R != RM) r8<R>() = v;
    reg_f() = uint8_t((reg_f() & FLAG_C) | sz53p_flags[v]);
    finish<12, 2, 2>();
}
// R = RM is the undocumented OUT (C),0; the CMOS Z84 sends 0xFF there.
template <int R, class A, uint8_t UNDOCUMENTED = 0>
void exec_out_c_r() {
    uint32_t bc = cpu.bc;
    A::template out<12>(bc, R == RM ? UNDOCUMENTED : r8<R == RM ? RA : R>());
    memptr = (bc + 1) & 0xFFFF;
    A::template finish<12, 2, 2, 12>();
}
template <int P>
void exec_sbc_hl_rr() {
    // Taken from HL before sbc_hl overwrites it.
    memptr = (cpu.hl + 1) & 0xFFFF;
    sbc_hl(r16<P>());
    finish<15, 2, 2>();
}
template <int P>
void exec_adc_hl_rr() {
    memptr = (cpu.hl + 1) & 0xFFFF;
    cpu.hl = adc_hl(r16<P>());
    finish<15, 2, 2>();
}
void exec_neg() {
    set_af_word(neg_table[reg_a()]);
    finish<8, 2, 2>();
}
// One twin serves RETN and RETI alike.
template <class A, void (*POP)()>
inline void do_retn() {
    if constexpr (A::exact) {
        cpu.pc = A::template read_word<11, 3>(cpu.sp);
        cpu.sp = (cpu.sp + 2) & 0xFFFF;
    } else {
        POP();
    }
    cpu.iff1 = cpu.iff2;
    memptr = cpu.pc;
    // pc already holds the return address, so finish, which would step it on, is replaced by a
    // count and a time charge.
    m1_count += 2;
    A::template done<14, 14>();
}
void exec_retn() { do_retn<PlainTiming, pop_pc>(); }
void exec_reti() { do_retn<PlainTiming, pop_pc_reti>(); }
template <uint8_t MODE>
void exec_im() {
    cpu.im = MODE;
    finish<8, 2, 2>();
}
void exec_ld_i_a() {
    cpu.i = reg_a();
    finish<9, 2, 2>();
}
void exec_ld_r_a() {
    cpu.r = reg_a();
    // Cycles counted before the load must not be folded in later: with 5 pending and A = 0x10, R
    // would read 0x15.
    m1_count = 0;
    cpu.pc = (cpu.pc + 2) & 0xFFFF;
    add_time<9>();
}
// P/V reads iff2 except inside the interrupt window's edges.
inline void set_transfer_flags() {
    uint32_t a = reg_a();
    uint32_t t = uint32_t(cpu.tstates);
    // Both callers run finish first, so t is the time at the instruction's end. With iff2 set, t =
    // 31 still gives P/V = 0 and t = 32 gives 1.
    bool pv = cpu.iff2 && t >= uint32_t(INT_PULSE_TSTATES) && t < frame_length;
    reg_f() = uint8_t((reg_f() & FLAG_C) | sz53_flags[a] | (pv ? FLAG_PV : 0));
}
inline void do_ld_a_i() {
    finish<9, 2, 2>();
    reg_a() = uint8_t(cpu.i);
    set_transfer_flags();
}
inline void do_ld_a_r() {
    finish<9, 2, 2>();
    // finish has just counted this instruction's two M1 cycles, so A sees them: R = 0x7F with
    // nothing else pending reads as 0x01.
    update_r_register();
    reg_a() = uint8_t(cpu.r);
    set_transfer_flags();
}
void exec_ld_a_i() { do_ld_a_i(); }
void exec_ld_a_r() { do_ld_a_r(); }
template <class A>
void exec_rrd() {
    // m and the old A are both captured before the nibbles rotate: A = 0x12 and (HL) = 0x34 leave
    // 0x23 in memory and 0x14 in A.
    uint32_t hl = cpu.hl, m = load_byte(hl), a = reg_a();
    A::template write<18>(hl, ((a & 0x0F) << 4) | (m >> 4));
    a = (a & 0xF0) | (m & 0x0F);
    reg_a() = uint8_t(a);
    reg_f() = uint8_t((reg_f() & FLAG_C) | sz53p_flags[a]);
    memptr = (hl + 1) & 0xFFFF;
    A::template finish<18, 2, 2, 18>();
}
template <class A>
void exec_rld() {
    // The mirror of exec_rrd: the same two bytes leave 0x42 in memory and 0x13 in A.
    uint32_t hl = cpu.hl, m = load_byte(hl), a = reg_a();
    A::template write<18>(hl, ((m & 0x0F) << 4) | (a & 0x0F));
    a = (a & 0xF0) | (m >> 4);
    reg_a() = uint8_t(a);
    reg_f() = uint8_t((reg_f() & FLAG_C) | sz53p_flags[a]);
    memptr = (hl + 1) & 0xFFFF;
    A::template finish<18, 2, 2, 18>();
}

// Block instructions: DIR is +1 or -1; a repeating step leaves pc on ED.
// The twins write DE after 14 T-states.
template <int DIR, class A>
inline uint32_t block_move() {
    uint32_t v = read_byte(cpu.hl);
    A::template write<14>(cpu.de, v);
    cpu.hl = (cpu.hl + uint32_t(DIR)) & 0xFFFF;
    cpu.de = (cpu.de + uint32_t(DIR)) & 0xFFFF;
    cpu.bc = (cpu.bc - 1) & 0xFFFF;
    // Bits 3 and 5 of F come from bits 3 and 1 of the copied byte plus A: 0x09 + 0x01 = 0x0A
    // returns 0x28.
    uint32_t n = (v + reg_a()) & 0xFF;
    return (n & FLAG_3) | ((n & 0x02) << 4);
}
template <int DIR, class A>
void exec_ldi() {
    uint32_t f53 = block_move<DIR, A>();
    // 0xC1 keeps S, Z and C, which leaves H and N at 0.
    reg_f() = uint8_t((reg_f() & 0xC1) | f53 | (cpu.bc != 0 ? FLAG_PV : 0));
    A::template finish<16, 2, 2, 14>();
}
template <int DIR, class A>
void exec_ldir() {
    // Tested before block_move lowers BC: 1 means this is the last step. BC = 0 wraps to 0xFFFF
    // and so moves 65536 bytes.
    if (cpu.bc != 1) memptr = (cpu.pc + 1) & 0xFFFF;
    uint32_t f53 = block_move<DIR, A>();
    // P/V stays 0 on a repeating step too.
    reg_f() = uint8_t((reg_f() & 0xC1) | f53);
    m1_count += 2;
    // Charged as a repeating step of 21 T-states; the last one takes 16 and gets the cost of 5
    // back.
    charge_gs_budget(gs_cost_table[21]);
    if (cpu.bc == 0) {
        credit_gs_budget(gs_cost_table[5]);
        A::template add_rest<16, 14>();
        cpu.pc = (cpu.pc + 2) & 0xFFFF;
    } else {
        A::template add_rest<21, 14>();
    }
}
template <int DIR>
inline uint32_t block_compare(uint32_t v) {
    uint32_t a = reg_a();
    uint32_t r = (a - v) & 0xFF;
    uint32_t h = (a & 0x0F) < (v & 0x0F) ? FLAG_H : 0;
    // A half borrow lowers the value behind bits 3 and 5 by one: A = 0x10 and v = 0x01 give r =
    // 0x0F but n = 0x0E.
    uint32_t n = (r - (h >> 4)) & 0xFF;
    cpu.hl = (cpu.hl + uint32_t(DIR)) & 0xFFFF;
    cpu.bc = (cpu.bc - 1) & 0xFFFF;
    return (reg_f() & FLAG_C) | FLAG_N | (r & FLAG_S) | (r == 0 ? FLAG_Z : 0) | h | (n & FLAG_3) |
           ((n & 0x02) << 4);
}
template <int DIR>
void exec_cpi() {
    uint32_t v = read_byte(cpu.hl);
    memptr = (memptr + uint32_t(DIR)) & 0xFFFF;
    uint32_t f = block_compare<DIR>(v);
    reg_f() = uint8_t(f | (cpu.bc != 0 ? FLAG_PV : 0));
    finish<16, 2, 2>();
}
template <int DIR>
void exec_cpir() {
    uint32_t v = read_byte(cpu.hl);
    // Foresees the end of the search, a match or the last byte, while BC is unchanged;
    // block_compare is about to lower it.
    if (v == reg_a() || cpu.bc == 1) memptr = (memptr + uint32_t(DIR)) & 0xFFFF;
    else memptr = (cpu.pc + 1) & 0xFFFF;
    uint32_t f = block_compare<DIR>(v);
    if (cpu.bc == 0) {
        reg_f() = uint8_t(f);
        finish<16, 2, 2>();
    } else {
        reg_f() = uint8_t(f | FLAG_PV);
        // A match with bytes left stops here with Z and P/V both set; otherwise pc stays put and
        // the next byte is compared.
        if (f & FLAG_Z) {
            finish<16, 2, 2>();
        } else {
            m1_count += 2;
            add_time<21>();
        }
    }
}
template <int DIR>
inline void set_block_io_flags(uint32_t v) {
    uint32_t b = r8<RB>(), c = r8<RC>();
    uint32_t hc = c + v + 1 > 0xFF ? (FLAG_H | FLAG_C) : 0;
    const auto& term = DIR > 0 ? io_pv_inc_table : io_pv_dec_table;
    // The low two bits of C and v pick one of 16 entries: C = 0xFE and v = 0x05 give 2 * 4 + 1 =
    // 9. The final & 1 leaves bit 2 of C and of v in the XOR.
    uint32_t pv = (term[(c & 3) * 4 + (v & 3)] ^ io_pv_b_table[b] ^ (c >> 2) ^ (v >> 2)) & 1;
    reg_f() = uint8_t(s53_flags[b] | (b == 0 ? FLAG_Z : 0) | ((v & 0x80) ? FLAG_N : 0) | hc |
                      (pv ? FLAG_PV : 0));
}
template <int DIR, bool REPEAT>
void exec_ini() {
    // The port address uses B before the count drops: B = 0x10 and C = 0xFE read port 0x10FE.
    uint32_t bc = cpu.bc;
    memptr = (bc + uint32_t(DIR)) & 0xFFFF;
    uint32_t v = read_port(uint16_t(bc));
    write_byte(cpu.hl, uint8_t(v));
    cpu.hl = (cpu.hl + uint32_t(DIR)) & 0xFFFF;
    r8<RB>() = uint8_t(r8<RB>() - 1);
    set_block_io_flags<DIR>(v);
    // B = 0 on entry has wrapped to 255 here, so the repeating form makes 256 transfers.
    if (REPEAT && r8<RB>() != 0) {
        m1_count += 2;
        add_time<21>();
    } else {
        finish<16, 2, 2>();
    }
}
template <int DIR, bool REPEAT, class A>
void exec_outi() {
    uint32_t v = read_byte(cpu.hl);
    r8<RB>() = uint8_t(r8<RB>() - 1);
    // Read after B is lowered, unlike exec_ini: B = 0x10 and C = 0xFE write to port 0x0FFE.
    uint32_t bc = cpu.bc;
    memptr = (bc + uint32_t(DIR)) & 0xFFFF;
    A::template out<16>(bc, v);
    cpu.hl = (cpu.hl + uint32_t(DIR)) & 0xFFFF;
    set_block_io_flags<DIR>(v);
    if (REPEAT && r8<RB>() != 0) {
        m1_count += 2;
        A::template done<21, 16>();
    } else {
        A::template finish<16, 2, 2, 16>();
    }
}

template <uint32_t OP, class A>
constexpr OpcodeHandler ed_handler() {
    constexpr int x = OP >> 6, y = (OP >> 3) & 7, z = OP & 7, p = y >> 1, q = y & 1;
    if constexpr (x == 1) {
        // 0x40-0x7F
        if constexpr (z == 0) return exec_in_r_c<y>;  // 40 48 .. 78 IN r,(C) (70 IN F,(C))
        else if constexpr (z == 1) {                   // 41 49 .. 79 OUT (C),r (71 OUT (C),0)
            if constexpr (A::exact) return exec_out_c_r<y, A>;
            else if constexpr (y == 6) return ::exec_out_c_0;
            else return exec_out_c_r<y, A>;
        } else if constexpr (z == 2) {
            if constexpr (q == 0) return exec_sbc_hl_rr<p>;  // 42 52 62 72 SBC HL,rr
            else return exec_adc_hl_rr<p>;                   // 4A 5A 6A 7A ADC HL,rr
        } else if constexpr (z == 3) {
            if constexpr (q == 0) return exec_ld_nn_rr<p, A>;  // 43 53 63 73 LD (nn),rr
            else return exec_ld_rr_at_nn<p, A>;                // 4B 5B 6B 7B LD rr,(nn)
        } else if constexpr (z == 4) return exec_neg;        // 44 4C .. 7C NEG
        else if constexpr (z == 5) {                           // 45 55 .. 7D RETN, 4D RETI
            if constexpr (A::exact) return ::exec_retn_exact;
            else if constexpr (y == 1) return exec_reti;
            else return exec_retn;
        } else if constexpr (z == 6) {                         // 46 4E .. 7E IM 0 0 1 2 0 0 1 2
            constexpr uint8_t modes[8] = {0, 0, 1, 2, 0, 0, 1, 2};
            return exec_im<modes[y]>;
        } else {
            // 47 LD I,A, 4F LD R,A, 57 LD A,I, 5F LD A,R, 67 RRD, 6F RLD, 77 7F no-ops
            constexpr OpcodeHandler ops[8] = {exec_ld_i_a, exec_ld_r_a, exec_ld_a_i, exec_ld_a_r,
                                              exec_rrd<A>, exec_rld<A>, ::exec_ed_nop, ::exec_ed_nop};
            return ops[y];
        }
    } else if constexpr (x == 2 && y >= 4 && z <= 3) {
        // A0-A3 LDI CPI INI OUTI, A8-AB LDD CPD IND OUTD,
        // B0-B3 LDIR CPIR INIR OTIR, B8-BB LDDR CPDR INDR OTDR
        constexpr int dir = (y & 1) ? -1 : 1;
        // 0xB9 has y = 7 and z = 1: odd y gives dir = -1 and y >= 6 repeats, so it becomes
        // exec_cpir with -1.
        constexpr bool repeat = y >= 6;
        if constexpr (z == 0) {
            if constexpr (repeat) return exec_ldir<dir, A>;
            else return exec_ldi<dir, A>;
        } else if constexpr (z == 1) {
            if constexpr (repeat) return exec_cpir<dir>;
            else return exec_cpi<dir>;
        } else if constexpr (z == 2) return exec_ini<dir, repeat>;
        else return exec_outi<dir, repeat, A>;
    } else if constexpr (OP == 0xFB) {
        return ::trap_slt_level;  // FB: the SLT level loader's trap
    } else {
        // 00-3F, 80-9F, the rest of A0-BF, C0-FF: two-byte no-ops (start-up may
        // put the PSG recording traps at F9 and FA)
        return ::exec_ed_nop;
    }
}

template <class A, std::size_t... I>
constexpr std::array<OpcodeHandler, 256> make_ed_table(std::index_sequence<I...>) {
    return {ed_handler<I, A>()...};
}
constexpr auto ed_handlers = make_ed_table<PlainTiming>(std::make_index_sequence<256>());

void fill_ed_table() {
    // Running it again puts back entries replaced since.
    for (int i = 0; i < 256; i++) ed_opcode_table[i] = ed_handlers[i];
}

}  // namespace z80

using namespace z80;

const std::array<OpcodeHandler, 256> ed_exact_handlers =
    make_ed_table<ExactTiming>(std::make_index_sequence<256>());
void exec_retn_exact() { do_retn<ExactTiming, pop_pc>(); }

void exec_ed_nop() { finish<8, 2, 2>(); }
void exec_out_c_0() { exec_out_c_r<RM, PlainTiming>(); }
void exec_out_c_ff() { exec_out_c_r<RM, PlainTiming, 0xFF>(); }
void exec_out_c_ff_exact() { exec_out_c_r<RM, ExactTiming, 0xFF>(); }
// Shares its body with exec_ld_a_i, so a change to do_ld_a_i reaches both.
void exec_ld_a_i_alt() { do_ld_a_i(); }
void exec_ld_a_r_pentagon() { do_ld_a_r(); }
