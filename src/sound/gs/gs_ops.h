// Building blocks of the card's opcode handlers (internal to sound/gs/).
// Each handler is an instantiation of a family template whose registers,
// T-states and length are template constants, so each table entry is
// straight-line code with its budget credit as an immediate.
#pragma once
#include <bit>
#include <cstdint>

#include "cpu/flags.h"
#include "sound/gs/gs_core.h"
#include "sound/gs/gs_timebase.h"

static_assert(std::endian::native == std::endian::little, "register slots are addressed by byte");

namespace gsz80 {

// 8-bit operands in the CB/ALU field order, then F and the index halves.
enum R8 : int { RB = 0, RC, RD, RE, RH, RL, RM, RA, RF, RIXH, RIXL, RIYH, RIYL };
// Pairs in the PUSH/POP order plus SP and the index registers.
enum R16 : int { PBC = 0, PDE, PHL, PSP, PAF, PIX, PIY };

inline uint8_t* slot_bytes(uint32_t& slot) { return reinterpret_cast<uint8_t*>(&slot); }

template <int R>
inline uint8_t& r8() {
    static_assert(R != RM, "memory operand has no register");
    if constexpr (R == RB) return slot_bytes(gs_cpu.bc)[1];
    else if constexpr (R == RC) return slot_bytes(gs_cpu.bc)[0];
    else if constexpr (R == RD) return slot_bytes(gs_cpu.de)[1];
    else if constexpr (R == RE) return slot_bytes(gs_cpu.de)[0];
    else if constexpr (R == RH) return slot_bytes(gs_cpu.hl)[1];
    else if constexpr (R == RL) return slot_bytes(gs_cpu.hl)[0];
    else if constexpr (R == RA) return slot_bytes(gs_cpu.af)[0];
    else if constexpr (R == RF) return slot_bytes(gs_cpu.af)[1];
    else if constexpr (R == RIXH) return slot_bytes(gs_cpu.ix)[1];
    else if constexpr (R == RIXL) return slot_bytes(gs_cpu.ix)[0];
    else if constexpr (R == RIYH) return slot_bytes(gs_cpu.iy)[1];
    else return slot_bytes(gs_cpu.iy)[0];
}
inline uint8_t& reg_a() { return r8<RA>(); }
inline uint8_t& reg_f() { return r8<RF>(); }

template <int P>
inline uint32_t& r16() {
    static_assert(P != PAF, "AF is not a plain pair slot");
    if constexpr (P == PBC) return gs_cpu.bc;
    else if constexpr (P == PDE) return gs_cpu.de;
    else if constexpr (P == PHL) return gs_cpu.hl;
    else if constexpr (P == PSP) return gs_cpu.sp;
    else if constexpr (P == PIX) return gs_cpu.ix;
    else return gs_cpu.iy;
}
// A pair as a 16-bit value, whatever its slot's upper half holds.
template <int P> inline uint32_t pair() { return r16<P>() & 0xFFFF; }

// A and F from a table word (A low, F high) in one store.
inline void set_af_word(uint32_t word) {
    slot_bytes(gs_cpu.af)[0] = uint8_t(word);
    slot_bytes(gs_cpu.af)[1] = uint8_t(word >> 8);
}

template <uint32_t T>
inline void add_time() {
    gs_cpu.tstates = int32_t(uint32_t(gs_cpu.tstates) + T);
    credit_gs_budget(int32_t(T * uint32_t(GS_TSTATE_UNITS)));
}
// The bookkeeping of every handler: M1 cycles, pc step, T-states, budget.
template <uint32_t T, uint32_t Length, uint32_t M1>
inline void finish() {
    gs_m1_count += M1;
    gs_cpu.pc = (gs_cpu.pc + Length) & 0xFFFF;
    add_time<T>();
}
// A jump's bookkeeping: pc := target instead of the step.
template <uint32_t T, uint32_t M1>
inline void finish_at(uint32_t target) {
    gs_m1_count += M1;
    gs_cpu.pc = target & 0xFFFF;
    add_time<T>();
}

// Operand bytes after the opcode, read with the latch.
inline uint32_t operand_byte(uint32_t offset) { return gs_load_byte_dac(gs_cpu.pc + offset); }
inline uint32_t operand_word(uint32_t offset) { return gs_load_word_dac(gs_cpu.pc + offset); }
inline uint32_t displaced(uint32_t base, uint32_t d) { return (base + uint32_t(int32_t(int8_t(d)))) & 0xFFFF; }

enum AluOp : int { ALU_ADD = 0, ALU_ADC, ALU_SUB, ALU_SBC, ALU_AND, ALU_XOR, ALU_OR, ALU_CP };
template <int OP>
inline void alu(uint32_t v) {
    uint32_t i = reg_a() | (v << 8);
    if constexpr (OP == ALU_ADD) set_af_word(add_table[i]);
    else if constexpr (OP == ALU_ADC) set_af_word(adc_table[((reg_f() & FLAG_C) << 16) | i]);
    else if constexpr (OP == ALU_SUB) set_af_word(sub_table[i]);
    else if constexpr (OP == ALU_SBC) set_af_word(sbc_table[((reg_f() & FLAG_C) << 16) | i]);
    // The logical operations' flags from the 256-byte table of the result
    // (no 128 KB table's cache misses).
    else if constexpr (OP == ALU_AND) {
        uint32_t r = reg_a() & v;
        set_af_word(r | uint32_t(sz53p_flags[r] | FLAG_H) << 8);
    } else if constexpr (OP == ALU_XOR) {
        uint32_t r = (reg_a() ^ v) & 0xFF;
        set_af_word(r | uint32_t(sz53p_flags[r]) << 8);
    } else if constexpr (OP == ALU_OR) {
        uint32_t r = (reg_a() | v) & 0xFF;
        set_af_word(r | uint32_t(sz53p_flags[r]) << 8);
    } else reg_f() = cp_flags[i];
}

// ADD HL,rr / ADD IX,rr / ADD IY,rr: S, Z and P/V kept, H and C the carries
// out of bits 11 and 15, flags 5 and 3 from the result's high byte.
inline uint32_t add_word(uint32_t a, uint32_t v) {
    uint32_t sum = a + v;
    reg_f() = uint8_t((reg_f() & 0xC4) | (((a & 0x0FFF) + (v & 0x0FFF)) > 0x0FFF ? FLAG_H : 0) | (sum >> 16) |
                      ((sum >> 8) & 0x28));
    return sum & 0xFFFF;
}

// The stack: words written through the store routine, which splits a word
// across a window end; pops read with the latch.
inline void push(uint32_t value) {
    gs_cpu.sp = (gs_cpu.sp - 2) & 0xFFFF;
    gs_store_word(gs_cpu.sp, uint16_t(value));
}
inline uint32_t pop_latching() {
    uint32_t v = gs_load_word_dac(gs_cpu.sp);
    gs_cpu.sp = (gs_cpu.sp + 2) & 0xFFFF;
    return v;
}

// LD (nn),rr and LD rr,(nn) of the ED and index sets: nn after the two
// prefix bytes, all reads latching.
template <int P>
inline void exec_ld_at_nn_rr() {
    gs_store_word(operand_word(2), uint16_t(pair<P>()));
    finish<20, 4, 2>();
}
template <int P>
inline void exec_ld_rr_at_nn() {
    r16<P>() = gs_load_word_dac(operand_word(2));
    finish<20, 4, 2>();
}

// Condition codes in opcode order: NZ Z NC C PO PE P M.
template <int CC>
inline bool condition() {
    uint32_t f = reg_f();
    if constexpr (CC == 0) return !(f & FLAG_Z);
    else if constexpr (CC == 1) return f & FLAG_Z;
    else if constexpr (CC == 2) return !(f & FLAG_C);
    else if constexpr (CC == 3) return f & FLAG_C;
    else if constexpr (CC == 4) return !(f & FLAG_PV);
    else if constexpr (CC == 5) return f & FLAG_PV;
    else if constexpr (CC == 6) return !(f & FLAG_S);
    else return f & FLAG_S;
}

// Rotates and shifts by the CB operation field: F := the flags entry (the
// whole of F), the result returned. RL and RR index by the carry as well.
template <int KIND>
inline uint32_t shift_value(uint32_t v) {
    constexpr bool through_carry = KIND == 2 || KIND == 3;
    const uint8_t* t = KIND == 0   ? rlc_table.data()
                       : KIND == 1 ? rrc_table.data()
                       : KIND == 2 ? rl_table.data()
                       : KIND == 3 ? rr_table.data()
                       : KIND == 4 ? sla_table.data()
                       : KIND == 5 ? sra_table.data()
                       : KIND == 6 ? sll_table.data()
                                   : srl_table.data();
    uint32_t i = through_carry ? v | ((reg_f() & FLAG_C) << 8) : v;
    reg_f() = t[i];
    return t[(through_carry ? 512 : 256) + i];
}

// What the period boundary does to the CPU: the period is taken off, the
// acceptance time is charged whether or not interrupts are enabled, and
// with IFF1 set the return address is pushed and pc jumps. Any mode other
// than 0 and 1 (a snapshot can bring one) is served as IM 2.
inline void accept_interrupt() {
    uint32_t im = gs_cpu.im;
    uint32_t cost = im == 0 ? 12 : im == 1 ? 13 : 19;
    gs_cpu.tstates = int32_t(uint32_t(gs_cpu.tstates) - gs_int_period + cost);
    credit_gs_budget(int32_t(cost * uint32_t(GS_TSTATE_UNITS)));
    if (gs_cpu.iff1 != 1) return;
    gs_cpu.iff1 = gs_cpu.iff2 = 0;
    uint32_t sp = (gs_cpu.sp - 2) & 0xFFFF;
    gs_cpu.sp = sp;
    uint32_t pc = gs_cpu.pc & 0xFFFF;
    if (gs_read_byte(pc) == 0x76) pc = (pc + 1) & 0xFFFF;
    gs_write_byte(sp, uint8_t(pc));
    gs_write_byte(sp + 1, uint8_t(pc >> 8));
    gs_cpu.pc = im <= 1 ? 0x0038 : gs_read_word(((gs_cpu.i & 0xFF) << 8) | 0xFF);
}

}  // namespace gsz80
