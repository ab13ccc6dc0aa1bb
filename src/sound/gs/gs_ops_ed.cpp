// The card's ED set: I/O through C, 16-bit arithmetic and loads, NEG, the
// returns, interrupt modes, I and R, RRD/RLD and the block instructions.
// Every other second byte is an 8-T-state no-op: the card has no traps.
// A repeating block instruction does one transfer per step and leaves pc on
// its ED byte, so interrupts, the time budget and the monitor see each one.
#include <array>
#include <utility>

#include "sound/gs/gs.h"
#include "sound/gs/gs_ops.h"

namespace gsz80 {

inline uint32_t reg_c() { return r8<RC>(); }

// IN A,(C) goes through the fast table (ports 12-15 leave A alone); the
// other registers through the switch form, which decodes C exactly.
template <int R>
void exec_in_r_c() {
    uint8_t v;
    if constexpr (R == RA) {
        gs_in_port_handlers[reg_c()]();
        v = reg_a();
    } else {
        v = gs_read_port(r8<RB>(), uint8_t(reg_c()));
        if constexpr (R != RM) r8<R>() = v;
    }
    reg_f() = uint8_t((reg_f() & FLAG_C) | sz53p_flags[v]);
    finish<12, 2, 2>();
}
// Like OUT (n),A, the bookkeeping first. The (HL) slot, ED 71, writes 0.
template <int R>
void exec_out_c_r() {
    finish<12, 2, 2>();
    if constexpr (R == RA) gs_out_port_handlers[reg_c()]();
    else if constexpr (R == RM) gs_write_port(uint8_t(reg_c()), 0);
    else gs_write_port(uint8_t(reg_c()), r8<R>());
}
template <int P>
void exec_sbc_hl_rr() {
    gs_sbc_hl(uint16_t(pair<P>()));
    finish<15, 2, 2>();
}
template <int P>
void exec_adc_hl_rr() {
    gs_cpu.hl = gs_adc_hl(uint16_t(pair<P>()));
    finish<15, 2, 2>();
}
void exec_neg() {
    set_af_word(neg_table[reg_a()]);
    finish<8, 2, 2>();
}
// RETN and RETI alike: pc from the stack without the latch, IFF1 := IFF2.
template <void (*POP)()>
void exec_return() {
    POP();
    gs_cpu.iff1 = gs_cpu.iff2;
    gs_m1_count += 2;
    add_time<14>();
}
template <uint8_t MODE>
void exec_im() {
    gs_cpu.im = MODE;
    finish<8, 2, 2>();
}
void exec_ld_i_a() {
    gs_cpu.i = reg_a();
    finish<9, 2, 2>();
}
// The pending M1 count is dropped, so R reads back exactly A.
void exec_ld_r_a() {
    gs_cpu.r = reg_a();
    gs_m1_count = 0;
    finish<9, 2, 0>();
}
// P/V is IFF2 as it is.
inline void set_ld_a_flags(uint8_t a) {
    reg_a() = a;
    reg_f() = uint8_t((reg_f() & FLAG_C) | sz53_flags[a] | ((gs_cpu.iff2 & 1) ? FLAG_PV : 0));
}
void exec_ld_a_i() {
    set_ld_a_flags(uint8_t(gs_cpu.i));
    finish<9, 2, 2>();
}
// The instruction's own two M1 cycles are in R before it is read.
void exec_ld_a_r() {
    finish<9, 2, 2>();
    gs_update_r_register();
    set_ld_a_flags(uint8_t(gs_cpu.r));
}
// The nibble rotates read the byte without the latch.
template <bool RIGHT>
void exec_rotate_digit() {
    uint32_t address = gs_cpu.hl, v = gs_read_byte(address), a = reg_a();
    uint32_t new_a, stored;
    if constexpr (RIGHT) {
        new_a = (a & 0xF0) | (v & 0x0F);
        stored = ((a & 0x0F) << 4) | (v >> 4);
    } else {
        new_a = (a & 0xF0) | (v >> 4);
        stored = ((v << 4) & 0xF0) | (a & 0x0F);
    }
    reg_a() = uint8_t(new_a);
    reg_f() = uint8_t((reg_f() & FLAG_C) | sz53p_flags[new_a]);
    gs_write_byte(address, uint8_t(stored));
    finish<18, 2, 2>();
}

// The end of one execution of a block instruction: another turn leaves pc
// on the ED byte and costs 21 T-states, the last one 16.
inline void end_block_step(bool again) {
    if (again) {
        gs_m1_count += 2;
        add_time<21>();
    } else {
        finish<16, 2, 2>();
    }
}
template <int DIR>
inline void step_pair(uint32_t& slot) {
    slot = (slot + uint32_t(DIR)) & 0xFFFF;
}
inline uint32_t count_down_bc() {
    gs_cpu.bc = (gs_cpu.bc - 1) & 0xFFFF;
    return gs_cpu.bc;
}

// Flags 5 and 3 are bits 5 and 3 of v + A; the repeating forms leave P/V 0
// on every turn.
template <int DIR, bool REPEAT>
void exec_ldi() {
    uint32_t v = gs_load_byte_dac(gs_cpu.hl);
    gs_store_byte(gs_cpu.de, uint8_t(v));
    step_pair<DIR>(gs_cpu.hl);
    step_pair<DIR>(gs_cpu.de);
    uint32_t bc = count_down_bc();
    uint32_t pv = !REPEAT && bc != 0 ? FLAG_PV : 0;
    reg_f() = uint8_t((reg_f() & 0xC1) | ((v + reg_a()) & 0x28) | pv);
    end_block_step(REPEAT && bc != 0);
}
// Flags 5 and 3 come from A - v - H, H the register after the step: flag 5
// from bit 0, flag 3 from bit 3. The single forms read without the latch.
template <int DIR, bool REPEAT>
void exec_cpi() {
    uint32_t v = REPEAT ? gs_load_byte_dac(gs_cpu.hl) : gs_read_byte(gs_cpu.hl);
    step_pair<DIR>(gs_cpu.hl);
    uint32_t bc = count_down_bc();
    uint32_t a = reg_a(), r = (a - v) & 0xFF;
    uint32_t n = (r - ((gs_cpu.hl >> 8) & 0xFF)) & 0xFF;
    reg_f() = uint8_t((reg_f() & FLAG_C) | (r & FLAG_S) | (r == 0 ? FLAG_Z : 0) |
                      ((v & 0x0F) > (a & 0x0F) ? FLAG_H : 0) | FLAG_N | (bc != 0 ? FLAG_PV : 0) |
                      ((n & 1) << 5) | (n & FLAG_3));
    end_block_step(REPEAT && bc != 0 && r != 0);
}
// The block I/O flags from the new B and the byte moved: k = C + v + 1
// (incrementing) or C + v - 1 (decrementing), whose bit 8 is H and C; for
// k = -1 that bit is set.
template <int DIR>
inline void set_block_io_flags(uint32_t v) {
    uint32_t b = r8<RB>(), c = reg_c();
    uint32_t k = c + v + uint32_t(DIR);
    const auto& term = DIR > 0 ? io_pv_inc_table : io_pv_dec_table;
    uint32_t pv = (term[(c & 3) * 4 + (v & 3)] ^ io_pv_b_table[b] ^ (c >> 2) ^ (v >> 2)) & 1;
    reg_f() = uint8_t(s53_flags[b] | (b == 0 ? FLAG_Z : 0) | ((v >> 6) & FLAG_N) | ((k & 0x100) ? FLAG_H | FLAG_C : 0) |
                      (pv ? FLAG_PV : 0));
}
inline uint32_t count_down_b() {
    uint8_t& b = r8<RB>();
    b = uint8_t(b - 1);
    return b;
}
// The port is read before B changes.
template <int DIR, bool REPEAT>
void exec_ini() {
    uint8_t v = gs_read_port(r8<RB>(), uint8_t(reg_c()));
    gs_write_byte(gs_cpu.hl, v);
    step_pair<DIR>(gs_cpu.hl);
    uint32_t b = count_down_b();
    set_block_io_flags<DIR>(v);
    end_block_step(REPEAT && b != 0);
}
// The port is written with B already decremented. OUTI alone reads the
// byte without the latch.
template <int DIR, bool REPEAT>
void exec_outi() {
    uint8_t v = DIR > 0 && !REPEAT ? gs_read_byte(gs_cpu.hl) : gs_load_byte_dac(gs_cpu.hl);
    uint32_t b = count_down_b();
    gs_write_port(uint8_t(reg_c()), v);
    step_pair<DIR>(gs_cpu.hl);
    set_block_io_flags<DIR>(v);
    end_block_step(REPEAT && b != 0);
}

template <uint32_t OP>
constexpr GsHandler ed_handler() {
    constexpr int x = OP >> 6, y = (OP >> 3) & 7, z = OP & 7, p = y >> 1, q = y & 1;
    if constexpr (x == 1) {
        if constexpr (z == 0) return exec_in_r_c<y>;
        else if constexpr (z == 1) return exec_out_c_r<y>;
        else if constexpr (z == 2) {
            if constexpr (q == 0) return exec_sbc_hl_rr<p>;
            else return exec_adc_hl_rr<p>;
        } else if constexpr (z == 3) {
            if constexpr (q == 0) return exec_ld_at_nn_rr<p>;
            else return exec_ld_rr_at_nn<p>;
        } else if constexpr (z == 4) return exec_neg;
        else if constexpr (z == 5) {
            if constexpr (y == 1) return exec_return<gs_pop_pc_reti>;
            else return exec_return<gs_pop_pc>;
        } else if constexpr (z == 6) {
            constexpr uint8_t modes[8] = {0, 0, 1, 2, 0, 0, 1, 2};
            return exec_im<modes[y]>;
        } else {
            constexpr GsHandler ops[8] = {exec_ld_i_a, exec_ld_r_a, exec_ld_a_i, exec_ld_a_r,
                                          exec_rotate_digit<true>, exec_rotate_digit<false>, gs_exec_ed_nop,
                                          gs_exec_ed_nop};
            return ops[y];
        }
    } else if constexpr (x == 2 && y >= 4 && z <= 3) {
        constexpr int dir = (y & 1) ? -1 : 1;
        constexpr bool repeat = y >= 6;
        if constexpr (z == 0) return exec_ldi<dir, repeat>;
        else if constexpr (z == 1) return exec_cpi<dir, repeat>;
        else if constexpr (z == 2) return exec_ini<dir, repeat>;
        else return exec_outi<dir, repeat>;
    } else {
        return gs_exec_ed_nop;
    }
}

template <std::size_t... I>
constexpr std::array<GsHandler, 256> make_ed_table(std::index_sequence<I...>) {
    return {ed_handler<I>()...};
}

}  // namespace gsz80

const std::array<GsHandler, 256> gs_ed_opcode_table = gsz80::make_ed_table(std::make_index_sequence<256>());
