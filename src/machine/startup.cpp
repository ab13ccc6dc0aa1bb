/*
 * Brings the emulator from built-in defaults to a running main loop, passing state between the
 * stages through globals rather than arguments. The defaults come first so that the configuration
 * and then the command line can override them. Only after both are the memory map, frame length,
 * sound tables and palette derived from the chosen model and settings. The small reset helpers are
 * split between the stages: some run with the defaults, while those that clear per-frame state run
 * late, after the frame length and sample count are settled.
 */
#include "machine/startup.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "cpu/dispatch.h"
#include "cpu/dispatch_patches.h"
#include "cpu/memory.h"
#include "cpu/registers.h"
#include "frontend/audio_ring.h"
#include "frontend/command_line.h"
#include "frontend/config.h"
#include "frontend/disk_manager.h"
#include "frontend/fatal_error.h"
#include "frontend/file_browser.h"
#include "frontend/files.h"
#include "frontend/host_hardware.h"
#include "frontend/menus.h"
#include "frontend/palette_file.h"
#include "frontend/settings.h"
#include "frontend/tui.h"
#include "frontend/window.h"
#include "machine/devices.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "machine/main_loop.h"
#include "machine/paging.h"
#include "machine/ports.h"
#include "machine/rom_sets.h"
#include "machine/ula.h"
#include "machine/video.h"
#include "media/snapshots.h"
#include "media/tape.h"
#include "media/wd1793.h"
#include "media/z80_snapshot.h"
#include "monitor/monitor_state.h"
#include "platform/host_console.h"
#include "platform/host_files.h"
#include "sound/dac.h"
#include "sound/gs/gs.h"
#include "sound/gs/gs_timebase.h"
#include "sound/psg.h"
#include "sound/psg_log.h"
#include "sound/real_ay.h"
#include "sound/sound_output.h"

uint8_t* work_buffer = nullptr;
// Null until finish_start_up points it at screen_buffer; render_scan_line draws nothing while it
// is null.
uint16_t* render_target = nullptr;
// Filled by finish_start_up once gigascreen_palette is known, because the indices depend on it.
uint8_t border_colour_index[8][8];
std::string start_dir;
uint8_t snapshot_loaded;

