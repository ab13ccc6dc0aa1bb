#include "machine/frame.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "cpu/dispatch.h"
#include "cpu/memory.h"
#include "cpu/registers.h"
#include "frontend/audio_ring.h"
#include "frontend/fatal_error.h"
#include "frontend/files.h"
#include "frontend/menus.h"
#include "frontend/sdl_glue.h"
#include "frontend/settings.h"
#include "frontend/shutdown.h"
#include "machine/devices.h"
#include "machine/machine_state.h"
#include "machine/main_loop.h"
#include "machine/paging.h"
#include "machine/ports.h"
#include "machine/ula.h"
#include "machine/video.h"
#include "media/disk_images.h"
#include "media/screenshot.h"
#include "media/snapshots.h"
#include "media/tape.h"
#include "media/wd1793.h"
#include "media/z80_snapshot.h"
#include "monitor/monitor.h"
#include "monitor/monitor_state.h"
#include "platform/host_clock.h"
#include "platform/host_console.h"
#include "platform/host_files.h"
#include "platform/host_keyboard.h"
#include "sound/dac.h"
#include "sound/gs/gs.h"
#include "sound/gs/gs_timebase.h"
#include "sound/psg.h"
#include "sound/psg_log.h"
#include "sound/real_ay.h"
#include "sound/sound_output.h"

uint8_t scancode_state[128];
uint32_t line_event_times[OUTPUT_LINES_FULL];
uint32_t line_index;
uint32_t next_line_event;
void (*line_renderer)() = render_scan_line;
uint16_t index_pulse_counter, index_pulse_period = 300, index_pulse_width = 5;
const uint8_t kay_rom_pages[8] = {PAGE_ROM_128, PAGE_ROM_EXTRA, PAGE_ROM_48,    PAGE_ROM_TRDOS,
                                  PAGE_ROM_EXTRA, PAGE_ROM_128, PAGE_ROM_TRDOS, PAGE_ROM_48};
int32_t beeper_run_start = -1;
int32_t tape_out_run_start = -1;
uint8_t flash_counter;

uint8_t benchmark_mode;
uint64_t tsc_now, tsc_previous;
uint32_t bench_frame_count;
double bench_frame_ticks, bench_total_ticks, bench_max_ticks, bench_min_ticks;

namespace {

constexpr uint32_t bank0_of(uint8_t page) { return uint32_t(page) * PAGE_SIZE; }

uint32_t turbo_scale() { return turbo_active ? turbo_factor : 1; }

void mute_all_sound() {
    mute_real_ay();
    mute_sound_output();
}

bool pressed(uint8_t vk) { return host_keys[vk] & KEY_DOWN; }

// ---- Sound of the frame ----

void assemble_frame_sound() {
    bool fast = sound_mode != SOUND_STEREO16_88K;
    close_open_beeper_runs();
    fast ? convert_beeper_stereo16() : convert_beeper_88k();
    if (mic_out_enabled) fast ? convert_tapeout_stereo16() : convert_tapeout_88k();
    complete_dac_buffers();
    if (sound_mixer) sound_mixer();
    mix_output = sound_mix_buffer;
}

void start_next_frame_sound() {
    if (!max_speed) {
        reset_frame_sound_buffers();
        clear_beeper_buffers();
        start_dac_frame();
    } else {
        beeper_run_start = tape_out_run_start = -1;
        covox_active = soundrive_active = 0;
        covox_last_sample = 0;
        for (uint32_t& s : soundrive_last_samples) s = 0;
    }
}

// Waits until the audio callback has taken another block; a device that
// stays silent for AUDIO_STALL_NS no longer holds the frame.
void wait_for_sound_output() {
    uint64_t start = host_nanos();
    do {
        host_sleep_ms(1);
        map_host_keys();
        check_hot_keys();
        if (audio_block_taken()) break;
    } while (host_nanos() - start < AUDIO_STALL_NS);
}

void advance_flash() {
    if (++flash_counter >= 16) {
        flash_phase = uint8_t(1 - flash_phase);
        flash_counter = 0;
    }
}

void count_benchmark_frame() {
    ++bench_frame_count;
    read_tsc();
    bench_frame_ticks = double(tsc_now - tsc_previous);
    if (bench_min_ticks == 0) bench_min_ticks = bench_max_ticks;
    if (bench_frame_ticks > bench_max_ticks) bench_max_ticks = bench_frame_ticks;
    if (bench_frame_ticks < bench_min_ticks) bench_min_ticks = bench_frame_ticks;
    tsc_previous = tsc_now;
    if (bench_frame_count <= BENCH_FRAMES)
        bench_total_ticks += bench_frame_ticks;
    else
        print_frame_statistics(uint64_t(bench_total_ticks / BENCH_FRAMES), uint64_t(bench_max_ticks),
                               uint64_t(bench_min_ticks));
}

// ---- Frame end ----

// A busy frame has written its early records out already; whatever is
// pending goes out here, however much it is.
void write_psg_recording() {
    if (!psg_log_active) return;
    flush_psg_log_frame();
    psg_log_count = 0;
}

void silence_dac_levels() {
    covox_level = 0;
    for (uint8_t& l : soundrive_levels) l = 0;
    beeper_run_start = tape_out_run_start = -1;
}

void serve_load_menu() {
    cpu.tstates = 0;
    selected_file.clear();
    selected_file_type.clear();
    host_change_directory(snap_dir);
    main_menu();
    if (real_ay_enabled && selected_file.empty()) restore_real_ay();
    load_menu_request = 0;
    load_selected_file();
}

}  // namespace

