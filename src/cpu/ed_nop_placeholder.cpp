// Stands in until the instruction set is built.
#include "cpu/dispatch.h"
#include "cpu/registers.h"

void exec_ed_nop() {
    cpu.pc = (cpu.pc + 2) & 0xFFFF;
    cpu.tstates += 8;
}
