/*
 * Holds the Z80's registers and the steps that change them outside the opcode handlers proper:
 * folding M1 cycles into R, entering an interrupt and popping a return address.
 */
#include "cpu/registers.h"

#include "cpu/memory.h"
#include "frontend/fatal_error.h"
#include "sound/gs/gs_timebase.h"

Z80Registers cpu;
uint32_t memptr;
uint32_t m1_count;
uint32_t int_inhibit;

void update_r_register() {
    if (m1_count == 0) return;
    // The sum is cut to seven bits, so 0x7F plus 2 gives 0x01 and bit 7 is untouched.
    cpu.r = (cpu.r & 0x80) + (((cpu.r & 0x7F) + m1_count) & 0x7F);
    m1_count = 0;
}

void accept_interrupt() {
    if (cpu.iff1 == 0) return;
    if (int_inhibit != 0) fatal_error("EI found");
    int32_t cost = 0;
    switch (cpu.im) {
    case 0: cost = INT_TSTATES_IM0; break;
    case 1: cost = INT_TSTATES_IM1; break;
    case 2: cost = INT_TSTATES_IM2; break;
    default: break;
    }
    cpu.tstates += cost;
    charge_gs_budget(gs_cost_table[cost]);
    cpu.iff1 = 0;
    cpu.iff2 = 0;
    // IM 2 takes the low vector byte as 0xFF: I = 0x3F reads the handler's address at 0x3FFF.
    uint32_t target = cpu.im == 2 ? read_word(((cpu.i & 0xFF) << 8) | 0xFF) : 0x0038;
    // A HALT is stepped over whether or not it has run yet.
    if (read_byte(cpu.pc) == 0x76) cpu.pc = (cpu.pc + 1) & 0xFFFF;
    cpu.sp = (cpu.sp - 2) & 0xFFFF;
    store_word(cpu.sp, cpu.pc);
    cpu.pc = target;
    memptr = target;
}

void pop_pc() {
    cpu.pc = read_word(cpu.sp);
    cpu.sp = (cpu.sp + 2) & 0xFFFF;
}
void pop_pc_reti() {
    cpu.pc = read_word(cpu.sp);
    cpu.sp = (cpu.sp + 2) & 0xFFFF;
}
