// The card's unprefixed instructions, its interrupt acceptance and the
// routines the prefixed sets share. Which reads latch a DAC sample goes by
// the kind of access: operands and data reads latch, the opcode fetch and a
// few named reads do not.
#include <array>
#include <utility>

#include "sound/gs/gs_ops.h"

Z80Registers gs_cpu;
uint32_t gs_m1_count;

namespace gsz80 {

// Loads, exchanges, arithmetic and logic.
void exec_nop() { finish<4, 1, 1>(); }
template <int D, int S>
void exec_ld_r_r() {
    r8<D>() = r8<S>();
    finish<4, 1, 1>();
}
template <int D>
void exec_ld_r_hl() {
    r8<D>() = gs_load_byte_dac(gs_cpu.hl);
    finish<7, 1, 1>();
}
template <int S>
void exec_ld_hl_r() {
    gs_store_byte(gs_cpu.hl, r8<S>());
    finish<7, 1, 1>();
}
template <int D>
void exec_ld_r_n() {
    r8<D>() = uint8_t(operand_byte(1));
    finish<7, 2, 1>();
}
void exec_ld_hl_n() {
    gs_store_byte(gs_cpu.hl, uint8_t(operand_byte(1)));
    finish<10, 2, 1>();
}
template <int P>
void exec_ld_a_pair() {
    reg_a() = gs_load_byte_dac(r16<P>());
    finish<7, 1, 1>();
}
template <int P>
void exec_ld_pair_a() {
    gs_write_byte(r16<P>(), reg_a());
    finish<7, 1, 1>();
}
// The card's ROM reads its sample table with this one at 0x01B7: that read
// must not disturb the channels.
void exec_ld_a_nn() {
    // pc still points at this opcode, as finish has not run yet. At that address the operand word
    // is read without the latch too, not just the sample byte.
    if ((gs_cpu.pc & 0xFFFF) == 0x01B7) reg_a() = gs_read_byte(gs_load_word(gs_cpu.pc + 1));
    else reg_a() = gs_load_byte_dac(operand_word(1));
    finish<13, 3, 1>();
}
void exec_ld_nn_a() {
    gs_store_byte(operand_word(1), reg_a());
    finish<13, 3, 1>();
}
template <int P>
void exec_ld_rr_nn() {
    r16<P>() = operand_word(1);
    finish<10, 3, 1>();
}
void exec_ld_hl_at_nn() {
    gs_cpu.hl = gs_load_word_dac(operand_word(1));
    finish<16, 3, 1>();
}
void exec_ld_at_nn_hl() {
    gs_store_word(operand_word(1), uint16_t(gs_cpu.hl));
    finish<16, 3, 1>();
}
void exec_ld_sp_hl() {
    gs_cpu.sp = pair<PHL>();
    finish<6, 1, 1>();
}
void exec_ex_af() {
    // AF and its alternate share one 32-bit slot, so swapping the halves is the whole exchange;
    // the other pairs keep their alternates in separate fields.
    gs_cpu.af = (gs_cpu.af >> 16) | (gs_cpu.af << 16);
    finish<4, 1, 1>();
}
void exec_exx() {
    std::swap(gs_cpu.bc, gs_cpu.bc_alt);
    std::swap(gs_cpu.de, gs_cpu.de_alt);
    std::swap(gs_cpu.hl, gs_cpu.hl_alt);
    finish<4, 1, 1>();
}
void exec_ex_de_hl() {
    std::swap(gs_cpu.de, gs_cpu.hl);
    finish<4, 1, 1>();
}
template <int R>
void exec_inc_r() {
    uint8_t v = r8<R>();
    // The table is indexed by the value before the step, so F must be worked out from v and not
    // from the stored result. Only C survives from the old F.
    reg_f() = uint8_t((reg_f() & FLAG_C) | inc_flags[v]);
    r8<R>() = uint8_t(v + 1);
    finish<4, 1, 1>();
}
template <int R>
void exec_dec_r() {
    uint8_t v = r8<R>();
    reg_f() = uint8_t((reg_f() & FLAG_C) | dec_flags[v]);
    r8<R>() = uint8_t(v - 1);
    finish<4, 1, 1>();
}
// The byte read (and latched) gives flags and result; the result goes
// through the write window, so a ROM byte stays as it was.
void exec_inc_at_hl() {
    uint32_t address = gs_cpu.hl;
    uint8_t v = gs_load_byte_dac(address);
    reg_f() = uint8_t((reg_f() & FLAG_C) | inc_flags[v]);
    gs_store_byte(address, uint8_t(v + 1));
    finish<11, 1, 1>();
}
void exec_dec_at_hl() {
    uint32_t address = gs_cpu.hl;
    uint8_t v = gs_load_byte_dac(address);
    reg_f() = uint8_t((reg_f() & FLAG_C) | dec_flags[v]);
    gs_store_byte(address, uint8_t(v - 1));
    finish<11, 1, 1>();
}
template <int P>
void exec_inc_rr() {
    // The mask keeps the slot to 16 bits, so 0xFFFF steps to 0. F is not touched.
    r16<P>() = (r16<P>() + 1) & 0xFFFF;
    finish<6, 1, 1>();
}
template <int P>
void exec_dec_rr() {
    r16<P>() = (r16<P>() - 1) & 0xFFFF;
    finish<6, 1, 1>();
}
template <int OP, int S>
void exec_alu_r() {
    alu<OP>(r8<S>());
    finish<4, 1, 1>();
}
template <int OP>
void exec_alu_hl() {
    alu<OP>(gs_load_byte_dac(gs_cpu.hl));
    finish<7, 1, 1>();
}
template <int OP>
void exec_alu_n() {
    alu<OP>(operand_byte(1));
    finish<7, 2, 1>();
}
template <int Q>
void exec_add_hl_rr() {
    // pair drops the slots' upper halves. A stray bit up there would reach F through add_word's
    // sum >> 16, which is meant to be the carry alone.
    gs_cpu.hl = add_word(pair<PHL>(), pair<Q>());
    finish<11, 1, 1>();
}
void exec_rlca() {
    // The index is A with the carry as bit 8. The first 512 entries hold flags and the next 512
    // results: A = 0x81 with carry clear reads entries 0x81 and 0x281. It is formed before F is
    // overwritten, and the mask 0xC4 keeps S, Z and P/V.
    uint32_t k = reg_a() | ((reg_f() & FLAG_C) << 8);
    reg_f() = uint8_t((reg_f() & 0xC4) | rlca_table[k]);
    reg_a() = rlca_table[512 + k];
    finish<4, 1, 1>();
}
void exec_rrca() {
    uint32_t k = reg_a() | ((reg_f() & FLAG_C) << 8);
    reg_f() = uint8_t((reg_f() & 0xC4) | rrca_table[k]);
    reg_a() = rrca_table[512 + k];
    finish<4, 1, 1>();
}
void exec_rla() {
    // The carry coming in lands in bit 0 of the result, which affects neither C nor flags 5 and 3.
    // The flags therefore need A alone, while the result needs the 9-bit index. Both are taken
    // before A changes.
    uint32_t a = reg_a(), k = a | ((reg_f() & FLAG_C) << 8);
    reg_a() = rla_table[512 + k];
    reg_f() = uint8_t((reg_f() & 0xC4) | rla_table[a]);
    finish<4, 1, 1>();
}
void exec_rra() {
    // As in RLA, but the carry enters at bit 7, again outside the flags that change.
    uint32_t a = reg_a(), k = a | ((reg_f() & FLAG_C) << 8);
    reg_a() = rra_table[512 + k];
    reg_f() = uint8_t((reg_f() & 0xC4) | rra_table[a]);
    finish<4, 1, 1>();
}
void exec_daa() {
    // The low half of the slot, A in bits 0-7 and F in bits 8-15, is itself the index, and the
    // entry has the same layout. The mask shuts out the alternate AF above it.
    set_af_word(daa_table[gs_cpu.af & 0xFFFF]);
    finish<4, 1, 1>();
}
void exec_cpl() {
    uint8_t a = uint8_t(~reg_a());
    reg_a() = a;
    // 0xC5 keeps S, Z, P/V and C; flags 5 and 3 come from the complemented A.
    reg_f() = uint8_t((reg_f() & 0xC5) | FLAG_H | FLAG_N | (a & 0x28));
    finish<4, 1, 1>();
}
void exec_scf() {
    reg_f() = uint8_t((reg_f() & 0xC4) | FLAG_C | (reg_a() & 0x28));
    finish<4, 1, 1>();
}
void exec_ccf() {
    uint32_t f = reg_f();
    // The old carry moves to H and C becomes its inverse, so exactly one of the two is set
    // afterwards. N is cleared by the mask.
    reg_f() = uint8_t((f & 0xC4) | ((f & FLAG_C) ? FLAG_H : FLAG_C) | (reg_a() & 0x28));
    finish<4, 1, 1>();
}

// Control flow and the stack. A branch not taken reads neither its operand
// nor the stack.
void exec_djnz() {
    // B wraps without touching F: starting from 0 it becomes 255 and the branch is taken, giving
    // 256 passes.
    uint8_t b = uint8_t(r8<RB>() - 1);
    r8<RB>() = b;
    if (b != 0) finish_at<13, 1>(displaced(gs_cpu.pc + 2, operand_byte(1)));
    else finish<8, 2, 1>();
}
// The displacement counts from the next instruction: at pc 0x1000 a byte of 0xFE (-2) gives 0x1002
// - 2 = 0x1000, a jump to itself. The operand is read as an argument, before finish_at moves pc.
void exec_jr() { finish_at<12, 1>(displaced(gs_cpu.pc + 2, operand_byte(1))); }
template <int CC>
void exec_jr_cc() {
    if (condition<CC>()) exec_jr();
    else finish<7, 2, 1>();
}
void exec_jp() { finish_at<10, 1>(operand_word(1)); }
template <int CC>
void exec_jp_cc() {
    if (condition<CC>()) exec_jp();
    else finish<10, 3, 1>();
}
// The target is HL's own value; memory is not read.
void exec_jp_hl() { finish_at<4, 1>(gs_cpu.hl); }
// The return address is written before the target is read.
void exec_call() {
    // The order shows when the stack overlaps the instruction: with SP at pc + 3 in writable
    // memory, the push replaces the operand bytes and the call goes to its own return address.
    push(gs_cpu.pc + 3);
    finish_at<17, 1>(operand_word(1));
}
template <int CC>
void exec_call_cc() {
    if (condition<CC>()) exec_call();
    else finish<10, 3, 1>();
}
void exec_ret() { finish_at<10, 1>(pop_latching()); }
template <int CC>
void exec_ret_cc() {
    if (condition<CC>()) finish_at<11, 1>(pop_latching());
    else finish<5, 1, 1>();
}
// P is the target address itself, taken from opcode bits 3-5: 0xFF & 0x38 gives 0x38.
template <uint32_t P>
void exec_rst() {
    push(gs_cpu.pc + 1);
    finish_at<11, 1>(P);
}
template <int P>
void exec_push() {
    // The slot holds A in its low byte, but the stack word has A high, so the two are swapped: A =
    // 0x12 and F = 0x34 push 0x1234.
    if constexpr (P == PAF) push(reg_f() | uint32_t(reg_a()) << 8);
    else push(r16<P>());
    finish<11, 1, 1>();
}
// POP BC reads the stack without the latch, the others with it.
void exec_pop_bc() {
    gs_cpu.bc = gs_load_word(gs_cpu.sp);
    gs_cpu.sp = (gs_cpu.sp + 2) & 0xFFFF;
    finish<10, 1, 1>();
}
template <int P>
void exec_pop() {
    uint32_t v = pop_latching();
    // Undoes the swap made by PUSH AF, and set_af_word leaves the alternate AF in the upper half
    // alone.
    if constexpr (P == PAF) set_af_word((v >> 8) | ((v & 0xFF) << 8));
    else r16<P>() = v;
    finish<10, 1, 1>();
}
void exec_ex_sp_hl() {
    // The old stack word must be held until HL has been stored. SP does not move.
    uint32_t v = gs_load_word_dac(gs_cpu.sp);
    gs_store_word(gs_cpu.sp, uint16_t(gs_cpu.hl));
    gs_cpu.hl = v;
    finish<19, 1, 1>();
}
// The bookkeeping comes first: a port handler sees the state after the
// instruction.
void exec_out_n_a() {
    // Read before finish, which moves pc past the operand.
    uint32_t n = operand_byte(1);
    finish<11, 2, 1>();
    gs_out_port_handlers[n]();
}
void exec_in_a_n() {
    uint32_t n = operand_byte(1);
    finish<11, 2, 1>();
    // Nothing here writes A; the input value is left to the handler.
    gs_in_port_handlers[n]();
}
void exec_di() {
    gs_cpu.iff1 = gs_cpu.iff2 = 0;
    finish<4, 1, 1>();
}
// Without a delay: an interrupt due at the next boundary is taken at once.
void exec_ei() {
    // Must be exactly 1, the value accept_interrupt compares IFF1 with.
    gs_cpu.iff1 = gs_cpu.iff2 = 1;
    finish<4, 1, 1>();
}
// pc stays on the HALT; instead of 4-T-state repeats the time jumps to just
// past the period boundary, so the next step starts with the interrupt. A
// count already beyond that (edited or loaded) gets one 4-T-state repeat.
void exec_halt() {
    uint32_t t = uint32_t(gs_cpu.tstates);
    uint32_t end = gs_int_period + 2;
    if (t > end) {
        gs_m1_count += 1;
        add_time<4>();
        return;
    }
    // t is at most end here, so neither unsigned difference can wrap. The whole jump is credited
    // at once, which can lift the budget far above zero. At the boundary accept_interrupt pushes
    // the address after the HALT if IFF1 is set; otherwise pc still points here and the HALT runs
    // again for the next period.
    gs_m1_count += (gs_int_period + 30 - t) / 4;
    credit_gs_budget(int32_t((end - t) * uint32_t(GS_TSTATE_UNITS)));
    gs_cpu.tstates = int32_t(end);
}
// Prefix routines only dispatch: pc still points at the prefix, and the routine called accounts
// for the prefix in its own length, T-states and M1 count. CB register codes, for example, finish
// with 8 T-states, 2 bytes and 2 M1 cycles.
void exec_cb_prefix() { gs_cb_opcode_table[gs_load_byte_dac(gs_cpu.pc + 1)](); }
void exec_dd_prefix() { gs_dd_opcode_table[gs_load_byte_dac(gs_cpu.pc + 1)](); }
void exec_ed_prefix() { gs_ed_opcode_table[gs_load_byte_dac(gs_cpu.pc + 1)](); }
void exec_fd_prefix() { gs_fd_opcode_table[gs_load_byte_dac(gs_cpu.pc + 1)](); }

// Picks the routine at compile time from the opcode's bit fields: 0x46 has x = 1, y = 0, z = 6 and
// becomes exec_ld_r_hl<RB>. The if constexpr chain matters, because discarded branches are not
// instantiated; a plain if would build register templates with operand 6 and trip the
// static_assert in r8.
template <uint32_t OP>
constexpr GsHandler base_handler() {
    constexpr int x = OP >> 6, y = (OP >> 3) & 7, z = OP & 7, p = y >> 1, q = y & 1;
    if constexpr (x == 1) {
        // Tested before y == z, which also holds for 0x76 and would turn HALT into a NOP.
        if constexpr (OP == 0x76) return exec_halt;
        else if constexpr (y == z) return exec_nop;
        else if constexpr (z == 6) return exec_ld_r_hl<y>;
        else if constexpr (y == 6) return exec_ld_hl_r<z>;
        else return exec_ld_r_r<y, z>;
    } else if constexpr (x == 2) {
        if constexpr (z == 6) return exec_alu_hl<y>;
        else return exec_alu_r<y, z>;
    } else if constexpr (x == 0) {
        if constexpr (z == 0) {
            constexpr GsHandler ops[4] = {exec_nop, exec_ex_af, exec_djnz, exec_jr};
            if constexpr (y < 4) return ops[y];
            else return exec_jr_cc<y - 4>;
        } else if constexpr (z == 1) {
            if constexpr (q == 0) return exec_ld_rr_nn<p>;
            else return exec_add_hl_rr<p>;
        } else if constexpr (z == 2) {
            constexpr GsHandler ops[8] = {exec_ld_pair_a<PBC>, exec_ld_a_pair<PBC>, exec_ld_pair_a<PDE>,
                                          exec_ld_a_pair<PDE>, exec_ld_at_nn_hl,    exec_ld_hl_at_nn,
                                          exec_ld_nn_a,        exec_ld_a_nn};
            return ops[y];
        } else if constexpr (z == 3) {
            if constexpr (q == 0) return exec_inc_rr<p>;
            else return exec_dec_rr<p>;
        } else if constexpr (z == 4) {
            if constexpr (y == 6) return exec_inc_at_hl;
            else return exec_inc_r<y>;
        } else if constexpr (z == 5) {
            if constexpr (y == 6) return exec_dec_at_hl;
            else return exec_dec_r<y>;
        } else if constexpr (z == 6) {
            if constexpr (y == 6) return exec_ld_hl_n;
            else return exec_ld_r_n<y>;
        } else {
            constexpr GsHandler ops[8] = {exec_rlca, exec_rrca, exec_rla, exec_rra,
                                          exec_daa,  exec_cpl,  exec_scf, exec_ccf};
            return ops[y];
        }
    } else {
        if constexpr (z == 0) return exec_ret_cc<y>;
        else if constexpr (z == 1) {
            if constexpr (q == 0) {
                if constexpr (p == 0) return exec_pop_bc;
                else return exec_pop<p == 3 ? PAF : p>;
            } else {
                constexpr GsHandler ops[4] = {exec_ret, exec_exx, exec_jp_hl, exec_ld_sp_hl};
                return ops[p];
            }
        } else if constexpr (z == 2) return exec_jp_cc<y>;
        else if constexpr (z == 3) {
            constexpr GsHandler ops[8] = {exec_jp,        exec_cb_prefix, exec_out_n_a, exec_in_a_n,
                                          exec_ex_sp_hl, exec_ex_de_hl,  exec_di,      exec_ei};
            return ops[y];
        } else if constexpr (z == 4) return exec_call_cc<y>;
        else if constexpr (z == 5) {
            if constexpr (q == 0) return exec_push<p == 3 ? PAF : p>;
            else {
                constexpr GsHandler ops[4] = {exec_call, exec_dd_prefix, exec_ed_prefix, exec_fd_prefix};
                return ops[p];
            }
        } else if constexpr (z == 6) return exec_alu_n<y>;
        else return exec_rst<OP & 0x38>;
    }
}

template <std::size_t... I>
constexpr std::array<GsHandler, 256> make_base_table(std::index_sequence<I...>) {
    // The pack expands in index order, so entry n is opcode n.
    return {base_handler<I>()...};
}

}  // namespace gsz80

