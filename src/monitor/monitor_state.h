// State of the two monitors: what outlives one monitor run (and the main
// loops, the frame end and the line events read), the view record of each
// monitor, and the cursors that the command loop and the panels share while
// a monitor runs.
#pragma once
#include <cstdint>
#include <string>

// Nonzero = stop before the instruction at that address.
using BreakpointMap = uint8_t[65536];
extern BreakpointMap breakpoint_map;     // main CPU
extern BreakpointMap gs_breakpoint_map;  // General Sound CPU
// 1 while any entry of breakpoint_map is set: the run loops test the map at
// every instruction only then. check_breakpoints_armed sets it from the map,
// after anything that may have changed it (a monitor run, start-up).
extern uint8_t breakpoints_armed;
void check_breakpoints_armed();
// Whether any entry is set; only reads, so a map never written stays unbacked
// (the kernel's zero page).
bool any_breakpoint(const BreakpointMap& map);

extern uint8_t monitor_window;  // 0 disassembly, 1 stack, 2 memory, 3 registers
extern uint8_t number_base;     // 0 hexadecimal, 1 decimal
extern uint8_t monitor_active;  // 1 while either monitor runs
extern uint8_t monitor_request;     // Delete (or End): open the monitor at the next frame end
extern uint8_t gs_monitor_request;  // with monitor_request: the General Sound CPU's monitor
// 1 while a step over has planted its breakpoint at return_addr.
extern uint8_t step_over_planted;
extern uint8_t gs_step_over_planted;

// Where the disassembly, stack and memory panels start drawing (low 16 bits
// count). The stack and memory cursors serve both monitors.
extern uint32_t disasm_address;
extern uint32_t gs_disasm_address;
extern uint32_t stack_panel_address;
extern uint32_t memory_panel_address;

// A pending NMI, set by the monitor's two NMI commands, taken by the main
// loops, dropped by the frame end after three frames.
enum : uint8_t {
    NMI_MAGIC = 0,   // pages the TR-DOS ROM in first
    NMI_SIMPLE = 1,  // does not
};
extern uint8_t nmi_request;
extern uint8_t nmi_kind;
extern uint8_t nmi_request_age;

constexpr int DISASM_LINES = 12;
constexpr int STACK_LINES = 12;
constexpr int MEMORY_LINES = 8;

struct MonitorView {
    // The disassembly cursor line, for step over.
    uint8_t is_call;
    uint16_t return_addr;  // the address after the cursor line's instruction
    uint8_t saved_byte;    // breakpoint map byte at return_addr before step over
    uint8_t opcode, opcode2;
    // First address of each window, 16 bits in 32-bit words.
    uint32_t disasm_top, stack_top, memory_top;
    uint8_t last_flags;  // F as the flags panel last showed it
    uint16_t line_addr[DISASM_LINES];
    // Line texts as built now and as last written to the screen; a line is
    // written only when they differ.
    std::string memory_lines[MEMORY_LINES], memory_prev[MEMORY_LINES];
    std::string stack_lines[STACK_LINES], stack_prev[STACK_LINES];
};
extern MonitorView monitor_view;
extern MonitorView gs_monitor_view;

// Cursors and scroll anchors of one monitor run; each monitor has its own.
struct MonitorCursors {
    uint8_t disasm_line;    // 0-11
    uint8_t stack_line;     // 0-11
    uint8_t memory_row;     // 0-7
    uint8_t memory_column;  // 0-7
    uint8_t register_row;   // 0-18, REGISTER_ROW_* order
    // Stored by the panels while drawing.
    uint16_t disasm_next_top, disasm_page_top;  // addresses of lines 1 and 11
    uint16_t stack_next_top, stack_page_top;    // lines 1 and 11
    uint16_t memory_next_top, memory_page_top;  // lines 1 and 7
};
extern MonitorCursors monitor_cursors;
extern MonitorCursors gs_monitor_cursors;

// Rows of the register window, top to bottom.
enum : uint8_t {
    REGISTER_ROW_PC, REGISTER_ROW_SP, REGISTER_ROW_IY, REGISTER_ROW_IX, REGISTER_ROW_HL,
    REGISTER_ROW_DE, REGISTER_ROW_BC, REGISTER_ROW_A, REGISTER_ROW_F, REGISTER_ROW_I,
    REGISTER_ROW_R, REGISTER_ROW_HL_ALT, REGISTER_ROW_DE_ALT, REGISTER_ROW_BC_ALT,
    REGISTER_ROW_A_ALT, REGISTER_ROW_F_ALT, REGISTER_ROW_IM, REGISTER_ROW_IFF1,
    REGISTER_ROW_IFF2,
};

// Start-up's state: both maps cleared over all 65,536 entries, every flag 0.
void reset_monitor_state();

// Whether F8 on an instruction starting with these two bytes runs to the
// next instruction instead of stepping: RST, CALL, CALL cc, DJNZ and the
// repeating block instructions.
bool is_call_like(uint8_t opcode, uint8_t opcode2);
// What the disassembly panel records for its cursor line.
void record_cursor_line(MonitorView& view, uint16_t address, uint8_t length, uint8_t opcode,
                        uint8_t opcode2);

// The set-up at every monitor entry and after the Snapshot menu: caches
// emptied, cursors home, windows at PC, SP - 4 (SP on stack line 2) and 0.
void set_up_view(MonitorView& view, MonitorCursors& cursors, uint32_t& view_disasm_address,
                 uint16_t pc, uint16_t sp, uint8_t f);
void set_up_monitor_view();     // from the main CPU
void gs_set_up_monitor_view();  // from the General Sound CPU
