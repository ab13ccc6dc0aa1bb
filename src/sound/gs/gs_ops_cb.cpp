// The card's CB set: rotates and shifts, BIT, RES and SET on a register or
// on the byte at (HL), one routine per code.
#include <array>
#include <utility>

#include "sound/gs/gs_ops.h"

namespace gsz80 {

template <uint32_t OP>
void exec_cb() {
    constexpr int x = OP >> 6, y = (OP >> 3) & 7, z = OP & 7;
    constexpr uint8_t bit = uint8_t(1u << y);
    if constexpr (z != 6) {
        uint8_t& r = r8<z>();
        if constexpr (x == 0) r = uint8_t(shift_value<y>(r));
        else if constexpr (x == 1) reg_f() = uint8_t((reg_f() & FLAG_C) | bit_flags[y][r]);
        else if constexpr (x == 2) r = uint8_t(r & ~bit);
        else r = uint8_t(r | bit);
        finish<8, 2, 2>();
    } else if constexpr (x == 1) {
        // BIT 5,(HL) alone reads without the latch.
        uint8_t v = y == 5 ? gs_load_byte(gs_cpu.hl) : gs_load_byte_dac(gs_cpu.hl);
        reg_f() = uint8_t((reg_f() & FLAG_C) | bit_flags[y][v]);
        finish<12, 2, 2>();
    } else {
        // The operand as read is latched; the result goes through the write
        // window (a ROM byte stays, the flags come from it).
        uint32_t address = gs_cpu.hl;
        uint8_t v = gs_load_byte_dac(address);
        uint8_t result;
        if constexpr (x == 0) result = uint8_t(shift_value<y>(v));
        else if constexpr (x == 2) result = uint8_t(v & ~bit);
        else result = uint8_t(v | bit);
        gs_store_byte(address, result);
        finish<15, 2, 2>();
    }
}

template <std::size_t... I>
constexpr std::array<GsHandler, 256> make_cb_table(std::index_sequence<I...>) {
    return {exec_cb<I>...};
}

}  // namespace gsz80

const std::array<GsHandler, 256> gs_cb_opcode_table = gsz80::make_cb_table(std::make_index_sequence<256>());
