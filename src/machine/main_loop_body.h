// The body of every main loop, one template instantiated per model, with or
// without the General Sound CPU, and as a run pass or a single step. A run
// pass is one boundary of the free-running machine; a step (the monitor's
// executors) keeps what the machine needs to stay consistent and leaves out
// the breakpoint test, the interrupt window and the drawing of lines.
#pragma once
#include <cstdint>

#include "cpu/dispatch.h"
#include "cpu/memory.h"
#include "cpu/registers.h"
#include "machine/devices.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "machine/main_loop.h"
#include "monitor/monitor.h"
#include "monitor/monitor_state.h"
#include "sound/gs/gs.h"
#include "sound/gs/gs_timebase.h"

enum class PassKind : uint8_t { RUN, STEP };

inline bool frame_stop_due() {
    return stop_at_frame != 0 && int32_t(frame_counter - stop_at_frame) >= 0;
}

constexpr bool wraps_in_loop(LoopModel m) { return m != LoopModel::KAY && m != LoopModel::PROFI; }
constexpr bool is_sinclair_loop(LoopModel m) { return m == LoopModel::SINCLAIR || m == LoopModel::SINCLAIR_BETA; }

// The boundary work of a pass, before its instruction. Returns false when
// the pass ends there (a step at a frame end, a run at the stop seam).
template <LoopModel M, bool WITH_GS, PassKind K>
inline bool run_boundary() {
    if constexpr (WITH_GS) {
        // A run pass leaves the card to catch up later unless its breakpoints
        // need every instruction (gs_catch_up); a step always interleaves and
        // stops at card breakpoints too.
        if (K == PassKind::STEP || gs_exact_interleave) {
            while (gs_budget <= 0) {
                gs_step();
                if (gs_breakpoint_map[gs_cpu.pc & 0xFFFF]) {
                    gs_run_monitor();
                    gs_check_breakpoints();
                }
            }
        }
    }
    if constexpr (is_sinclair_loop(M)) {
        if (reset_held & 1) cpu.pc = 0;
    }
    if constexpr (K == PassKind::RUN) {
        if (breakpoint_map[cpu.pc & 0xFFFF]) {
            if constexpr (WITH_GS) gs_catch_up();
            run_monitor();
            if constexpr (WITH_GS) gs_check_breakpoints();
        }
    }

    if constexpr (K == PassKind::STEP) {
        if (cpu.tstates >= int32_t(frame_length)) {
            if constexpr (wraps_in_loop(M)) cpu.tstates -= int32_t(frame_length);
            end_frame();
            return false;
        }
        if (uint32_t(cpu.tstates) >= next_line_event) tick_disk_rotation();
    } else if constexpr (wraps_in_loop(M)) {
        for (;;) {
            if (cpu.tstates >= int32_t(frame_length)) {
                cpu.tstates -= int32_t(frame_length);
                end_frame();
                if (frame_stop_due()) [[unlikely]]
                    return false;
            }
            if (cpu.tstates < INT_PULSE_TSTATES && int_inhibit != 1 && (cpu.iff1 & 1)) {
                accept_interrupt();
                continue;
            }
            break;
        }
        int_inhibit = 0;
        if (uint32_t(cpu.tstates) >= next_line_event) handle_line_event();
    } else {
        // The host work moves the counter back and takes the interrupt.
        if (cpu.tstates >= int32_t(frame_length)) {
            end_frame();
            if (frame_stop_due()) [[unlikely]]
                return false;
        }
        if (uint32_t(cpu.tstates) >= next_line_event) handle_line_event();
    }
    return true;
}

// Where the TR-DOS switch (and the Pentagon's cache hook) can act, with the
// paging and the cache as they are: entering TR-DOS at 0x3Dxx, leaving it
// above 0x3FFF (0x3E00-0x3FFF included: a conservative range for every
// model's rule; the hook decides), anywhere while the cache is paged. The
// paging and the cache change only outside the instruction bodies, where a
// stretch takes its counters, and so this range, up again.
struct HookRange {
    uint32_t from, last;
    bool holds(uint32_t pc) const { return pc - from <= last; }
};
template <LoopModel M>
constexpr bool hook_by_range = M == LoopModel::SINCLAIR_BETA || M == LoopModel::PROFI || M == LoopModel::PENTAGON;
template <LoopModel M>
inline HookRange hook_range() {
    if constexpr (M == LoopModel::PENTAGON) {
        if (cache_paged) return {0, 0xFFFFFFFF};
    }
    if (read_page_table[0] == PAGE_ROM_TRDOS * PAGE_SIZE) return {0x3D00, 0xFFFFFFFF - 0x3D00};
    return {0x3D00, 0xFF};
}