void load_selected_file() {
    if (selected_file.empty()) {
        set_border(border_colour);
        return;
    }
    paging_enabled = 1;
    const std::string& type = selected_file_type;
    if (type != "TAP") {
        if (real_ay_enabled) reset_real_ay();
        silence_psg();
        silence_dac_levels();
        save_dir = snap_dir;
    }
    auto forget_slt = [] {
        slt_loaded = 0;
        slt_path.clear();
    };
    if (type == "SNA") forget_slt(), load_sna(selected_file);
    else if (type == ".SP") forget_slt(), load_sp(selected_file);
    else if (type == "PRG") forget_slt(), load_prg(selected_file);
    else if (type == "ACH") forget_slt(), load_ach(selected_file);
    else if (type == "SIT") forget_slt(), load_sit(selected_file);
    else if (type == "Z80") {
        forget_slt();
        load_z80(selected_file);
        if (replay_ports_pending) {
            replay_paging_ports();
            replay_ports_pending = 0;
        }
    } else if (type == "SLT") {
        slt_loaded = 1;
        slt_path = selected_file;
        load_z80(selected_file);
    } else if (type == "TAP") load_tap(selected_file);
    else if (type == "VOC") load_voc(selected_file);
    else if (type == "WAV") load_wav(selected_file);
    set_border(border_colour);
}

namespace {

// At most one request per frame end, in this order.
void serve_one_request() {
    bool monitor_due = monitor_request && !monitor_active;
    if (!load_menu_request && !monitor_due && !psg_menu_request && !trdos_menu_request) return;
    mute_all_sound();
    if (load_menu_request) {
        serve_load_menu();
        return;
    }
    if (monitor_due) {
        std::memset(scancode_state, 0, sizeof scancode_state);
        gs_monitor_request ? gs_run_monitor() : run_monitor();
        monitor_request = gs_monitor_request = 0;
    } else if (psg_menu_request) {
        psg_menu();
        psg_menu_request = 0;
    } else {
        selected_file.clear();
        selected_file_type.clear();
        host_change_directory(trd_dir);
        disk_manager();
        trdos_menu_request = 0;
    }
    if (real_ay_enabled) restore_real_ay();
}

void reset_machine() {
    plus3_rom_high = 0;
    if (gs_reset_request) {
        reset_gs();
        gs_reset_request = 0;
    }
    scorpion_rom_set = 0;
    romdisk_paged = 0;
    if (machine_model == MODEL_KAY) kay_rom_select = kay_rom_bit = 0;
    gs_hle_command = gs_hle_data = gs_hle_reply_count = 0;
    reset_requested = 0;
    trdos_active = 0;
    nmi_request = nmi_request_age = 0;
    port_eff7 = 0;
    cache_paged = 0;
    // Keyed on the frame switch alone: #EFF7 also changes hires_mode.
    end_profi_hires_frame();
    hires_mode = 0;
    mute_real_ay();
    clear_dac_outputs();
    beeper_run_start = tape_out_run_start = -1;
    restart_line_events();
    issue2_keyboard = 0;
    psg_log_count = 0;
    paging_enabled = 1;

    cpu.pc = 0;
    cpu.iff1 = cpu.iff2 = 0;
    cpu.bc = cpu.de = cpu.hl = cpu.bc_alt = cpu.de_alt = cpu.hl_alt = 0;
    cpu.sp = cpu.ix = cpu.iy = 0;
    cpu.af = 0;
    cpu.i = cpu.r = 0;
    m1_count = 0;
    cpu.tstates = 0;
    cpu.im = 0;

    std::memset(psg_port_regs, 0, sizeof psg_port_regs);
    if (real_ay_enabled) reset_real_ay();
    silence_psg();

    port_7ffd = port_dffd = port_1ffd = kay_ram_bits = 0;
    profi_ram_at_0000 = 0;
    psg_selected_register = 0;
    pentagon_bank_bits = 0;
    profi_bank_slot = 3;
    special_paging = 0;

    if (machine_submodel == SUBMODEL_16K) reset_memory_map_16k();
    else if (machine_submodel == SUBMODEL_48K || machine_submodel == SUBMODEL_KOM) reset_memory_map_48k();
    else reset_memory_map_128k();
    if (machine_model == MODEL_PROFI) {
        map_read_bank(0, PAGE_ROM_PROFI);
        map_write_bank(0, PAGE_ROM_SINK);
    }
    reset_wd1793();
    soundrive_unlocked = 0;
}

}  // namespace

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

