// Frame end, the per-frame host work, line events and the TR-DOS ROM hooks.
#pragma once
#include <cstdint>

// 1 for a benchmark run ("-bench"): 1,000 frames, then the statistics.
extern uint8_t benchmark_mode;

// The T-state (divided by the turbo factor in turbo) at which the beeper bit
// (port #FE bit 4) or the MIC bit (bit 3, with MIC_OUT) was set; -1 while clear.
extern int32_t beeper_run_start;
extern int32_t tape_out_run_start;
// Set when the frame end is to ask to quit.
extern uint8_t exit_requested;

// Disk index-pulse timer advanced by the line events.
extern uint16_t index_pulse_counter;
extern uint16_t index_pulse_period;
extern uint16_t index_pulse_width;
// A TR-DOS or snapshot boot waits for the next line event (or HALT).
extern uint8_t trdos_boot_pending;
// The output line the next line event draws (0-479; 480 when the frame is drawn).
extern uint32_t line_index;
