// Frame end, the per-frame host work and the line events: the per-frame
// timing state that the ports and the renderer read.
#pragma once
#include <cstdint>

constexpr uint32_t OUTPUT_LINES_FULL = 480;
constexpr uint32_t LINE_EVENT_NONE = 80000;  // after the last line: never reached in a frame

extern uint32_t line_event_times[OUTPUT_LINES_FULL];
extern uint32_t line_index;       // the next output line to draw
extern uint32_t next_line_event;  // T-state of the next line event
extern void (*line_renderer)();

// The KAY-1024's ROM page at 0x0000 by trdos_active | kay_rom_bit | kay_rom_select.
extern const uint8_t kay_rom_pages[8];

// Benchmark run ("-bench"): 1 for 1,000 frames, then the statistics.
extern uint8_t benchmark_mode;

// The T-state (divided by the turbo factor in turbo) at which the beeper bit
// (port #FE bit 4) or the MIC bit (bit 3, with MIC_OUT) was set; -1 while clear.
extern int32_t beeper_run_start;
extern int32_t tape_out_run_start;
// Set when the frame end is to ask to quit.
extern uint8_t exit_requested;

// A TR-DOS or snapshot boot waits for the next line event (or HALT).
extern uint8_t trdos_boot_pending;