void end_frame() {
    if (gs_enabled && !gs_hle) {
        if (machine_model != MODEL_SINCLAIR) gs_catch_up();
        while (gs_int_count < GS_INTS_PER_FRAME) gs_step();
        // The next frame's samples follow the length in force now.
        update_gs_ring_threshold();
        sound_mode == SOUND_STEREO16_88K ? copy_gs_sound_88k() : copy_gs_sound_stereo16();
        gs_int_count = 0;
        gs_frame_mark = 0;
    }
    // Without the card's CPU nothing else settles the account.
    gs_budget = 0;

    if (nmi_request && ++nmi_request_age > 2) {
        nmi_request_age = 0;
        nmi_request = 0;
        nmi_kind = 0;
    }

    process_host_frame();

    if (!use_irq && (load_menu_request || psg_menu_request || trdos_menu_request || monitor_request))
        mute_all_sound();

    write_psg_recording();
    restart_line_events();
    serve_one_request();
    if (reset_requested && !reset_held) reset_machine();
    if (gs_enabled && !gs_hle) gs_check_breakpoints();
}

void process_host_frame() {
    if (no_sound) audio_ticks.fetch_add(1, std::memory_order_acq_rel);
    ++frame_counter;
    if (!real_ay_enabled && !max_speed && psg_frame_end_routine) psg_frame_end_routine();
    if (gs_enabled && gs_hle && gs_hle_playing) mix_mod_frame();
    if (!max_speed) assemble_frame_sound();

    pump_events();
    serve_full_screen_key();
    present_frame(screen_buffer);

    wait_for_sound_output();
    hand_over_audio_block(reinterpret_cast<const uint8_t*>(mix_output), block_length);
    if (real_ay_enabled && real_ay_buffered) flush_real_ay_queue();
    start_next_frame_sound();

    restart_line_events();
    if (screenshot_requested) {
        if (screenshot_format == 1) save_screenshot();
        screenshot_requested = 0;
    }
    if (exit_requested) handle_exit_request();
    advance_flash();
    if (!perfect_video) wrap_frame_without_exact_timing();

    // A step from the monitor ends frames too: it must not open a second one.
    if (breakpoint_map[cpu.pc & 0xFFFF] && !monitor_active) {
        if (!use_irq) mute_all_sound();
        run_monitor();
    }
    if (benchmark_mode) count_benchmark_frame();
}

void wrap_frame_without_exact_timing() {
    // A DI; HALT would freeze these models: step over it with interrupts on.
    if (!cpu.iff1 && !cpu.iff2 && read_byte(cpu.pc) == 0x76) {
        cpu.pc = (cpu.pc + 1) & 0xFFFF;
        cpu.iff1 = cpu.iff2 = 1;
    }
    cpu.tstates = uint32_t(cpu.tstates) > frame_length ? int32_t(uint32_t(cpu.tstates) - frame_length) : 0;
    if (!cpu.iff1) return;
    cpu.iff1 = cpu.iff2 = 0;
    uint32_t cost = cpu.im == 0 ? INT_TSTATES_IM0 : cpu.im == 1 ? INT_TSTATES_IM1 : INT_TSTATES_IM2;
    cpu.tstates += int32_t(cost);
    charge_gs_budget(gs_cost_table[cost]);
    uint32_t target = cpu.im == 2 ? read_word(((cpu.i & 0xFF) << 8) | 0xFF) : 0x0038;
    if (read_byte(cpu.pc) == 0x76) cpu.pc = (cpu.pc + 1) & 0xFFFF;
    cpu.sp = (cpu.sp - 2) & 0xFFFF;
    write_word(cpu.sp, uint16_t(cpu.pc));
    cpu.pc = target;
}

