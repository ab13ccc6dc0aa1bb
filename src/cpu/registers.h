// The main Z80's register file and side registers.
#pragma once
#include <cstdint>

// Pairs and PC sit in 32-bit slots whose upper halves stay 0. The af slot
// holds A in byte 0, F in byte 1, A' in byte 2 and F' in byte 3.
struct Z80Registers {
    uint32_t bc, de, hl, af;
    uint32_t bc_alt, de_alt, hl_alt;
    uint32_t sp, ix, iy, pc;
    uint32_t i, r;
    int32_t tstates;  // T-states since the start of the frame
    uint8_t im, iff1, iff2;
};

extern Z80Registers cpu;
extern uint32_t memptr;       // MEMPTR (WZ), upper half 0
extern uint32_t m1_count;     // M1 cycles not yet folded into R
extern uint32_t int_inhibit;  // 1 right after EI or DD DD / FD FD

constexpr int32_t INT_PULSE_TSTATES = 32;
constexpr int32_t INT_TSTATES_IM0 = 12;
constexpr int32_t INT_TSTATES_IM1 = 13;
constexpr int32_t INT_TSTATES_IM2 = 19;

// The Z80's reset: every register 0, interrupt mode 0 included, no M1
// cycles pending. MEMPTR and the EI delay are left as they are.
inline void clear_cpu_registers() {
    cpu = Z80Registers{};
    m1_count = 0;
}

// Takes a pending maskable interrupt (the loops decide when); "EI found" is
// fatal when called while int_inhibit is set.
void accept_interrupt();
// Folds m1_count into cpu.r (bit 7 kept); nothing when the count is 0.
void update_r_register();
// R as the program would read it now, without folding.
inline uint8_t current_r() { return uint8_t((cpu.r & 0x80) | ((cpu.r + m1_count) & 0x7F)); }
// R as stored by a snapshot: no M1 cycles pending.
inline void set_r_register(uint8_t value) {
    cpu.r = value;
    m1_count = 0;
}

// The four bytes of the af slot, for code outside the opcode handlers.
inline uint8_t get_a() { return uint8_t(cpu.af); }
inline uint8_t get_f() { return uint8_t(cpu.af >> 8); }
inline uint8_t get_a_alt() { return uint8_t(cpu.af >> 16); }
inline uint8_t get_f_alt() { return uint8_t(cpu.af >> 24); }
inline void set_a(uint8_t v) { cpu.af = (cpu.af & 0xFFFFFF00u) | v; }
inline void set_f(uint8_t v) { cpu.af = (cpu.af & 0xFFFF00FFu) | (uint32_t(v) << 8); }
inline void set_a_alt(uint8_t v) { cpu.af = (cpu.af & 0xFF00FFFFu) | (uint32_t(v) << 16); }
inline void set_f_alt(uint8_t v) { cpu.af = (cpu.af & 0x00FFFFFFu) | (uint32_t(v) << 24); }
// pc := word at sp, sp += 2; nothing else (RETN, RETI).
void pop_pc();
void pop_pc_reti();
