// The main Z80's dispatch tables: one handler per opcode byte, each
// executing one whole instruction.
#pragma once
#include <cstdint>

using OpcodeHandler = void (*)();
using IndexedHandler = void (*)(uint32_t address);  // DD CB / FD CB: gets IX+d or IY+d

extern OpcodeHandler opcode_table[256];
extern OpcodeHandler cb_opcode_table[256];
extern OpcodeHandler dd_opcode_table[256];
extern OpcodeHandler fd_opcode_table[256];
extern OpcodeHandler ed_opcode_table[256];
extern IndexedHandler ddcb_opcode_table[256];
extern IndexedHandler ddcb_exact_table[256];

// Fills every table with the plain handlers (and builds the flag tables);
// may be called again to start over.
void build_dispatch_tables();

// An ED instruction without a function: 8 T-states, PC + 2, two M1 cycles.
void exec_ed_nop();