void map_host_keys() {
    struct KeyBits {
        uint8_t vk;
        uint8_t count;
        uint8_t row[2], bit[2];
    };
    static constexpr KeyBits table[] = {
        {VK_SHIFT, 1, {0}, {0}},
        {'Z', 1, {0}, {1}}, {'X', 1, {0}, {2}}, {'C', 1, {0}, {3}}, {'V', 1, {0}, {4}},
        {'A', 1, {1}, {0}}, {'S', 1, {1}, {1}}, {'D', 1, {1}, {2}}, {'F', 1, {1}, {3}}, {'G', 1, {1}, {4}},
        {'Q', 1, {2}, {0}}, {'W', 1, {2}, {1}}, {'E', 1, {2}, {2}}, {'R', 1, {2}, {3}}, {'T', 1, {2}, {4}},
        {'1', 1, {3}, {0}}, {'2', 1, {3}, {1}}, {'3', 1, {3}, {2}}, {'4', 1, {3}, {3}}, {'5', 1, {3}, {4}},
        {'0', 1, {4}, {0}}, {'9', 1, {4}, {1}}, {'8', 1, {4}, {2}}, {'7', 1, {4}, {3}}, {'6', 1, {4}, {4}},
        {'P', 1, {5}, {0}}, {'O', 1, {5}, {1}}, {'I', 1, {5}, {2}}, {'U', 1, {5}, {3}}, {'Y', 1, {5}, {4}},
        {VK_RETURN, 1, {6}, {0}}, {'L', 1, {6}, {1}}, {'K', 1, {6}, {2}}, {'J', 1, {6}, {3}},
        {'H', 1, {6}, {4}},
        {VK_SPACE, 1, {7}, {0}}, {VK_MENU, 1, {7}, {1}}, {'M', 1, {7}, {2}}, {'N', 1, {7}, {3}},
        {'B', 1, {7}, {4}},
        {VK_ESCAPE, 2, {0, 3}, {0, 0}},
        {VK_LEFT, 2, {0, 3}, {0, 4}},
        {VK_DOWN, 2, {0, 4}, {0, 4}},
        {VK_UP, 2, {0, 4}, {0, 3}},
        {VK_RIGHT, 2, {0, 4}, {0, 2}},
        {VK_BACK, 2, {0, 4}, {0, 0}},
        {VK_CAPITAL, 2, {0, 3}, {0, 1}},
        {VK_CONTROL, 2, {0, 7}, {0, 1}},
        {VK_TAB, 2, {0, 4}, {0, 1}},
        {VK_OEM_COMMA, 2, {7, 7}, {1, 3}},
        {VK_OEM_PERIOD, 2, {7, 7}, {1, 2}},
        {VK_OEM_2, 2, {7, 0}, {1, 4}},
        {VK_OEM_PLUS, 2, {7, 6}, {1, 1}},
        {VK_OEM_MINUS, 2, {7, 0}, {1, 3}},
        {VK_OEM_4, 2, {7, 0}, {1, 3}},
        {VK_OEM_6, 2, {7, 0}, {1, 3}},
        {VK_OEM_5, 2, {7, 0}, {1, 3}},
        {VK_OEM_1, 2, {7, 0}, {1, 3}},
        {VK_OEM_7, 2, {7, 0}, {1, 3}},
    };
    for (uint8_t& row : keyboard_rows) row = uint8_t((row & 0xE0) | 0x1F);
    for (const KeyBits& k : table) {
        if (!pressed(k.vk)) continue;
        for (uint8_t n = 0; n < k.count; ++n) keyboard_rows[k.row[n]] &= uint8_t(~(1u << k.bit[n]));
    }
}

