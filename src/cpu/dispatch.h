// The main Z80's dispatch tables: one handler per opcode byte, each
// executing one whole instruction.
#pragma once
#include <cstdint>

#include "cpu/memory.h"
#include "cpu/registers.h"

using OpcodeHandler = void (*)();
using IndexedHandler = void (*)(uint32_t address);  // DD CB / FD CB: gets IX+d or IY+d

extern OpcodeHandler opcode_table[256];
extern OpcodeHandler cb_opcode_table[256];
extern OpcodeHandler dd_opcode_table[256];
extern OpcodeHandler fd_opcode_table[256];
extern OpcodeHandler ed_opcode_table[256];
extern IndexedHandler ddcb_opcode_table[256];
extern IndexedHandler ddcb_exact_table[256];

// Fills every table with the plain handlers; may be called again to start
// over.
void build_dispatch_tables();

// One instruction at pc: a shift, a mask, two loads and the call.
inline void execute_instruction() {
    uint32_t pc = cpu.pc;
    opcode_table[memory[read_page_table[pc >> 11] + (pc & 0x7FF)]]();
}

// Instructions one after another while cpu.tstates < limit, with the same
// results as execute_instruction in a loop; pc and the counters stay in host
// registers in between. The unprefixed handlers of the plain table run in
// place, and so do BIT, RES and SET on (IX+d) and (IY+d) while the indexed
// tables are as built (the tables change only at start-up, which this looks
// at first); a patched table is run through, one call per instruction.
void run_instructions(int32_t limit);

// Handlers that start-up writes into the tables by model and setting. The
// two "_alt" ones run exactly as the handlers they replace; they only mark
// the slot as the one a model (LD A,I outside the Sinclair family) or a
// setting (OUT (n),A with BC_ONLY_1FFD, whose port the decoder tells by BC)
// gets, so the tables show which configuration they were built for.
void exec_ei();                  // base FB
void exec_ld_l_hl_scorpion();    // base 6E on the Scorpion with a ROM above 64 KB
void exec_out_n_a_alt();         // base D3 with BC_ONLY_1FFD (Scorpion, KAY-1024)
void exec_ld_a_i_alt();          // ED 57 outside the Sinclair family
void exec_ld_a_r_pentagon();     // ED 5F outside the Sinclair family
void exec_out_c_ff();            // ED 71 with Z84
void exec_out_c_0();             // ED 71 as built
// The 8-T-state, two-byte ED no-op; the ED F9, FA and FB traps end with it.
void exec_ed_nop();
void exec_halt();

// The Scorpion's ROM-set switch of LD L,(HL) at 0xE4B4.
extern uint32_t scorpion_rom_set;  // 0, 63, 68 or 73; the machine reset clears it
void select_scorpion_rom_set();