// Whether the model's after-instruction hook can act after an instruction
// that left pc and the counter so, inside a stretch (no held reset).
template <LoopModel M>
inline bool hook_may_act(uint32_t pc, int32_t t) {
    if constexpr (M == LoopModel::SINCLAIR) return false;
    else if constexpr (hook_by_range<M>) return hook_range<M>().holds(pc);
    // In RAM the Scorpion's hook also evens the counter out.
    else if constexpr (M == LoopModel::SCORPION) return pc >= 0x4000 ? (t & 1) || trdos_active : (pc >> 8) == 0x3D;
    else return true;
}

// The model's after-instruction hook. Inside a run loop's stretch it is
// called only where it can act.
template <LoopModel M, bool WITH_GS, bool IN_STRETCH = false>
inline void run_hook() {
    if (IN_STRETCH && !hook_may_act<M>(cpu.pc, cpu.tstates)) return;
    if constexpr (M == LoopModel::SINCLAIR_BETA) switch_trdos_rom_sinclair();
    else if constexpr (M == LoopModel::PENTAGON) switch_trdos_rom_pentagon();
    else if constexpr (M == LoopModel::SCORPION) switch_rom_scorpion(WITH_GS);
    else if constexpr (M == LoopModel::KAY) switch_trdos_rom_kay();
    else if constexpr (M == LoopModel::PROFI) switch_trdos_rom_profi();
}

// The instruction at pc and the model's after-instruction hook.
template <LoopModel M, bool WITH_GS, bool IN_STRETCH = false>
inline void run_instruction() {
    uint32_t pc = cpu.pc & 0xFFFF;
    if constexpr (is_sinclair_loop(M)) {
        opcode_table[load_byte_contended(pc)]();  // the ULA holds the fetch off in contended RAM
    } else {
        opcode_table[memory[read_page_table[pc >> 11] + (pc & 0x7FF)]]();
    }
    run_hook<M, WITH_GS, IN_STRETCH>();
}

// How a stretch ended: after an instruction whose hook the caller runs
// next, after a HALT (the same, then the HALT skip), or after the boundary
// of the pass that follows, which the caller finishes without it.
enum class StretchEnd : uint8_t { HOOK, HALT, BOUNDARY };

// The instructions of a run loop's stretch with pc and the counters in host
// registers (defined beside the handlers): the same as run_instruction<M,
// WITH_GS, true> in a loop while the counter is below run_ahead_limit, but
// it returns after an instruction whose hook may act, after an EI or a
// DD DD (int_inhibit set; the wrapping loops clear it before each
// instruction) and after a HALT. It starts below the limit; the limit is
// looked at again after everything an instruction calls outside its body
// (ports, traps, routines). Reaching the limit where the caller would run
// a full pass and only a line event is due (not the frame end), it runs
// that pass's boundary and the new limit through `boundary` (the loop's
// stretch_boundary) and goes on below that limit, or returns BOUNDARY.
// The card, if any, does not change what the instructions do: it catches up
// at its ports, and the stretch charges it as the instructions would.
template <LoopModel M>
StretchEnd run_stretch(uint32_t (*boundary)());
// The stretches take the dispatch tables as they are at the loop's start:
// run_loop raises this there, and a stretch that sees it raised looks at
// the tables again.
extern uint32_t dispatch_tables_version;

// One pass. Returns false when it ended at a frame end without executing an
// instruction: always for a step, only through the stop seam for a run.
template <LoopModel M, bool WITH_GS, PassKind K>
inline bool run_pass() {
    if (!run_boundary<M, WITH_GS, K>()) return false;
    run_instruction<M, WITH_GS>();
    if (nmi_request) take_nmi(M);
    return true;
}

// Where a run loop may go on without the boundary work (run_ahead_limit).
template <LoopModel M, bool WITH_GS>
inline uint32_t quiet_until() {
    if (breakpoints_armed || nmi_request || reset_held) return 0;
    if constexpr (WITH_GS) {
        if (gs_exact_interleave) return 0;
    }
    if (cpu.tstates < (wraps_in_loop(M) ? INT_PULSE_TSTATES : 0)) return 0;
    return frame_length < next_line_event ? frame_length : next_line_event;
}

// A run pass's boundary inside a stretch (never at a frame end, so it
// always goes on), then run_ahead_limit from there.
template <LoopModel M, bool WITH_GS>
uint32_t stretch_boundary() {
    run_boundary<M, WITH_GS, PassKind::RUN>();
    return run_ahead_limit = quiet_until<M, WITH_GS>();
}