void check_hot_keys() {
    if (pressed(VK_F1)) {
        load_menu_request = 1;
        clear_host_keys();
    }
    if (pressed(VK_F1 + 1)) {
        psg_menu_request = 1;
        clear_host_keys();
    }
    if (pressed(VK_F1 + 2)) {
        trdos_menu_request = 1;
        clear_host_keys();
    }
    if (pressed(VK_F10)) {
        if (!confirm_exit_enabled || confirm_exit()) {
            host_post_quit_message();
            quit_emulator("F10=Quit");
        }
        clear_host_keys();
    }
    // The window's close button quits as F10 does, asking first the same way.
    if (window_close_requested) {
        window_close_requested = 0;
        if (!confirm_exit_enabled || confirm_exit()) quit_emulator();
        clear_host_keys();
    }
    if (pressed(VK_F12)) {
        reset_requested = 1;
        gs_reset_request = gs_reset_with_machine ? 1 : 0;
    }
    if (pressed(VK_PRIOR) && (machine_model != MODEL_SINCLAIR || beta128_enabled)) {
        trdos_boot_pending = 1;
        reset_requested = 1;
        gs_reset_request = gs_reset_with_machine ? 1 : 0;
    }
    // Print Screen: one screenshot per press, at the end of this frame.
    if (pressed(VK_SNAPSHOT)) {
        screenshot_requested = 1;
        host_keys[VK_SNAPSHOT] = 0;
    }
    if (pressed(VK_DELETE)) monitor_request = 1;
    if (pressed(VK_END) && gs_enabled && !gs_hle) monitor_request = gs_monitor_request = 1;
}

void read_tsc() { tsc_now = host_nanos(); }

void print_frame_statistics(uint64_t average, uint64_t maximum, uint64_t minimum) {
    mute_real_ay();
    shut_down_emulator();
    host_write_line("");
    host_write_line("        Average frame speed: " + std::to_string(average));
    host_write_line("        Maximal frame speed: " + std::to_string(maximum));
    host_write_line("        Minimum frame speed: " + std::to_string(minimum));
    std::exit(0);
}

void handle_exit_request() {
    if (!confirm_exit_enabled) quit_program();
    mute_all_sound();
    if (confirm_exit()) quit_program();
    exit_requested = 0;
    if (real_ay_enabled) restore_real_ay();
}

void quit_program() { quit_emulator(); }

void handle_line_event() {
    if (monitor_request) {
        bool card_runs = gs_enabled && !gs_hle && machine_model != MODEL_SINCLAIR;
        if (card_runs) gs_catch_up();
        mute_all_sound();
        std::memset(scancode_state, 0, sizeof scancode_state);
        gs_monitor_request ? gs_run_monitor() : run_monitor();
        if (real_ay_enabled) restore_real_ay();
        monitor_request = gs_monitor_request = 0;
        if (card_runs) gs_check_breakpoints();
    }
    tick_disk_rotation();

    if (line_index < OUTPUT_LINES_FULL) line_renderer();
    ++line_index;
    next_line_event = (line_index < OUTPUT_LINES_FULL ? line_event_times[line_index] : LINE_EVENT_NONE) *
                      turbo_scale();

    if (!trdos_boot_pending) return;
    bool has_beta = machine_model != MODEL_SINCLAIR || beta128_enabled;
    if (has_beta && scl_boot_length > 0) {
        cpu.pc = 0;
        write_port(0x7FFD, 0x10);
        trdos_active = 1;
        beta128_enabled = 1;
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

void tick_disk_rotation() {
    if (index_pulse_counter > 0 && --index_pulse_counter == 0) index_pulse_counter = index_pulse_period;
}

void switch_trdos_rom_pentagon() {
    if (reset_held & 1) cpu.pc = 0;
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
    if (read_page_table[0] != bank0_of(page)) map_read_bank0(bank0_of(page));
}

void switch_trdos_rom_profi() {
    if (reset_held & 1) cpu.pc = 0;
    if (read_page_table[0] == bank0_of(PAGE_ROM_TRDOS) && cpu.pc >= 0x4000) {
        uint8_t page = profi_ram_at_0000 ? 0 : (port_7ffd & 0x10) ? PAGE_ROM_48 : PAGE_ROM_128;
        map_read_bank0(bank0_of(page));
        trdos_active = 0;
    } else if ((cpu.pc >> 8) == 0x3D) {
        uint32_t wanted = profi_ram_at_0000 ? bank0_of(0) : bank0_of(PAGE_ROM_48);
        if (read_page_table[0] == wanted) {
            map_read_bank0(bank0_of(PAGE_ROM_TRDOS));
            trdos_active = 1;
        }
    }
}
