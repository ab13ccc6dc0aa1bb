#include "machine/main_loop.h"

#include "frontend/settings.h"
#include "machine/main_loop_body.h"
#include "machine/paging.h"

uint32_t stop_at_frame;
uint32_t run_ahead_limit;

namespace {

constexpr uint32_t bank0_of(uint32_t page) { return page * PAGE_SIZE; }

void enter_nmi() {
    if (read_byte(cpu.pc) == 0x76) cpu.pc = (cpu.pc + 1) & 0xFFFF;
    cpu.sp = (cpu.sp - 2) & 0xFFFF;
    write_word(cpu.sp, uint16_t(cpu.pc));
    cpu.pc = 0x0066;
    cpu.iff2 = cpu.iff1;
    cpu.iff1 = 0;
}

uint32_t byte_at_pc() {
    uint32_t pc = cpu.pc & 0xFFFF;
    return memory[read_page_table[pc >> 11] + (pc & 0x7FF)];
}

// After a pass or a stretch that ran the HALT at pc, and with nothing due before
// run_ahead_limit: the HALTs the following passes would run up to it, at
// once. Each would fetch the same byte (the hook, having run after this
// HALT, leaves pc and the paging as they are) and add 4 T-states, one M1
// cycle and their cost. A HALT that may boot a snapshot runs one by one; in
// contended memory each fetch first waits its T-state's delay, as the
// Sinclair loops' fetch does.
template <LoopModel M>
void skip_halts() {
    uint32_t limit = run_ahead_limit;
    if (uint32_t(cpu.tstates) >= limit || trdos_boot_pending || !perfect_video) return;
    if (byte_at_pc() != 0x76 || opcode_table[0x76] != exec_halt) return;
    uint32_t k;
    if (is_sinclair_loop(M) && is_contended_block(read_page_table[(cpu.pc & 0xFFFF) >> 11])) {
        for (k = 0; uint32_t(cpu.tstates) < limit; ++k) {
            wait_for_contention();
            cpu.tstates += 4;
        }
    } else {
        k = (limit - uint32_t(cpu.tstates) + 3) / 4;
        cpu.tstates += int32_t(4 * k);
    }
    m1_count += k;
    charge_gs_budget(int32_t(4 * k * uint32_t(gs_units_per_tstate())));
}

// The instructions that reach no event up to run_ahead_limit, each with
// just its hook. True when the last stretch ran the boundary of the pass
// that follows. The KAY's hook can act after any instruction: its stretch
// runs one by one. A delay in the contention table (only tests write one)
// leaves the rest to full passes, whose accesses look the delays up.
template <LoopModel M, bool WITH_GS>
bool run_stretches() {
    if (M != LoopModel::KAY && contention_delays_set) return false;
    while (uint32_t(cpu.tstates) < run_ahead_limit) {
        if constexpr (wraps_in_loop(M)) int_inhibit = 0;
        if constexpr (M == LoopModel::KAY) {
            run_instruction<M, WITH_GS, true>();
        } else {
            StretchEnd end = run_stretch<M>(stretch_boundary<M, WITH_GS>);
            if (end == StretchEnd::BOUNDARY) return true;
            run_hook<M, WITH_GS, true>();
            if (end == StretchEnd::HALT) skip_halts<M>();
        }
    }
    return false;
}

// Full passes where the boundary has work, and between them the stretches:
// the same sequence as a full pass at every boundary. The map may have
// changed since the last run (tests, a monitor outside the loop).
template <LoopModel M, bool WITH_GS>
void run_loop() {
    check_breakpoints_armed();
    ++dispatch_tables_version;
    if (!run_boundary<M, WITH_GS, PassKind::RUN>()) return;
    for (;;) {
        uint32_t pc = cpu.pc, op = byte_at_pc();
        run_instruction<M, WITH_GS>();
        if (nmi_request) take_nmi(M);
        run_ahead_limit = quiet_until<M, WITH_GS>();
        if (op == 0x76 && cpu.pc == pc) skip_halts<M>();
        if (!run_stretches<M, WITH_GS>() && !run_boundary<M, WITH_GS, PassKind::RUN>()) return;
    }
}

}  // namespace

void switch_trdos_rom_sinclair() {
    if (read_page_table[0] == bank0_of(PAGE_ROM_TRDOS)) {
        if (cpu.pc >= 0x4000) {
            map_read_bank0(bank0_of(PAGE_ROM_48));
            trdos_active = 0;
        }
    } else if ((cpu.pc >> 8) == 0x3D && read_page_table[0] == bank0_of(PAGE_ROM_48)) {
        map_read_bank0(bank0_of(PAGE_ROM_TRDOS));
        trdos_active = 1;
    }
}

