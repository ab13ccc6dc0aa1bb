// The frame end, the per-frame host work and pacing, the line events and the
// TR-DOS ROM hooks.
#pragma once
#include <cstdint>

#include "machine/machine_state.h"  // exit_requested and the other requests

// ---- The frame end (frame.cpp) ----

void end_frame();
// The real chip and the sound output fall silent before a menu, the monitor
// or the exit question.
void mute_all_sound();
// Loads selected_file by selected_file_type through the load chain (nothing
// when it is empty) and sets the border again: the main menu's load at the
// frame end, or the monitor's menu (`from_monitor`).
void load_selected_file(bool from_monitor = false);
// Key scan-code state, cleared before a monitor opens.
extern uint8_t scancode_state[128];

// ---- The per-frame host work (host_frame.cpp) ----

constexpr uint32_t BENCH_FRAMES = 1000;
constexpr uint32_t AUDIO_STALL_NS = 200'000'000;  // a silent sound device stops pacing after this

// The T-state (divided by the turbo factor in turbo) at which the beeper bit
// (port #FE bit 4) or the MIC bit (bit 3, with MIC_OUT) was set; -1 while clear.
extern int32_t beeper_run_start;
extern int32_t tape_out_run_start;
// Both bits count as low: no run is open.
inline void reset_beeper_runs() { beeper_run_start = tape_out_run_start = -1; }

extern uint8_t flash_counter;

// Benchmark run ("-bench"): 1 for 1,000 frames, then the statistics.
extern uint8_t benchmark_mode;
extern uint64_t tsc_now, tsc_previous;
extern uint32_t bench_frame_count;
extern double bench_frame_ticks, bench_total_ticks, bench_max_ticks, bench_min_ticks;

void process_host_frame();
// Parts of the host work, on their own for the monitor and for tests.
void map_host_keys();
void check_hot_keys();
// The maskable interrupt of the models without exact timing (KAY-1024, Profi).
void wrap_frame_without_exact_timing();

void read_tsc();
[[noreturn]] void print_frame_statistics(uint64_t average, uint64_t maximum, uint64_t minimum);
void handle_exit_request();
[[noreturn]] void quit_program();

// ---- The line events and TR-DOS ROM hooks (line_events.cpp) ----

constexpr uint32_t OUTPUT_LINES_FULL = 480;
constexpr uint32_t LINE_EVENT_NONE = 80000;  // after the last line: never reached in a frame

extern uint32_t line_event_times[OUTPUT_LINES_FULL];
extern uint32_t line_index;       // the next output line to draw
extern uint32_t next_line_event;  // T-state of the next line event
extern void (*line_renderer)();

// The disk's index-pulse timer, one step per line event.
extern uint16_t index_pulse_counter, index_pulse_period, index_pulse_width;
// A turn of the disk in line events and the pulse's width in them: the real
// ones, or the short turn that the fast TR-DOS routines (TRDOSTRAP) need.
void set_index_pulse(bool trdos_traps_on);

// The KAY-1024's ROM page at 0x0000 by trdos_active | kay_rom_bit | kay_rom_select.
extern const uint8_t kay_rom_pages[8];

void build_line_event_times();
// line_index 0 and the first line event (scaled while turbo is on).
void restart_line_events();

void handle_line_event();
void tick_disk_rotation();
void switch_trdos_rom_pentagon();
void switch_trdos_rom_kay();
void switch_trdos_rom_profi();
