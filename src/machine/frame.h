// Frame end, the per-frame host work and the line events: the per-frame
// timing state that the ports and the renderer read.
#pragma once
#include <cstdint>

// 1 for a benchmark run ("-bench"): 1,000 frames, then the statistics.
extern uint8_t benchmark_mode;

constexpr uint32_t OUTPUT_LINES_FULL = 480;
// A T-state no frame reaches: no line event is due after the last line.
constexpr uint32_t LINE_EVENT_NONE = 80000;

extern uint32_t line_event_times[OUTPUT_LINES_FULL];
extern uint32_t line_index;       // next output line to draw, 0-480
extern uint32_t next_line_event;  // T-state of the next line event
extern uint8_t trdos_active;      // 1 while the TR-DOS ROM is paged at 0000
extern uint8_t reset_held;        // bit 0: the reset button is held
