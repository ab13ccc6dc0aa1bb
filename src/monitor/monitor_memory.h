// The monitor's own memory routines: the poke that edits what the CPU reads
// (ROM included) and the backwards instruction search of the disassembly.
#pragma once
#include <cstdint>

#include "monitor/disassembler.h"

// Writes into the page that serves reads at the address, so a mapped ROM is
// changed in place. A poke into the shared empty page is ignored: that page
// stands for every absent bank at once.
void poke_byte(uint16_t address, uint8_t value);
// The same for the card's memory through its read windows; its absent-memory
// page is never written.
void gs_poke_byte(uint16_t address, uint8_t value);

// The start of the instruction taken to end just before `top`: the longest
// of 4, 3 and 2 bytes back whose first bytes have that length, else one
// byte back. Whether that instruction really ends at `top` is not checked.
uint16_t find_instruction_before(ByteReader read, uint16_t top);
// Move monitor_view's (gs_monitor_view's) disasm_top back one instruction.
void find_prev_instruction();
void gs_find_prev_instruction();