namespace {

constexpr uint32_t WORK_BUFFER_BYTES = 65536;
constexpr uint32_t BACK_BUFFER_BYTES = 614400;
constexpr uint32_t PICTURE_BUFFER_BYTES = 614416;  // the screen buffer, 16 bytes over 640 x 480 x 2
// RAM and ROM pages 0-35 start cleared: the 128K banks, the ROMs and the
// extended RAM below the Pentagon's cache.
constexpr uint32_t CLEARED_PAGES = 36;

// Zeroes [p, p + n) writing only the 4 KB blocks that are not 0 already:
// memory that nothing has written yet stays unbacked.
void clear_nonzero_blocks(uint8_t* p, size_t n) {
    constexpr size_t BLOCK = 4096;
    for (size_t at = 0; at < n; at += BLOCK) {
        size_t len = n - at < BLOCK ? n - at : BLOCK;
        uint8_t* b = p + at;
        // Comparing the block with itself shifted by one byte shows that every byte equals its
        // neighbour; with the first byte 0, the whole block is 0. A last block shorter than 4 KB
        // is compared and cleared over its own length only.
        if (b[0] != 0 || std::memcmp(b, b + 1, len - 1) != 0) std::memset(b, 0, len);
    }
}

void create_cmos_file_if_missing() {
    // An existing file is left alone. A new one is written from zeroed memory, since
    // reset_cmos_memory puts its non-zero cells into cmos_ram only later.
    if (file_exists("cmos.dat")) return;
    // A failure names the full path and the reason.
    DataFile cmos;
    cmos.path = host_current_directory() + "/cmos.dat";
    create_file(cmos, 64);
    std::memset(cmos_ram, 0, sizeof cmos_ram);
    write_block(cmos, cmos_ram, 1);
    close_file(cmos);
}

void reset_cpu_state() {
    clear_cpu_registers();
    cpu.im = 1;
    memptr = 0;
    int_inhibit = 0;
}

void reset_paging_state() {
    reset_paging_latches();
    scorpion_service_rom = scorpion_rom_bit = scorpion_rom_index = scorpion_rom_set = 0;
    kay_rom_select = kay_rom_bit = 0;
    reset_held = 0;
}

void reset_cmos_memory() {
    // The clear must come first: afterwards only cells 10 to 13 and cell 63 are non-zero.
    std::memset(cmos_ram, 0, sizeof cmos_ram);
    cmos_index = 63;
    cmos_ram[63] = 0xFF;
    cmos_ram[10] = 0x27;
    cmos_ram[11] = 0x0E;
    cmos_ram[12] = 0x50;
    cmos_ram[13] = 0x80;
}

void reset_requests() {
    load_menu_request = psg_menu_request = trdos_menu_request = 0;
    monitor_request = reset_requested = exit_requested = 0;
}

void reset_sound_state() {
    reset_psg_ports();
    psg_log_active = 0;
    psg_log_count = 0;
    // Null means that no render mode has been chosen; finish_start_up tests this and picks an ACB
    // stereo mode if it is still null.
    psg_write_routine = nullptr;
    psg_frame_end_routine = nullptr;
    soundrive_unlocked = 0;
    mix_output = sound_mix_buffer;
    gs_hle_command = gs_hle_data = gs_hle_reply_count = gs_hle_playing = 0;
    gs_hle_module_length = 0;
}

// An existing directory becomes current; a missing one falls back.
void settle_directories() {
    // Taken before any change of directory, because host_change_directory moves the whole process.
    // It is the value for an empty snap_dir or trd_dir and the fallback for a missing trd_dir.
    std::string scratch = host_current_directory();
    if (snap_dir.empty()) snap_dir = scratch;
    else if (!host_change_directory(snap_dir)) snap_dir = host_current_directory();
    // Saving starts in the snapshot directory, whichever way that was settled.
    save_dir = snap_dir;
    if (trd_dir.empty()) trd_dir = scratch;
    else if (!host_change_directory(trd_dir)) trd_dir = scratch;
}

void clean_frame_state() {
    bench_max_ticks = bench_min_ticks = bench_frame_ticks = 0.0;
    tsc_now = tsc_previous = 0;
    exit_requested = 0;
    selected_file.clear();
    selected_file_type.clear();
    // Passes the present colour back in instead of a fixed one, so a border set earlier in
    // start-up survives.
    set_border(border_colour);
    // The rows are active low, so 0xFF means no key held.
    for (uint8_t& row : keyboard_rows) row = 0xFF;
    reset_beeper_runs();
    reset_frame_sound_buffers();
    clear_dac_outputs();
    covox_active = soundrive_active = 0;
    std::memset(psg_sample_buffer, 0, sizeof psg_sample_buffer);
}

void set_frame_length() {
    // Pentagon, Kay and Profi share the last branch. The result feeds the PSG tables and the
    // sample spacing, so it must be final before those are built.
    if (machine_model == MODEL_SINCLAIR) frame_length = FRAME_TSTATES_128K;
    else if (machine_model == MODEL_SCORPION) frame_length = FRAME_TSTATES_SCORPION;
    else frame_length = FRAME_TSTATES_PENTAGON;
    bool short_frame = machine_model == MODEL_SCORPION ||
                       (machine_model == MODEL_SINCLAIR &&
                        (machine_submodel == SUBMODEL_48K || machine_submodel == SUBMODEL_16K ||
                         machine_submodel == SUBMODEL_KOM));
    // Overrides the choice above, so perfect_video must already hold its final value. A 128K
    // Sinclair keeps FRAME_TSTATES_128K, while a 48K one changes to FRAME_TSTATES_48K.
    if (perfect_video && short_frame) frame_length = FRAME_TSTATES_48K;
}

void set_trdos_traps() {
    if (trdos_traps) set_trdos_rom_patches(true);  // after the Scorpion sets are copied
    // Passed on in both states, whereas the ROM patches are requested only when the traps are on.
    set_index_pulse(trdos_traps);
}

}  // namespace

