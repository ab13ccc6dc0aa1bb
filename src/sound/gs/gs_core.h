// The General Sound card's own Z80: a core beside the main one that shares
// only its flag and ALU tables and the register type. Each table entry is a
// routine that does its whole instruction: pc, T-states (counted from the
// last interrupt period boundary), 420 budget units per T-state and the M1
// count. No MEMPTR, no EI delay, no contention.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>

#include "cpu/registers.h"
#include "sound/gs/gs_board.h"
#include "sound/gs/gs_run.h"
#include "sound/gs/gs_timebase.h"

extern Z80Registers gs_cpu;
// M1 cycles not yet folded into gs_cpu.r.
extern uint32_t gs_m1_count;

using GsHandler = void (*)();
// DD CB d op and FD CB d op, indexed by op; the routine gets IX + d or IY + d.
using GsIndexedBitHandler = void (*)(uint32_t address);

extern const std::array<GsHandler, 256> gs_opcode_table;
extern const std::array<GsHandler, 256> gs_cb_opcode_table;
extern const std::array<GsHandler, 256> gs_ed_opcode_table;
extern const std::array<GsHandler, 256> gs_dd_opcode_table;
extern const std::array<GsHandler, 256> gs_fd_opcode_table;
extern const std::array<GsIndexedBitHandler, 256> gs_ddcb_opcode_table;

// One instruction of the card, its interrupt first when the period is over:
// a compare, a fetch through the window table and one table call.
inline void gs_step() {
    if (uint32_t(gs_cpu.tstates) >= gs_int_period) gs_take_interrupt();
    gs_opcode_table[gs_memory[gs_read_offset(gs_cpu.pc)]]();
}

// The card runs behind the main CPU and catches up only where its state can
// be seen: at the Spectrum's accesses to #BB and #B3, before the monitor and
// at the frame end. Catching up runs exactly the instructions the
// interleave would have run by then, so nothing observable changes. While a
// card breakpoint is set the loops interleave instruction by instruction.
//
// It runs gs_step's instructions with one compare each: every instruction
// credits the budget 420 units a T-state and nothing else changes it while
// the card runs, so the T-state at which the budget turns positive is known
// at the start of a run, and the run goes on until that or the period
// boundary, whichever comes first.
extern uint8_t gs_exact_interleave;
inline void gs_catch_up() {
    while (gs_budget <= 0) {
        gs_step();
        uint32_t t = uint32_t(gs_cpu.tstates);
        if (t >= gs_int_period || gs_budget > 0) continue;
        uint64_t left = uint64_t(-int64_t(gs_budget)) / uint32_t(GS_TSTATE_UNITS);
        uint32_t end = uint32_t(std::min<uint64_t>(gs_int_period, t + left + 1));
        while (uint32_t(gs_cpu.tstates) < end) gs_opcode_table[gs_memory[gs_read_offset(gs_cpu.pc)]]();
    }
}
// Sets gs_exact_interleave from the card's breakpoint map; after anything
// that may have changed it.
void gs_check_breakpoints();

// Folds gs_m1_count into R (bit 7 kept); nothing when the count is 0.
void gs_update_r_register();
// R as the program would read it now.
inline uint8_t gs_current_r() { return uint8_t((gs_cpu.r & 0x80) | ((gs_cpu.r + gs_m1_count) & 0x7F)); }

// For the ED handlers: pc := the word at SP (no DAC latch), SP += 2; IFF1
// and IFF2 are left to the caller.
void gs_pop_pc();
void gs_pop_pc_reti();
// HL + v + carry with the flags set; the caller stores HL.
uint16_t gs_adc_hl(uint16_t v);
// HL := HL - v - carry, flags set.
void gs_sbc_hl(uint16_t v);

// The routines the DD, FD and ED tables use for their codes without a
// function of their own.
void gs_exec_lone_prefix();
void gs_exec_ed_nop();
