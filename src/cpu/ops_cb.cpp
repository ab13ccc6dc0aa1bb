// CB-prefixed instructions and the indexed DD CB / FD CB ones.
#include <algorithm>
#include <array>
#include <iterator>
#include <type_traits>
#include <utility>

#include "cpu/core.h"

OpcodeHandler cb_opcode_table[256];
IndexedHandler ddcb_opcode_table[256];
IndexedHandler ddcb_exact_table[256];

namespace z80 {

// The (HL) forms add all 15 T-states before their store, in both timings.
template <int KIND, int R, class A>
void exec_cb_rotate() {
    if constexpr (R == RM) {
        A::template finish<15, 2, 2, 0>();
        A::store(cpu.hl, shift_value<KIND>(load_byte(cpu.hl)));
    } else {
        finish<8, 2, 2>();
        r8<R>() = uint8_t(shift_value<KIND>(r8<R>()));
    }
}
template <int N, int R>
void exec_cb_bit() {
    if constexpr (R == RM) {
        finish<12, 2, 2>();
        uint32_t v = load_byte(cpu.hl);
        reg_f() = uint8_t((reg_f() & FLAG_C) | (bit_flags[N][v] & 0xD7) | ((memptr >> 8) & 0x28));
    } else {
        finish<8, 2, 2>();
        reg_f() = uint8_t((reg_f() & FLAG_C) | bit_flags[N][r8<R>()]);
    }
}
// RES and SET on (HL) change the write side's byte in place; the twins
// store the read side's byte changed.
template <int N, int R, class A>
void exec_cb_res() {
    if constexpr (R == RM) {
        A::template finish<15, 2, 2, 0>();
        uint32_t old = A::exact ? load_byte(cpu.hl) : 0;
        A::template update<0>(cpu.hl, old, [](uint32_t b) { return b & ~(1u << N); });
    } else {
        finish<8, 2, 2>();
        r8<R>() &= uint8_t(~(1u << N));
    }
}
template <int N, int R, class A>
void exec_cb_set() {
    if constexpr (R == RM) {
        A::template finish<15, 2, 2, 0>();
        uint32_t old = A::exact ? load_byte(cpu.hl) : 0;
        A::template update<0>(cpu.hl, old, [](uint32_t b) { return b | (1u << N); });
    } else {
        finish<8, 2, 2>();
        r8<R>() |= uint8_t(1u << N);
    }
}

// Only the (HL) forms that write have twins; the register forms and BIT
// are the same routine in both sets.
template <uint32_t OP, class A>
constexpr OpcodeHandler cb_handler() {
    constexpr int x = OP >> 6, y = (OP >> 3) & 7, z = OP & 7;
    using M = std::conditional_t<z == RM, A, PlainTiming>;
    if constexpr (x == 0) return exec_cb_rotate<y, z, M>;  // 0x00-0x3F RLC RRC RL RR SLA SRA SLL SRL r / (HL)
    else if constexpr (x == 1) return exec_cb_bit<y, z>;   // 0x40-0x7F BIT n,r / (HL)
    else if constexpr (x == 2) return exec_cb_res<y, z, M>;  // 0x80-0xBF RES n,r / (HL)
    else return exec_cb_set<y, z, M>;                        // 0xC0-0xFF SET n,r / (HL)
}

// The indexed forms' entries, on the registers themselves (core.h has the
// bodies a run also uses). A is the store's timing, so that the contended
// twin of each entry is the same body with another store.
template <int KIND, int R, class A>
void exec_ddcb_rotate(uint32_t ea) {
    TableCounters k;
    indexed_rotate<KIND, R, A>(k, ea);
}
// A only tells the two sets' BIT entries apart; BIT stores nothing.
template <int N, class A>
void exec_ddcb_bit(uint32_t ea) {
    TableCounters k;
    indexed_bit(k, N, ea);
}
template <int N, int R, class A>
void exec_ddcb_res(uint32_t ea) {
    TableCounters k;
    indexed_res_set<R, A>(k, ea, ~(1u << N), 0);
}
template <int N, int R, class A>
void exec_ddcb_set(uint32_t ea) {
    TableCounters k;
    indexed_res_set<R, A>(k, ea, ~0u, 1u << N);
}

template <uint32_t OP, class A>
constexpr IndexedHandler ddcb_handler() {
    constexpr int x = OP >> 6, y = (OP >> 3) & 7, z = OP & 7;
    // DD CB d op and FD CB d op, by op; z other than 6 copies the result to a register.
    if constexpr (x == 0) return exec_ddcb_rotate<y, z, A>;  // 0x00-0x3F RLC .. SRL (IX+d)[,r]
    else if constexpr (x == 1) return exec_ddcb_bit<y, A>;   // 0x40-0x7F BIT n,(IX+d)
    else if constexpr (x == 2) return exec_ddcb_res<y, z, A>;  // 0x80-0xBF RES n,(IX+d)[,r]
    else return exec_ddcb_set<y, z, A>;                        // 0xC0-0xFF SET n,(IX+d)[,r]
}

template <class A, std::size_t... I>
constexpr std::array<OpcodeHandler, 256> make_cb_table(std::index_sequence<I...>) {
    return {cb_handler<I, A>()...};
}
template <class A, std::size_t... I>
constexpr std::array<IndexedHandler, 256> make_ddcb_table(std::index_sequence<I...>) {
    return {ddcb_handler<I, A>()...};
}
constexpr auto cb_handlers = make_cb_table<PlainTiming>(std::make_index_sequence<256>());
constexpr auto ddcb_handlers = make_ddcb_table<PlainTiming>(std::make_index_sequence<256>());
constexpr auto ddcb_exact_handlers = make_ddcb_table<ExactTiming>(std::make_index_sequence<256>());

void fill_cb_table() {
    for (int i = 0; i < 256; i++) {
        cb_opcode_table[i] = cb_handlers[i];
        ddcb_opcode_table[i] = ddcb_handlers[i];
        ddcb_exact_table[i] = ddcb_exact_handlers[i];
    }
}

IndexedCbTables indexed_cb_tables() {
    if (dd_opcode_table[0xCB] != exec_ddcb_prefix || fd_opcode_table[0xCB] != exec_fdcb_prefix)
        return IndexedCbTables::OTHER;
    if (std::equal(std::begin(ddcb_opcode_table), std::end(ddcb_opcode_table), ddcb_handlers.begin()))
        return IndexedCbTables::PLAIN;
    if (std::equal(std::begin(ddcb_opcode_table), std::end(ddcb_opcode_table), ddcb_exact_handlers.begin()))
        return IndexedCbTables::EXACT;
    return IndexedCbTables::OTHER;
}

}  // namespace z80

const std::array<OpcodeHandler, 256> cb_exact_handlers =
    z80::make_cb_table<z80::ExactTiming>(std::make_index_sequence<256>());
