// The card's indexed bit instructions, DD CB d op and FD CB d op, by op:
// rotates, shifts, RES and SET on the byte at the effective address, with
// the undocumented copy of the result into a register, and BIT. Each
// routine charges the whole instruction's time; its prefix routine has
// counted the M1 cycles and moves pc.
#include <array>
#include <utility>

#include "sound/gs/gs_ops.h"

namespace gsz80 {

// The operand as read is latched; the result goes through the write window
// (a ROM byte stays), and for r other than 6 into that register as well.
template <uint32_t OP>
void exec_indexed_bit(uint32_t address) {
    constexpr int x = OP >> 6, n = (OP >> 3) & 7, r = OP & 7;
    constexpr uint8_t bit = uint8_t(1u << n);
    uint8_t v = gs_load_byte_dac(address);
    uint8_t result;
    if constexpr (x == 0) result = uint8_t(shift_value<n>(v));
    else if constexpr (x == 2) result = uint8_t(v & ~bit);
    else result = uint8_t(v | bit);
    if constexpr (r != RM) r8<r>() = result;
    gs_store_byte(address, result);
    add_time<23>();
}
// Flags 5 and 3 from the operand masked with the tested bit, not from the
// address: this core keeps no MEMPTR.
template <int N>
void exec_indexed_bit_test(uint32_t address) {
    uint8_t v = gs_load_byte_dac(address);
    reg_f() = uint8_t((reg_f() & FLAG_C) | bit_flags[N][v]);
    add_time<20>();
}

template <uint32_t OP>
constexpr GsIndexedBitHandler indexed_bit_handler() {
    if constexpr ((OP >> 6) == 1) return exec_indexed_bit_test<(OP >> 3) & 7>;
    else return exec_indexed_bit<OP>;
}

template <std::size_t... I>
constexpr std::array<GsIndexedBitHandler, 256> make_indexed_bit_table(std::index_sequence<I...>) {
    return {indexed_bit_handler<I>()...};
}

}  // namespace gsz80

const std::array<GsIndexedBitHandler, 256> gs_ddcb_opcode_table =
    gsz80::make_indexed_bit_table(std::make_index_sequence<256>());