using namespace gsz80;

// The initializer is a constant expression, so the table is filled before any dynamic
// initialization runs.
const std::array<GsHandler, 256> gs_opcode_table = make_base_table(std::make_index_sequence<256>());

void gs_update_r_register() {
    if (gs_m1_count == 0) return;
    // With r = 0xFF and 3 cycles pending, the low seven bits wrap to 2 and R becomes 0x82. Code
    // that loads R must fold or clear the count first, or the pending cycles are added to the new
    // value.
    gs_cpu.r = (gs_cpu.r & 0x80) | ((gs_cpu.r + gs_m1_count) & 0x7F);
    gs_m1_count = 0;
}

// pc is final after this, so the caller must add its time without stepping pc.
void gs_pop_pc() {
    gs_cpu.pc = gs_read_word(gs_cpu.sp);
    gs_cpu.sp = (gs_cpu.sp + 2) & 0xFFFF;
}
void gs_pop_pc_reti() { gs_pop_pc(); }

uint16_t gs_adc_hl(uint16_t v) {
    uint32_t hl = pair<PHL>(), c = reg_f() & FLAG_C;
    uint32_t sum = hl + v + c, r = sum & 0xFFFF;
    // F is built from nothing, which leaves N clear. P/V is set when both operands have the same
    // sign and the result the other: 0x7FFF + 0 + carry gives 0x8000 with S, H and P/V set, F =
    // 0x94.
    uint32_t f = ((r >> 8) & (FLAG_S | FLAG_5 | FLAG_3)) | (r == 0 ? FLAG_Z : 0) |
                 (((hl & 0x0FFF) + (v & 0x0FFF) + c) > 0x0FFF ? FLAG_H : 0) |
                 ((~(hl ^ v) & (hl ^ r) & 0x8000) ? FLAG_PV : 0) | (sum >> 16);
    reg_f() = uint8_t(f);
    return uint16_t(r);
}

void gs_sbc_hl(uint16_t v) {
    uint32_t hl = pair<PHL>(), c = reg_f() & FLAG_C;
    uint32_t r = (hl - v - c) & 0xFFFF;
    // The borrow tests compare in more than 16 bits, so v = 0xFFFF with carry counts as 0x10000
    // and always borrows. HL = 0, v = 0 with carry gives 0xFFFF and F = 0xBB. Overflow needs
    // operands of different signs.
    uint32_t f = ((r >> 8) & (FLAG_S | FLAG_5 | FLAG_3)) | (r == 0 ? FLAG_Z : 0) |
                 ((hl & 0x0FFF) < (v & 0x0FFFu) + c ? FLAG_H : 0) | (((hl ^ v) & (hl ^ r) & 0x8000) ? FLAG_PV : 0) |
                 FLAG_N | (hl < v + c ? FLAG_C : 0);
    reg_f() = uint8_t(f);
    gs_cpu.hl = r;
}

// Steps over the prefix alone, so the byte after it runs next as an ordinary opcode; the ED
// version below skips both bytes.
void gs_exec_lone_prefix() { finish<4, 1, 1>(); }
void gs_exec_ed_nop() { finish<8, 2, 2>(); }