void release_work_buffer() {
    // Setting the pointer to null makes a second call harmless and lets set_start_up_defaults
    // allocate the buffer again.
    delete[] work_buffer;
    work_buffer = nullptr;
}

void set_start_up_defaults() {
    // The module initialisations, then every default.
    init_pci_detect();
    init_psg_unit();
    init_gs_board();
    set_default_settings();
    init_real_ay_unit();
    reset_monitor_state();
    create_cmos_file_if_missing();

    // The settings, the model (the Pentagon) among them, have their defaults
    // from set_default_settings already.
    reset_paging_state();
    turbo_active = 0;
    // Reads from the empty page give 0xFF.
    std::memset(&memory[PAGE_EMPTY * PAGE_SIZE], 0xFF, PAGE_SIZE);
    reset_memory_map_128k();

    machine_submodel = SUBMODEL_128K;
    select_port_decoders();
    snapshot_loaded = 0;
    reset_cmos_memory();
    cmos_file_path.clear();

    build_dispatch_tables();

    clear_nonzero_blocks(memory, CLEARED_PAGES * PAGE_SIZE);
    reset_wd1793();
    slt_loaded = 0;
    slt_path.clear();
    saved_file_name.clear();
    reset_file_browser_state();
    disk_manager_cursor = 0;
    start_dir = host_current_directory() + "/";
    // Allocated only when absent, so running the defaults again reuses the buffer. Only its first
    // 16 bytes are cleared; the rest has no defined content.
    if (!work_buffer) work_buffer = new uint8_t[WORK_BUFFER_BYTES];
    std::memset(work_buffer, 0, 16);
    reset_cpu_state();
    reset_sound_state();
    border_colour = 7;
    issue2_keyboard = 0;
    reset_requests();
    trdos_boot_pending = 0;
    frame_counter = 0;
    tape_playing = tap_open = 0;
    flash_phase = flash_counter = 0;
    benchmark_mode = 0;
    bench_total_ticks = 0.0;
    bench_frame_count = 0;
}

void open_host_and_media(int argc, char** argv) {
    // Any rate other than 88200 opens the device at 44100. The setting itself is brought into line
    // further down, unless sound is off: 22050, for example, becomes 44100 there.
    open_audio(win_sound_rate == 88200 ? 88200 : 44100);
    audio_write_slot.store(1, std::memory_order_release);
    sound_mode = win_sound_rate == 88200 ? SOUND_STEREO16_88K : SOUND_STEREO16;

    init_video();
    // Zeroed by calloc: its pages stay unbacked until a menu draws.
    if (!back_buffer) back_buffer = static_cast<uint16_t*>(std::calloc(BACK_BUFFER_BYTES / 2, sizeof(uint16_t)));
    // calloc reports failure by returning null, so it is turned into the exception that new would
    // throw.
    if (!back_buffer) throw std::bad_alloc();
    text_draw_target = back_buffer;
    build_glyph_bit_table();
    std::memset(audio_ring.slot[0], 0, SAMPLES_PER_FRAME_44K * STEREO_SAMPLE_BYTES);
    std::memset(audio_ring.slot[1], 0, SAMPLES_PER_FRAME_44K * STEREO_SAMPLE_BYTES);
    if (!no_sound && win_sound_rate != 44100 && win_sound_rate != 88200) win_sound_rate = 44100;

    parse_command_line(argc, argv);
    read_palette_cfg();
}

