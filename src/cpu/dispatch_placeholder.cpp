// Stands in until the instruction set is built.
#include "cpu/dispatch.h"

#include "cpu/registers.h"

OpcodeHandler opcode_table[256];
OpcodeHandler cb_opcode_table[256];
OpcodeHandler dd_opcode_table[256];
OpcodeHandler fd_opcode_table[256];
OpcodeHandler ed_opcode_table[256];
IndexedHandler ddcb_opcode_table[256];
IndexedHandler ddcb_exact_table[256];

void build_dispatch_tables() {}

// The prefix and the opcode are two fetches, so m1_count and PC both move by two; PC wraps from
// 0xFFFF to 1.
void exec_ed_nop() {
    cpu.tstates += 8;
    cpu.pc = (cpu.pc + 2) & 0xFFFF;
    m1_count += 2;
}
