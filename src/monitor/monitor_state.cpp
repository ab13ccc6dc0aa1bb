/*
 * Holds the state both monitors work on and brings it to a known start. reset_monitor_state clears
 * the maps and flags, and set_up_view then places one monitor's windows by its CPU's PC and SP
 * before the panels draw. While drawing, the disassembly panel calls record_cursor_line to leave
 * what step over needs. breakpoints_armed summarises the main CPU's map alone and goes stale when
 * that map changes, until check_breakpoints_armed runs.
 */
#include "monitor/monitor_state.h"

#include <cstring>

#include "cpu/registers.h"
#include "sound/gs/gs.h"

BreakpointMap breakpoint_map;
BreakpointMap gs_breakpoint_map;
uint8_t breakpoints_armed;
uint8_t monitor_window, number_base, monitor_active;
uint8_t monitor_request, gs_monitor_request;
uint8_t step_over_planted, gs_step_over_planted;
uint32_t disasm_address, gs_disasm_address, stack_panel_address, memory_panel_address;
uint8_t nmi_request, nmi_kind, nmi_request_age;
MonitorView monitor_view;
MonitorView gs_monitor_view;
MonitorCursors monitor_cursors;
MonitorCursors gs_monitor_cursors;

bool any_breakpoint(const BreakpointMap& map) {
    uint64_t any = 0;
    // The parameter is a reference to the array, so sizeof gives all 65,536 bytes. That is a
    // multiple of 8, so the last word ends exactly at the end of the map.
    for (uint32_t a = 0; a < sizeof map; a += 8) {
        uint64_t word;
        std::memcpy(&word, map + a, 8);
        any |= word;
    }
    return any != 0;
}

// A map never written is only read: its pages stay unbacked.
void reset_monitor_state() {
    for (BreakpointMap* map : {&breakpoint_map, &gs_breakpoint_map})
        if (any_breakpoint(*map)) std::memset(*map, 0, sizeof *map);
    monitor_window = number_base = monitor_active = 0;
    monitor_request = gs_monitor_request = 0;
    step_over_planted = gs_step_over_planted = 0;
    nmi_request = nmi_kind = nmi_request_age = 0;
    breakpoints_armed = 0;
}

void check_breakpoints_armed() {
    breakpoints_armed = any_breakpoint(breakpoint_map);
}

// LD A,C (0x79) is not call-like: running at full speed over it would let
// interrupts in where the user asked for one step.
bool is_call_like(uint8_t opcode, uint8_t opcode2) {
    // The mask drops bits 3-5, which hold the RST target or the condition: 0xDC & 0xC7 is 0xC4, so
    // CALL C matches.
    if ((opcode & 0xC7) == 0xC7 || (opcode & 0xC7) == 0xC4) return true;  // RST, CALL cc
    if (opcode == 0xCD || opcode == 0x10) return true;                    // CALL, DJNZ
    // Bits 0, 1 and 3 are ignored, which accepts B0-B3 and B8-BB. LDI, 0xA0, does not repeat and
    // fails the test.
    return opcode == 0xED && (opcode2 & 0xF4) == 0xB0;  // LDIR CPIR INIR OTIR LDDR CPDR INDR OTDR
}

void record_cursor_line(MonitorView& view, uint16_t address, uint8_t length, uint8_t opcode,
                        uint8_t opcode2) {
    // Wraps at 64 KB: three bytes at 0xFFFE return to 0x0001.
    view.return_addr = uint16_t(address + length);
    view.opcode = opcode;
    view.opcode2 = opcode2;
    view.is_call = is_call_like(opcode, opcode2);
}

void set_up_view(MonitorView& view, MonitorCursors& cursors, uint32_t& view_disasm_address,
                 uint16_t pc, uint16_t sp, uint8_t f) {
    for (auto* lines : {view.memory_lines, view.memory_prev})
        for (int i = 0; i < MEMORY_LINES; i++) lines[i].clear();
    for (auto* lines : {view.stack_lines, view.stack_prev})
        for (int i = 0; i < STACK_LINES; i++) lines[i].clear();
    view.last_flags = uint8_t(f + 1);  // differs from F: the flags are drawn once
    cursors.disasm_line = 0;
    cursors.stack_line = 2;
    cursors.memory_row = cursors.memory_column = 0;
    cursors.register_row = REGISTER_ROW_PC;
    view_disasm_address = view.disasm_top = pc;
    // The stack and memory start addresses are shared, so setting up either monitor moves them for
    // both. The subtraction wraps: SP = 0x0002 starts the window at 0xFFFE.
    stack_panel_address = view.stack_top = uint16_t(sp - 4);
    memory_panel_address = view.memory_top = 0;
}

namespace {
uint8_t flags_of(const Z80Registers& regs) { return uint8_t(regs.af >> 8); }
}  // namespace

void set_up_monitor_view() {
    set_up_view(monitor_view, monitor_cursors, disasm_address, uint16_t(cpu.pc), uint16_t(cpu.sp),
                flags_of(cpu));
}
void gs_set_up_monitor_view() {
    set_up_view(gs_monitor_view, gs_monitor_cursors, gs_disasm_address, uint16_t(gs_cpu.pc),
                uint16_t(gs_cpu.sp), flags_of(gs_cpu));
}
