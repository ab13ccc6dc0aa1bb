// The card's DD and FD sets: the index forms of the HL instructions with IX
// or IY, their halves, and the (IX+d) / (IY+d) operands, where H and L stay
// the real H and L. A prefix before a code without an index form is a lone
// prefix: the code runs as an instruction of its own on the next step.
#include <array>
#include <utility>

#include "sound/gs/gs_ops.h"

namespace gsz80 {

// The index register's pair slot and halves.
template <int P>
struct Index {
    static constexpr int HIGH = P == PIX ? RIXH : RIYH;
    static constexpr int LOW = P == PIX ? RIXL : RIYL;
    // Two reads of the FD set latch nothing: n of LD IYh,n and d of
    // LD (IY+d),E.
    static constexpr bool FD = P == PIY;
};
// H and L of an HL form, taken as the halves.
template <int P, int R>
constexpr int half() {
    return R == RH ? Index<P>::HIGH : R == RL ? Index<P>::LOW : R;
}

template <int P, bool LATCH = true>
inline uint32_t indexed_address() {
    uint32_t d = LATCH ? operand_byte(2) : gs_load_byte(gs_cpu.pc + 2);
    return displaced(r16<P>(), d);
}

template <int P, int Q>
void exec_add_ix_rr() {
    r16<P>() = add_word(pair<P>(), pair<Q>());
    finish<15, 2, 2>();
}
template <int P>
void exec_ld_ix_nn() {
    r16<P>() = operand_word(2);
    finish<14, 4, 2>();
}
template <int P, int DELTA>
void exec_step_ix() {
    r16<P>() = (r16<P>() + uint32_t(DELTA)) & 0xFFFF;
    finish<10, 2, 2>();
}
template <int R, int DELTA>
void exec_step_half() {
    uint8_t v = r8<R>();
    reg_f() = uint8_t((reg_f() & FLAG_C) | (DELTA > 0 ? inc_flags[v] : dec_flags[v]));
    r8<R>() = uint8_t(v + DELTA);
    finish<8, 2, 2>();
}
template <int P, int R>
void exec_ld_half_n() {
    r8<R>() = uint8_t(R == Index<P>::HIGH && Index<P>::FD ? gs_load_byte(gs_cpu.pc + 2) : operand_byte(2));
    finish<11, 3, 2>();
}
// The byte read (and latched) gives flags and result; the result goes
// through the write window.
template <int P, int DELTA>
void exec_step_indexed() {
    uint32_t address = indexed_address<P>();
    uint8_t v = gs_load_byte_dac(address);
    reg_f() = uint8_t((reg_f() & FLAG_C) | (DELTA > 0 ? inc_flags[v] : dec_flags[v]));
    gs_store_byte(address, uint8_t(v + DELTA));
    finish<23, 3, 2>();
}
// n (the last byte) is read before d.
template <int P>
void exec_ld_indexed_n() {
    uint8_t n = uint8_t(operand_byte(3));
    gs_store_byte(indexed_address<P>(), n);
    finish<19, 4, 2>();
}
template <int D, int S>
void exec_ld_halves() {
    r8<D>() = r8<S>();
    finish<8, 2, 2>();
}
template <int P, int D>
void exec_ld_r_indexed() {
    r8<D>() = gs_load_byte_dac(indexed_address<P>());
    finish<19, 3, 2>();
}
template <int P, int S>
void exec_ld_indexed_r() {
    gs_store_byte(indexed_address<P, !(Index<P>::FD && S == RE)>(), r8<S>());
    finish<19, 3, 2>();
}
template <int OP, int S>
void exec_alu_half() {
    alu<OP>(r8<S>());
    finish<8, 2, 2>();
}
template <int P, int OP>
void exec_alu_indexed() {
    alu<OP>(gs_load_byte_dac(indexed_address<P>()));
    finish<19, 3, 2>();
}
template <int P>
void exec_pop_ix() {
    r16<P>() = pop_latching();
    finish<14, 2, 2>();
}
template <int P>
void exec_push_ix() {
    push(r16<P>());
    finish<15, 2, 2>();
}
template <int P>
void exec_ex_sp_ix() {
    uint32_t v = gs_load_word_dac(gs_cpu.sp);
    gs_store_word(gs_cpu.sp, uint16_t(pair<P>()));
    r16<P>() = v;
    finish<23, 2, 2>();
}
template <int P>
void exec_jp_ix() {
    finish_at<8, 2>(r16<P>());
}
template <int P>
void exec_ld_sp_ix() {
    gs_cpu.sp = pair<P>();
    finish<10, 2, 2>();
}
// DD CB d op / FD CB d op: d and op read as one word without the latch; the
// indexed bit routine charges the whole instruction's time, pc moves here.
template <int P>
void exec_index_cb_prefix() {
    gs_m1_count += 2;
    uint32_t word = gs_load_word(gs_cpu.pc + 2);
    gs_ddcb_opcode_table[word >> 8](displaced(r16<P>(), word & 0xFF));
    gs_cpu.pc = (gs_cpu.pc + 4) & 0xFFFF;
}

template <uint32_t OP, int P>
constexpr GsHandler index_handler() {
    constexpr int x = OP >> 6, y = (OP >> 3) & 7, z = OP & 7, p = y >> 1, q = y & 1;
    constexpr bool y_half = y == RH || y == RL, z_half = z == RH || z == RL;
    if constexpr (x == 1) {
        if constexpr (OP == 0x76) return gs_exec_lone_prefix;
        else if constexpr (z == RM) return exec_ld_r_indexed<P, y>;
        else if constexpr (y == RM) return exec_ld_indexed_r<P, z>;
        else if constexpr (y_half || z_half) return exec_ld_halves<half<P, y>(), half<P, z>()>;
        else return gs_exec_lone_prefix;
    } else if constexpr (x == 2) {
        if constexpr (z == RM) return exec_alu_indexed<P, y>;
        else if constexpr (z_half) return exec_alu_half<y, half<P, z>()>;
        else return gs_exec_lone_prefix;
    } else if constexpr (x == 0) {
        if constexpr (z == 1 && q == 1) return exec_add_ix_rr<P, p == PHL ? P : p>;
        else if constexpr (OP == 0x21) return exec_ld_ix_nn<P>;
        else if constexpr (OP == 0x22) return exec_ld_at_nn_rr<P>;
        else if constexpr (OP == 0x2A) return exec_ld_rr_at_nn<P>;
        else if constexpr (OP == 0x23) return exec_step_ix<P, 1>;
        else if constexpr (OP == 0x2B) return exec_step_ix<P, -1>;
        else if constexpr ((z == 4 || z == 5) && y_half) return exec_step_half<half<P, y>(), z == 4 ? 1 : -1>;
        else if constexpr ((z == 4 || z == 5) && y == RM) return exec_step_indexed<P, z == 4 ? 1 : -1>;
        else if constexpr (z == 6 && y_half) return exec_ld_half_n<P, half<P, y>()>;
        else if constexpr (OP == 0x36) return exec_ld_indexed_n<P>;
        else return gs_exec_lone_prefix;
    } else {
        if constexpr (OP == 0xCB) return exec_index_cb_prefix<P>;
        else if constexpr (OP == 0xE1) return exec_pop_ix<P>;
        else if constexpr (OP == 0xE3) return exec_ex_sp_ix<P>;
        else if constexpr (OP == 0xE5) return exec_push_ix<P>;
        else if constexpr (OP == 0xE9) return exec_jp_ix<P>;
        else if constexpr (OP == 0xF9) return exec_ld_sp_ix<P>;
        else return gs_exec_lone_prefix;
    }
}

template <int P, std::size_t... I>
constexpr std::array<GsHandler, 256> make_index_table(std::index_sequence<I...>) {
    return {index_handler<I, P>()...};
}

}  // namespace gsz80

const std::array<GsHandler, 256> gs_dd_opcode_table =
    gsz80::make_index_table<gsz80::PIX>(std::make_index_sequence<256>());
const std::array<GsHandler, 256> gs_fd_opcode_table =
    gsz80::make_index_table<gsz80::PIY>(std::make_index_sequence<256>());
