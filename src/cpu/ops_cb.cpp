// CB-prefixed instructions and the indexed DD CB / FD CB ones.
#include <array>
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

// The indexed forms: the whole count first, then the work; a copy column
// other than 6 also receives the result (H and L of hl, not index halves).
// The store goes through a template parameter so that the contended twin
// of each handler is the same code with another store.
using StoreFn = void (*)(uint32_t, uint32_t);

template <int R>
inline void copy_result(uint32_t r) {
    if constexpr (R != RM) r8<R>() = uint8_t(r);
}
template <int KIND, int R, StoreFn STORE>
void exec_ddcb_rotate(uint32_t ea) {
    add_time<23>();
    uint32_t r = shift_value<KIND>(load_byte(ea));
    copy_result<R>(r);
    STORE(ea, r);
}
// STORE only tells the two sets' BIT handlers apart; BIT stores nothing.
template <int N, StoreFn STORE>
void exec_ddcb_bit(uint32_t ea) {
    add_time<20>();
    uint32_t v = load_byte(ea);
    reg_f() = uint8_t((reg_f() & FLAG_C) | (bit_flags[N][v] & 0xD7) | ((memptr >> 8) & 0x28));
}
template <int N, int R, StoreFn STORE>
void exec_ddcb_res(uint32_t ea) {
    add_time<23>();
    uint32_t r = load_byte(ea) & ~(1u << N);
    copy_result<R>(r);
    STORE(ea, r);
}
template <int N, int R, StoreFn STORE>
void exec_ddcb_set(uint32_t ea) {
    add_time<23>();
    uint32_t r = load_byte(ea) | (1u << N);
    copy_result<R>(r);
    STORE(ea, r);
}

inline void plain_store(uint32_t address, uint32_t value) { store_byte(address, value); }
inline void contended_store(uint32_t address, uint32_t value) { store_byte_contended(address, value); }

template <uint32_t OP, StoreFn STORE>
constexpr IndexedHandler ddcb_handler() {
    constexpr int x = OP >> 6, y = (OP >> 3) & 7, z = OP & 7;
    // DD CB d op and FD CB d op, by op; z other than 6 copies the result to a register.
    if constexpr (x == 0) return exec_ddcb_rotate<y, z, STORE>;  // 0x00-0x3F RLC .. SRL (IX+d)[,r]
    else if constexpr (x == 1) return exec_ddcb_bit<y, STORE>;   // 0x40-0x7F BIT n,(IX+d)
    else if constexpr (x == 2) return exec_ddcb_res<y, z, STORE>;  // 0x80-0xBF RES n,(IX+d)[,r]
    else return exec_ddcb_set<y, z, STORE>;                        // 0xC0-0xFF SET n,(IX+d)[,r]
}

template <class A, std::size_t... I>
constexpr std::array<OpcodeHandler, 256> make_cb_table(std::index_sequence<I...>) {
    return {cb_handler<I, A>()...};
}
template <StoreFn STORE, std::size_t... I>
constexpr std::array<IndexedHandler, 256> make_ddcb_table(std::index_sequence<I...>) {
    return {ddcb_handler<I, STORE>()...};
}
constexpr auto cb_handlers = make_cb_table<PlainTiming>(std::make_index_sequence<256>());
constexpr auto ddcb_handlers = make_ddcb_table<plain_store>(std::make_index_sequence<256>());
constexpr auto ddcb_exact_handlers = make_ddcb_table<contended_store>(std::make_index_sequence<256>());

void fill_cb_table() {
    for (int i = 0; i < 256; i++) {
        cb_opcode_table[i] = cb_handlers[i];
        ddcb_opcode_table[i] = ddcb_handlers[i];
        ddcb_exact_table[i] = ddcb_exact_handlers[i];
    }
}

}  // namespace z80

const std::array<OpcodeHandler, 256> cb_exact_handlers =
    z80::make_cb_table<z80::ExactTiming>(std::make_index_sequence<256>());
