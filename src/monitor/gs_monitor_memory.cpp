// The card's side of the monitor: its disassembler copy, poke and backwards
// search, all reading the card's memory through its read windows.
#include "monitor/disassembler.h"
#include "monitor/monitor_memory.h"
#include "monitor/monitor_state.h"
#include "sound/gs/gs.h"

namespace {
uint16_t gs_address() { return uint16_t(gs_disasm_address); }
}  // namespace

// The card's plain read: no DAC latch, so looking never changes the sound.
uint8_t read_gs_memory(uint16_t address) { return gs_read_byte(address); }

void gs_poke_byte(uint16_t address, uint8_t value) {
    if (gs_read_windows[address >> 14] == GS_PAGE_ABSENT * GS_PAGE_BYTES) return;
    gs_memory[gs_read_offset(address)] = value;
}

void gs_find_prev_instruction() {
    gs_monitor_view.disasm_top = find_instruction_before(read_gs_memory, uint16_t(gs_monitor_view.disasm_top));
}

std::string gs_disasm_base() { return decode_base(read_gs_memory, gs_address()); }
std::string gs_disasm_cb() { return decode_cb(read_gs_memory, gs_address()); }
std::string gs_disasm_ddcb() { return decode_ddcb(read_gs_memory, gs_address()); }
std::string gs_disasm_fdcb() { return decode_fdcb(read_gs_memory, gs_address()); }
std::string gs_disasm_dd() { return decode_dd(read_gs_memory, gs_address()); }
std::string gs_disasm_fd() { return decode_fd(read_gs_memory, gs_address()); }
std::string gs_disasm_ed() { return decode_ed(read_gs_memory, gs_address()); }
DisasmLine gs_disasm_instruction() { return disassemble(read_gs_memory, gs_address()); }