void switch_rom_scorpion(bool with_gs) {
    if (reset_held == 1) cpu.pc = 0;
    if (cpu.pc >= 0x4000) {
        // Code in RAM ends every instruction on an even T-state.
        if (cpu.tstates & 1) {
            ++cpu.tstates;
            if (with_gs) charge_gs_budget(gs_cost_table[1]);
        }
        if (trdos_active) {
            trdos_active = 0;
            uint32_t page = scorpion_service_rom ? PAGE_ROM_EXTRA : scorpion_rom_bit ? PAGE_ROM_48 : PAGE_ROM_128;
            map_read_bank0(bank0_of(page + scorpion_rom_set));
            map_write_bank0(bank0_of(PAGE_ROM_SINK));
        }
    } else if ((cpu.pc >> 8) == 0x3D && !(special_paging & 1) && (scorpion_rom_bit & 1)) {
        trdos_active = 1;
        if (!scorpion_service_rom) {
            map_read_bank0(bank0_of(PAGE_ROM_TRDOS + scorpion_rom_set));
            map_write_bank0(bank0_of(PAGE_ROM_SINK));
        }
    }
}

bool take_nmi(LoopModel model) {
    if (!nmi_request) return false;
    switch (model) {
    case LoopModel::SINCLAIR:
        // Without the Beta 128 interface a Magic NMI waits until the frame end drops it.
        if (nmi_kind != NMI_SIMPLE) return false;
        nmi_kind = 0;
        break;
    case LoopModel::SCORPION:
        if (cpu.pc < 0x4000) {
            if (!(port_1ffd & 1)) return false;
        } else {
            trdos_active = 1;
            uint32_t page = (!(port_1ffd & 0x02) && !(port_7ffd & 0x10)) ? PAGE_ROM_EXTRA : PAGE_ROM_TRDOS;
            map_read_bank0(bank0_of(page + scorpion_rom_set));
            map_write_bank0(bank0_of(PAGE_ROM_SINK));
        }
        break;  // the Scorpion keeps nmi_kind
    default:
        if (nmi_kind != NMI_SIMPLE) {
            trdos_active = 1;
            map_read_bank0(bank0_of(PAGE_ROM_TRDOS));
            map_write_bank0(bank0_of(PAGE_ROM_SINK));
        }
        nmi_kind = 0;
        break;
    }
    nmi_request = 0;
    enter_nmi();
    return true;
}

void run_loop_sinclair() { run_loop<LoopModel::SINCLAIR, false>(); }
void run_loop_sinclair_beta() { run_loop<LoopModel::SINCLAIR_BETA, false>(); }
void run_loop_pentagon() { run_loop<LoopModel::PENTAGON, false>(); }
void run_loop_pentagon_gs() { run_loop<LoopModel::PENTAGON, true>(); }
void run_loop_scorpion() { run_loop<LoopModel::SCORPION, false>(); }
void run_loop_scorpion_gs() { run_loop<LoopModel::SCORPION, true>(); }
void run_loop_kay() { run_loop<LoopModel::KAY, false>(); }
void run_loop_kay_gs() { run_loop<LoopModel::KAY, true>(); }
void run_loop_profi() { run_loop<LoopModel::PROFI, false>(); }
void run_loop_profi_gs() { run_loop<LoopModel::PROFI, true>(); }

void (*select_main_loop())() {
    bool gs_cpu_runs = gs_enabled && !gs_hle;
    switch (machine_model) {
    case MODEL_SINCLAIR: return beta128_enabled ? run_loop_sinclair_beta : run_loop_sinclair;
    case MODEL_PROFI: return gs_cpu_runs ? run_loop_profi_gs : run_loop_profi;
    case MODEL_KAY: return gs_cpu_runs ? run_loop_kay_gs : run_loop_kay;
    case MODEL_SCORPION: return gs_cpu_runs ? run_loop_scorpion_gs : run_loop_scorpion;
    default: return gs_cpu_runs ? run_loop_pentagon_gs : run_loop_pentagon;
    }
}

void run_frames(uint32_t frames) {
    if (frames == 0) return;
    stop_at_frame = frame_counter + frames;
    if (stop_at_frame == 0) stop_at_frame = 1;
    select_main_loop()();
    stop_at_frame = 0;
}
