// The line events (one per output line: the picture drawn line by line,
// the disk's index pulse, a pending TR-DOS boot) and the after-instruction
// TR-DOS ROM hooks of the Pentagon, KAY-1024 and Profi.
#include "machine/frame.h"

#include <cstring>

#include "cpu/memory.h"
#include "cpu/registers.h"
#include "frontend/settings.h"
#include "machine/devices.h"
#include "machine/machine_state.h"
#include "machine/main_loop.h"
#include "machine/paging.h"
#include "machine/ports.h"
#include "machine/video.h"
#include "media/disk_images.h"
#include "media/snapshots.h"
#include "media/wd1793.h"
#include "monitor/monitor.h"
#include "monitor/monitor_state.h"
#include "sound/gs/gs.h"
#include "sound/psg.h"
#include "sound/real_ay.h"

// T-states at normal speed; restart_line_events and handle_line_event multiply an entry by
// turbo_scale() when they take it.
uint32_t line_event_times[OUTPUT_LINES_FULL];
uint32_t line_index;
uint32_t next_line_event;
void (*line_renderer)() = render_scan_line;
// Indexed by trdos_active (1) | kay_rom_bit (2) | kay_rom_select (4). The 4 swaps the two ROMs of
// a pair: index 2 gives the 48K ROM, index 6 the TR-DOS ROM.
const uint8_t kay_rom_pages[8] = {PAGE_ROM_128, PAGE_ROM_EXTRA, PAGE_ROM_48,    PAGE_ROM_TRDOS,
                                  PAGE_ROM_EXTRA, PAGE_ROM_128, PAGE_ROM_TRDOS, PAGE_ROM_48};

namespace {

constexpr uint16_t INDEX_PULSE_PERIOD = 300, INDEX_PULSE_WIDTH = 5;
constexpr uint16_t INDEX_PULSE_PERIOD_TRAPS = 3, INDEX_PULSE_WIDTH_TRAPS = 2;

}  // namespace

uint16_t index_pulse_counter, index_pulse_period = INDEX_PULSE_PERIOD, index_pulse_width = INDEX_PULSE_WIDTH;

// The running countdown is left alone, so a new period takes hold at the next reload.
void set_index_pulse(bool trdos_traps_on) {
    index_pulse_period = trdos_traps_on ? INDEX_PULSE_PERIOD_TRAPS : INDEX_PULSE_PERIOD;
    index_pulse_width = trdos_traps_on ? INDEX_PULSE_WIDTH_TRAPS : INDEX_PULSE_WIDTH;
}

void build_line_event_times() {
    uint32_t base, step;
    if (machine_model == MODEL_SINCLAIR) base = 8892, step = 114;
    else if (machine_model == MODEL_SCORPION) base = 9310, step = 116;
    else base = 12544, step = 112;
    for (uint32_t i = 0; i < OUTPUT_LINES_FULL; ++i) {
        line_event_times[i] = base + step * i;
        if (machine_model == MODEL_SINCLAIR) line_event_times[i] += 114;
        else if (machine_model != MODEL_SCORPION && i % 2 == 0) line_event_times[i] += 102;
    }
}

void restart_line_events() {
    line_index = 0;
    next_line_event = line_event_times[0] * turbo_scale();
}

