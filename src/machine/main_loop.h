// The main loops: one instruction of the main Z80 per pass, with everything
// due at an instruction boundary around it. One pass template serves every
// model, with and without the General Sound CPU.
#pragma once
#include <cstdint>

enum class LoopModel : uint8_t { SINCLAIR, SINCLAIR_BETA, PENTAGON, SCORPION, KAY, PROFI };

// The run loops execute instructions back to back, with none of the
// boundary work, while the T-state counter is below this; it is set after
// every boundary that did the work, to the earlier of the frame end and the
// next line event, or 0 when every boundary needs the work (a breakpoint,
// an NMI, a held reset, the interrupt window, the card's breakpoints). What
// moves those times or the counter inside an instruction (turbo, the
// Profi's frame switch, a snapshot loaded by HALT) sets it to 0.
extern uint32_t run_ahead_limit;
inline void recheck_at_next_boundary() { run_ahead_limit = 0; }

// Test seam: when nonzero, a loop returns right after the frame end that
// brings frame_counter to this value. Production never sets it.
extern uint32_t stop_at_frame;

// They return only through the stop seam.
void run_loop_sinclair();
void run_loop_sinclair_beta();
void run_loop_pentagon();
void run_loop_pentagon_gs();
void run_loop_scorpion();
void run_loop_scorpion_gs();
void run_loop_kay();
void run_loop_kay_gs();
void run_loop_profi();
void run_loop_profi_gs();

// Runs the loop start-up would choose until `frames` more frame ends have
// passed (for tests and tools; the loop body is the production one).
void run_frames(uint32_t frames);
// The loop start-up chooses for the current configuration.
void (*select_main_loop())();

// Parts of a pass that the monitor's single-step executors share.
void switch_trdos_rom_sinclair();
void switch_rom_scorpion(bool with_gs);
// The NMI by the model's rules; true when it was taken.
bool take_nmi(LoopModel model);