void finish_start_up() {
    video_mode = 13;
    // Decided from the model before set_frame_length, which reads it.
    perfect_video = machine_model != MODEL_KAY && machine_model != MODEL_PROFI;
    if (sound_mode != SOUND_STEREO16_88K) sound_mode = SOUND_STEREO16;

    // With a snapshot loaded the map is already the snapshot's, and a reset would lose its paging.
    if (!snapshot_loaded) reset_memory_map_by_submodel();
    uint16_t samples = uint16_t(samples_per_frame());
    if (gs_enabled && !gs_hle) init_gs_sound_ring(samples);
    if (kill_windows) begin_host_critical_section();
    if (machine_model != MODEL_PENTAGON) romdisk_present = 0;
    if (machine_model == MODEL_SCORPION) copy_scorpion_roms(prof512);
    open_hdd_image();
    keyboard_led_state = 0;
    // Programs the UART only with UART_BUF; MODEM alone just claims the ports.
    prepare_host_serial_port();
    prepare_real_ay_ports();
    if (machine_model == MODEL_KAY) z84_enabled = 1;

    set_frame_length();
    update_gs_ring_threshold();
    set_trdos_traps();
    last_sample_index = samples - 1;
    reset_frame_sound_buffers();
    settle_directories();
    clean_frame_state();

    install_dispatch_patches(PATCHES_MODEL_AND_TRAPS);
    build_beeper_position_table();
    init_sound_block();
    // Still null from reset_sound_state unless a mode was selected in between; such a choice and
    // its stereo layout are kept.
    if (!psg_write_routine) {
        uint8_t base = sound_mode == SOUND_STEREO16_88K ? PSG_MODES_STEREO16_88K : PSG_MODES_STEREO16;
        // The YM variant directly follows the AY one, so ym_chip adds 1 to the base mode.
        select_psg_render_mode(uint8_t(base + (ym_chip ? 1 : 0)));  // the ACB layout
        stereo_layout = STEREO_ACB;
    }
    sound_mixer = use_mmx ? mix_sound_mmx : mix_sound;
    build_psg_tables(frame_length, 50);
    real_ay_frame_tstates = frame_length;
    init_real_ay_buffer();
    // Divides by the last index, not the count, so that sample 0 falls on T-state 0 and the last
    // sample on frame_length. With 882 samples the divisor is 881.
    tstates_per_sample = double(frame_length) / double(last_sample_index);
    if (gs_enabled && gs_hle) init_mod_player();
    silence_psg();

    // Must be set before the palette and both pixel tables are built, as it decides whether their
    // indices are single colours or pairs.
    gigascreen_palette = use_mmx ? 1 : 0;  // video mode 13
    build_palette();
    build_flash_pixel_table();
    build_plain_pixel_table();
    host_write_line(std::to_string(screen_pitch));
    build_line_event_times();
    restart_line_events();
    // In the paired palette, index high * 16 + low mixes two colours, so a plain colour is mixed
    // with itself: 5 becomes 0x55. Otherwise the index is the colour number.
    for (uint8_t c = 0; c < 8; ++c)
        for (uint8_t& b : border_colour_index[c]) b = gigascreen_palette ? uint8_t(c * 0x11) : c;
    hires_mode = 0;

    install_dispatch_patches(PATCHES_HARDWARE_VARIANTS);
    if (max_speed) covox_enabled = soundrive_unlocked = 0;
    // The trailing parentheses zero the pixels, so the picture starts black. An existing buffer is
    // kept.
    if (!screen_buffer) screen_buffer = new uint16_t[PICTURE_BUFFER_BYTES / 2]();
    screen_pitch = SCREEN_WIDTH;
    line_renderer = render_scan_line;
    render_target = screen_buffer;
    build_gs_cost_table();
    identify_gs_rom();
    if (perfect_video) install_dispatch_patches(PATCHES_EXACT_TIMING);
    if (benchmark_mode || max_speed) {
        read_tsc();
        // Starts the first measured interval here instead of at the 0 left by clean_frame_state.
        tsc_previous = tsc_now;
    }
    host_write_line("model=" + std::to_string(machine_model));
    host_write_line("BlockLength=" + std::to_string(block_length));
    if (beta128_enabled && machine_model == MODEL_SINCLAIR && machine_submodel == SUBMODEL_PLUS3)
        beta128_enabled = 0;
}

void (*prepare_main_loop())() {
    if (machine_model == MODEL_SINCLAIR) issue2_keyboard = 1;
    if (machine_model == MODEL_PROFI) map_profi_start_rom();
    return select_main_loop();
}

int run_emulator(int argc, char** argv) {
    set_start_up_defaults();
    read_config();
    open_host_and_media(argc, argv);
    finish_start_up();
    // The first call picks the loop and the second runs it; the program ends when that loop
    // returns.
    prepare_main_loop()();
    return 0;
}