namespace {

// The rare parts out of line, so that a plain line event saves no registers.
[[gnu::noinline, gnu::cold]] void serve_monitor_request() {
    bool card_runs = gs_enabled && !gs_hle && machine_model != MODEL_SINCLAIR;
    // The card may lag behind the main CPU, so it is brought level before the monitor opens.
    if (card_runs) gs_catch_up();
    mute_all_sound();
    std::memset(scancode_state, 0, sizeof scancode_state);
    gs_monitor_request ? gs_run_monitor() : run_monitor();
    if (real_ay_enabled) restore_real_ay();
    // handle_line_event tests monitor_request alone; the other flag only picks which monitor
    // opens, so both are cleared together.
    monitor_request = gs_monitor_request = 0;
    if (card_runs) gs_check_breakpoints();
}

// Starts TR-DOS from PC 0 when there is an SCL boot, else loads the boot snapshot if a drive is
// present. When neither applies, the request stays pending and is tried again at the next line
// event.
[[gnu::noinline, gnu::cold]] void serve_trdos_boot() {
    bool has_beta = machine_model != MODEL_SINCLAIR || beta128_enabled;
    if (has_beta && scl_boot_length > 0) {
        cpu.pc = 0;
        write_port(0x7FFD, 0x10);
        trdos_active = 1;
        beta128_enabled = 1;
        // The port write above maps a ROM of its own at 0x0000, so the TR-DOS ROM has to be mapped
        // after it.
        map_read_bank(0, PAGE_ROM_TRDOS);
        rom48_selected = 1;
        trdos_boot_pending = 0;
    } else if (!sna_boot_path.empty() && selected_drive_present() && has_beta) {
        reset_wd1793();
        trdos_boot_pending = 0;
        if (real_ay_enabled) reset_real_ay();
        silence_psg();
        load_sna(sna_boot_path);
    }
}

}  // namespace

void handle_line_event() {
    if (monitor_request) [[unlikely]]
        serve_monitor_request();
    tick_disk_rotation();

    // line_index stops being a valid table index after the last line; this test and the next keep
    // it from the renderer and the table.
    if (line_index < OUTPUT_LINES_FULL) line_renderer();
    ++line_index;
    next_line_event = (line_index < OUTPUT_LINES_FULL ? line_event_times[line_index] : LINE_EVENT_NONE) *
                      turbo_scale();

    if (trdos_boot_pending) [[unlikely]]
        serve_trdos_boot();
}

void tick_disk_rotation() {
    // A counter of 0 is stopped and stays so. A running one reloads instead of resting at 0: with
    // period 3 it goes 3, 2, 1, 3.
    if (index_pulse_counter > 0 && --index_pulse_counter == 0) index_pulse_counter = index_pulse_period;
}

void switch_trdos_rom_pentagon() {
    if (reset_held & 1) cpu.pc = 0;
    // With the cache paged only the flag follows PC; bank 0 keeps its mapping.
    if (cache_paged) {
        if (cpu.pc >= 0x4000) trdos_active = 0;
        else if ((cpu.pc >> 8) == 0x3D) trdos_active = 1;
        return;
    }
    switch_trdos_rom_sinclair();
}

void switch_trdos_rom_kay() {
    if (reset_held & 1) cpu.pc = 0;
    if (special_paging & 1) return;
    if (trdos_active) {
        if (cpu.pc >= 0x4000) trdos_active = 0;
    } else if ((cpu.pc >> 8) == 0x3D && kay_rom_bit) {
        trdos_active = 1;
    }
    uint8_t page = kay_rom_pages[(trdos_active | kay_rom_bit | kay_rom_select) & 7];
    // This hook runs after each KAY instruction, so bank 0 is remapped only when the page differs.
    if (read_page_table[0] != page_offset(page)) map_read_bank0(page_offset(page));
}

void switch_trdos_rom_profi() {
    if (reset_held & 1) cpu.pc = 0;
    // What is mapped at 0x0000 decides here, not trdos_active. Leaving brings back RAM page 0 or
    // the ROM that #7FFD bit 4 selects.
    if (read_page_table[0] == page_offset(PAGE_ROM_TRDOS) && cpu.pc >= 0x4000) {
        uint8_t page = profi_ram_at_0000 ? 0 : (port_7ffd & 0x10) ? PAGE_ROM_48 : PAGE_ROM_128;
        map_read_bank0(page_offset(page));
        trdos_active = 0;
    } else if ((cpu.pc >> 8) == 0x3D) {
        uint32_t wanted = profi_ram_at_0000 ? page_offset(0) : page_offset(PAGE_ROM_48);
        // TR-DOS is entered only from the 48K ROM, or from RAM page 0 while that replaces the ROM.
        if (read_page_table[0] == wanted) {
            map_read_bank0(page_offset(PAGE_ROM_TRDOS));
            trdos_active = 1;
        }
    }
}
