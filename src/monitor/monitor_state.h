// State of the monitor that outlives one monitor run and that the main
// loops, the frame end and the line events read.
#pragma once
#include <cstdint>

// Nonzero = stop before the instruction at that address.
using BreakpointMap = uint8_t[65536];
extern BreakpointMap breakpoint_map;     // main CPU
extern BreakpointMap gs_breakpoint_map;  // General Sound CPU

extern uint8_t breakpoint_count;
extern uint8_t monitor_window;  // 0 disassembly, 1 stack, 2 memory, 3 registers
extern uint8_t number_base;     // 0 hexadecimal, 1 decimal
extern uint8_t monitor_active;  // 1 while either monitor runs
extern uint8_t monitor_request;     // Delete (or End): open the monitor at the next frame end
extern uint8_t gs_monitor_request;  // with monitor_request: the General Sound CPU's monitor

// A pending NMI, set by the monitor's two NMI commands, taken by the main
// loops, dropped by the frame end after three frames.
enum : uint8_t {
    NMI_MAGIC = 0,   // pages the TR-DOS ROM in first
    NMI_SIMPLE = 1,  // does not
};
extern uint8_t nmi_request;
extern uint8_t nmi_kind;
extern uint8_t nmi_request_age;

// Start-up's state: both maps cleared over all 65,536 entries, every flag 0.
void reset_monitor_state();
