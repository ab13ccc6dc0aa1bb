// DD- and FD-prefixed instructions: one template per family over the index
// register, so both tables come from the same code.
#include <array>
#include <utility>

#include "cpu/core.h"

OpcodeHandler dd_opcode_table[256];
OpcodeHandler fd_opcode_table[256];

namespace z80 {

template <int P> inline uint32_t effective_address() { return displaced(r16<P>(), operand_byte(2)); }

void exec_lone_prefix() { finish<4, 1, 1>(); }
void exec_double_prefix() {
    finish<4, 1, 1>();
    int_inhibit = 1;
}
template <int P>
void exec_index_cb_prefix() {
    TableCounters k;
    uint32_t ea = index_cb_address<P>(k);
    ddcb_opcode_table[operand_byte(k, 3)](ea);
    k.pc = (k.pc + 4) & 0xFFFF;
}
void exec_ddcb_prefix() { exec_index_cb_prefix<PIX>(); }
void exec_fdcb_prefix() { exec_index_cb_prefix<PIY>(); }

template <int P, int Q>
void exec_add_ix_rr() {
    uint32_t ix = r16<P>(), v = r16<Q>();
    uint32_t sum = ix + v;
    memptr = (ix + 1) & 0xFFFF;
    reg_f() = uint8_t((reg_f() & 0xC4) | (((ix & 0x0FFF) + (v & 0x0FFF)) > 0x0FFF ? FLAG_H : 0) |
                      (sum >> 16) | ((sum >> 8) & 0x28));
    r16<P>() = sum & 0xFFFF;
    finish<15, 2, 2>();
}
template <int P, class A>
void exec_ld_ix_nn() {
    r16<P>() = A::template read_word<11, 3>(cpu.pc + 2);
    A::template finish<14, 4, 2, 14>();
}
template <int P>
void exec_inc_ix() {
    r16<P>() = (r16<P>() + 1) & 0xFFFF;
    finish<10, 2, 2>();
}
template <int P>
void exec_dec_ix() {
    r16<P>() = (r16<P>() - 1) & 0xFFFF;
    finish<10, 2, 2>();
}
template <int R>
void exec_inc_half() {
    uint8_t v = r8<R>();
    reg_f() = uint8_t((reg_f() & FLAG_C) | inc_flags[v]);
    r8<R>() = uint8_t(v + 1);
    finish<8, 2, 2>();
}
template <int R>
void exec_dec_half() {
    uint8_t v = r8<R>();
    reg_f() = uint8_t((reg_f() & FLAG_C) | dec_flags[v]);
    r8<R>() = uint8_t(v - 1);
    finish<8, 2, 2>();
}
template <int R, class A>
void exec_ld_half_n() {
    r8<R>() = uint8_t(A::template read<11>(cpu.pc + 2));
    A::template finish<11, 3, 2, 11>();
}
template <int P, class A>
void exec_inc_at_ix() {
    uint32_t ea = effective_address<P>();
    uint32_t v = load_byte(ea);
    reg_f() = uint8_t((reg_f() & FLAG_C) | inc_flags[v]);
    A::template write<23>(ea, v + 1);
    A::template finish<23, 3, 2, 23>();
}
template <int P, class A>
void exec_dec_at_ix() {
    uint32_t ea = effective_address<P>();
    uint32_t v = load_byte(ea);
    reg_f() = uint8_t((reg_f() & FLAG_C) | dec_flags[v]);
    A::template write<23>(ea, v - 1);
    A::template finish<23, 3, 2, 23>();
}
template <int P, class A>
void exec_ld_at_ix_n() {
    uint32_t ea = effective_address<P>();
    A::template write<19>(ea, operand_byte(3));
    A::template finish<19, 4, 2, 19>();
}
template <int D, int S>
void exec_ld_index_r_r() {
    r8<D>() = r8<S>();
    finish<8, 2, 2>();
}
inline void exec_index_nop() { finish<8, 2, 2>(); }
template <int P, int D>
void exec_ld_r_at_ix() {
    r8<D>() = uint8_t(load_byte(effective_address<P>()));
    finish<19, 3, 2>();
}
template <int P, int S, class A>
void exec_ld_at_ix_r() {
    A::template write<19>(effective_address<P>(), r8<S>());
    A::template finish<19, 3, 2, 19>();
}
template <int OP, int S>
void exec_alu_half() {
    alu<OP>(r8<S>());
    finish<8, 2, 2>();
}
template <int P, int OP>
void exec_alu_at_ix() {
    alu<OP>(load_byte(effective_address<P>()));
    finish<19, 3, 2>();
}
template <int P>
void exec_pop_ix() {
    r16<P>() = load_word(cpu.sp);
    cpu.sp = (cpu.sp + 2) & 0xFFFF;
    finish<14, 2, 2>();
}
template <int P>
void exec_ex_sp_ix() {
    uint32_t v = load_word(cpu.sp);
    store_word(cpu.sp, r16<P>());
    r16<P>() = v;
    memptr = v;
    finish<23, 2, 2>();
}
template <int P, class A>
void exec_push_ix() {
    cpu.sp = (cpu.sp - 2) & 0xFFFF;
    A::template push_word<12, 3>(cpu.sp, r16<P>());
    A::template finish<15, 2, 2, 15>();
}
template <int P>
void exec_jp_ix() {
    cpu.pc = r16<P>();
    m1_count += 2;
    add_time<8>();
}
template <int P>
void exec_ld_sp_ix() {
    cpu.sp = r16<P>();
    finish<10, 2, 2>();
}

// Register field with H and L read as the index halves.
template <int P, int F> constexpr int half_field() { return F == RH ? high_of<P>() : F == RL ? low_of<P>() : F; }

template <int P, uint32_t OP, class A>
constexpr OpcodeHandler index_handler() {
    constexpr int x = OP >> 6, y = (OP >> 3) & 7, z = OP & 7, p = y >> 1, q = y & 1;
    constexpr uint32_t own_prefix = P == PIX ? 0xDD : 0xFD;
    constexpr int H = high_of<P>(), L = low_of<P>();
    // DD op (IX) and FD op (IY); shown for IX. An op with no index form runs
    // as the prefix alone, the next byte then an instruction of its own.
    if constexpr (OP == own_prefix) return exec_double_prefix;  // DD DD, FD FD
    else if constexpr (x == 0) {
        if constexpr (z == 1 && q == 1) return exec_add_ix_rr<P, p == 2 ? P : p>;  // 09 19 29 39 ADD IX,rr
        else if constexpr (OP == 0x21) return exec_ld_ix_nn<P, A>;       // 21 LD IX,nn
        else if constexpr (OP == 0x22) return exec_ld_nn_rr<P, A>;       // 22 LD (nn),IX
        else if constexpr (OP == 0x2A) return exec_ld_rr_at_nn<P, A>;    // 2A LD IX,(nn)
        else if constexpr (OP == 0x23) return exec_inc_ix<P>;            // 23 INC IX
        else if constexpr (OP == 0x2B) return exec_dec_ix<P>;            // 2B DEC IX
        else if constexpr (OP == 0x24) return exec_inc_half<H>;          // 24 INC IXH
        else if constexpr (OP == 0x2C) return exec_inc_half<L>;          // 2C INC IXL
        else if constexpr (OP == 0x25) return exec_dec_half<H>;          // 25 DEC IXH
        else if constexpr (OP == 0x2D) return exec_dec_half<L>;          // 2D DEC IXL
        else if constexpr (OP == 0x26) return exec_ld_half_n<H, A>;      // 26 LD IXH,n
        else if constexpr (OP == 0x2E) return exec_ld_half_n<L, A>;      // 2E LD IXL,n
        else if constexpr (OP == 0x34) return exec_inc_at_ix<P, A>;      // 34 INC (IX+d)
        else if constexpr (OP == 0x35) return exec_dec_at_ix<P, A>;      // 35 DEC (IX+d)
        else if constexpr (OP == 0x36) return exec_ld_at_ix_n<P, A>;     // 36 LD (IX+d),n
        else return exec_lone_prefix;
    } else if constexpr (x == 1) {
        // 0x40-0x7F
        if constexpr (OP == 0x76) return exec_lone_prefix;               // 76: HALT after the prefix
        else if constexpr (z == 6) return exec_ld_r_at_ix<P, y>;         // 46 4E .. 7E LD r,(IX+d)
        else if constexpr (y == 6) return exec_ld_at_ix_r<P, z, A>;      // 70-77 LD (IX+d),r
        else if constexpr (y == 4 || y == 5 || z == 4 || z == 5) {       // LD with IXH or IXL
            constexpr int d = half_field<P, y>(), s = half_field<P, z>();
            if constexpr (d == s) return exec_index_nop;                 // 64 LD IXH,IXH, 6D LD IXL,IXL
            else return exec_ld_index_r_r<d, s>;
        } else return exec_lone_prefix;
    } else if constexpr (x == 2) {
        // 0x80-0xBF ADD ADC SUB SBC AND XOR OR CP
        if constexpr (z == 6) return exec_alu_at_ix<P, y>;               // 86 8E .. BE op (IX+d)
        else if constexpr (z == 4 || z == 5) return exec_alu_half<y, half_field<P, z>()>;  // 84 85 .. BD op IXH / IXL
        else return exec_lone_prefix;
    } else {
        if constexpr (OP == 0xCB) return P == PIX ? exec_ddcb_prefix : exec_fdcb_prefix;  // CB: DD CB d op
        else if constexpr (OP == 0xE1) return exec_pop_ix<P>;            // E1 POP IX
        else if constexpr (OP == 0xE3) return exec_ex_sp_ix<P>;          // E3 EX (SP),IX
        else if constexpr (OP == 0xE5) return exec_push_ix<P, A>;        // E5 PUSH IX
        else if constexpr (OP == 0xE9) return exec_jp_ix<P>;             // E9 JP (IX)
        else if constexpr (OP == 0xF9) return exec_ld_sp_ix<P>;          // F9 LD SP,IX
        else return exec_lone_prefix;
    }
}

template <int P, class A, std::size_t... I>
constexpr std::array<OpcodeHandler, 256> make_index_table(std::index_sequence<I...>) {
    return {index_handler<P, I, A>()...};
}
constexpr auto dd_handlers = make_index_table<PIX, PlainTiming>(std::make_index_sequence<256>());
constexpr auto fd_handlers = make_index_table<PIY, PlainTiming>(std::make_index_sequence<256>());

void fill_index_tables() {
    for (int i = 0; i < 256; i++) {
        dd_opcode_table[i] = dd_handlers[i];
        fd_opcode_table[i] = fd_handlers[i];
    }
}

}  // namespace z80

const std::array<OpcodeHandler, 256> dd_exact_handlers =
    z80::make_index_table<z80::PIX, z80::ExactTiming>(std::make_index_sequence<256>());
const std::array<OpcodeHandler, 256> fd_exact_handlers =
    z80::make_index_table<z80::PIY, z80::ExactTiming>(std::make_index_sequence<256>());
