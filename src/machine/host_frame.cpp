// The per-frame host work: the frame's sound handed to the audio ring, the
// picture presented, the wait that paces the emulation, the keyboard and hot
// keys, the frame wrap of the models without exact timing, the benchmark.
#include "machine/frame.h"

#include <cstdlib>
#include <string>

#include "cpu/memory.h"
#include "cpu/registers.h"
#include "frontend/audio_ring.h"
#include "frontend/menus.h"
#include "frontend/settings.h"
#include "frontend/shutdown.h"
#include "frontend/window.h"
#include "machine/machine_state.h"
#include "machine/ula.h"
#include "machine/video.h"
#include "media/screenshot.h"
#include "monitor/monitor.h"
#include "monitor/monitor_state.h"
#include "platform/host_clock.h"
#include "platform/host_console.h"
#include "platform/host_keyboard.h"
#include "sound/dac.h"
#include "sound/gs/gs.h"
#include "sound/gs/gs_timebase.h"
#include "sound/psg.h"
#include "sound/real_ay.h"
#include "sound/sound_output.h"

// A value of 0 or more is the T-state at which the bit went high; assemble_frame_sound closes a
// run still open at the frame's end.
int32_t beeper_run_start = -1;
int32_t tape_out_run_start = -1;
uint8_t flash_counter;

uint8_t benchmark_mode;
uint64_t tsc_now, tsc_previous;
uint32_t bench_frame_count;
double bench_frame_ticks, bench_total_ticks, bench_max_ticks, bench_min_ticks;

namespace {

bool pressed(uint8_t vk) { return host_keys[vk] & KEY_DOWN; }

// ---- Sound of the frame ----

void assemble_frame_sound() {
    // True for every mode but SOUND_STEREO16_88K; it picks the matching converter for both the
    // beeper and the tape output.
    bool fast = sound_mode != SOUND_STEREO16_88K;
    // Runs still open must be closed before the conversion, or a bit held high across the frame
    // end would be missing from this frame's sound.
    close_open_beeper_runs();
    fast ? convert_beeper_stereo16() : convert_beeper_88k();
    if (mic_out_enabled) fast ? convert_tapeout_stereo16() : convert_tapeout_88k();
    complete_dac_buffers();
    if (sound_mixer) sound_mixer();
    mix_output = sound_mix_buffer;
}

// At max_speed no sound is assembled, so the run starts and the DAC's last samples are reset
// instead and nothing stale carries into normal speed.
void start_next_frame_sound() {
    if (!max_speed) {
        reset_frame_sound_buffers();
        clear_beeper_buffers();
        start_dac_frame();
    } else {
        reset_beeper_runs();
        covox_active = soundrive_active = 0;
        covox_last_sample = 0;
        for (uint32_t& s : soundrive_last_samples) s = 0;
    }
}

// Waits until the audio callback has taken another block; a device that
// stays silent for AUDIO_STALL_NS no longer holds the frame.
void wait_for_sound_output() {
    // The body runs before the first test, so each frame sleeps at least once and reads the keys
    // at least once, even when the block has already been taken.
    uint64_t start = host_nanos();
    do {
        host_sleep_ms(1);
        map_host_keys();
        check_hot_keys();
        if (audio_block_taken()) break;
    } while (host_nanos() - start < AUDIO_STALL_NS);
}

void advance_flash() {
    // The phase flips every 16th frame, so a full flash cycle takes 32 frames.
    if (++flash_counter >= 16) {
        flash_phase = uint8_t(1 - flash_phase);
        flash_counter = 0;
    }
}

void count_benchmark_frame() {
    ++bench_frame_count;
    read_tsc();
    bench_frame_ticks = double(tsc_now - tsc_previous);
    // Zero means no minimum yet, so the largest time so far stands in. Starting from zeros, frames
    // of 900 and 700 leave the minimum at 0 after the first; the second sets it to 900, then
    // lowers it to 700.
    if (bench_min_ticks == 0) bench_min_ticks = bench_max_ticks;
    if (bench_frame_ticks > bench_max_ticks) bench_max_ticks = bench_frame_ticks;
    if (bench_frame_ticks < bench_min_ticks) bench_min_ticks = bench_frame_ticks;
    tsc_previous = tsc_now;
    // Frames 1 to 1000 add to the total; frame 1001 only triggers the statistics, which divide by
    // BENCH_FRAMES and end the program.
    if (bench_frame_count <= BENCH_FRAMES)
        bench_total_ticks += bench_frame_ticks;
    else
        print_frame_statistics(uint64_t(bench_total_ticks / BENCH_FRAMES), uint64_t(bench_max_ticks),
                               uint64_t(bench_min_ticks));
}

}  // namespace

void process_host_frame() {
    if (no_sound) audio_ticks.fetch_add(1, std::memory_order_acq_rel);
    ++frame_counter;
    // The PSG and MOD output must be ready before assemble_frame_sound runs the mixer.
    if (!real_ay_enabled && !max_speed && psg_frame_end_routine) psg_frame_end_routine();
    if (gs_enabled && gs_hle && gs_hle_playing) mix_mod_frame();
    if (!max_speed) assemble_frame_sound();

    pump_events();
    serve_full_screen_key();
    RowRange rows = take_changed_rows();
    present_changed_rows(screen_buffer, rows.first, rows.end);

    // The wait comes before the hand-over, so the emulation is paced by the blocks the sound
    // device takes.
    wait_for_sound_output();
    // This must precede start_next_frame_sound, which resets the sound buffers for the coming
    // frame.
    hand_over_audio_block(reinterpret_cast<const uint8_t*>(mix_output), block_length);
    if (real_ay_enabled && real_ay_buffered) flush_real_ay_queue();
    start_next_frame_sound();

    restart_line_events();
    if (screenshot_requested) {
        if (screenshot_format == 1) save_screenshot();
        // Cleared whatever the format, so a request is never carried into the next frame.
        screenshot_requested = 0;
    }
    if (exit_requested) handle_exit_request();
    advance_flash();
    // Runs before the breakpoint test because it may move PC to the interrupt handler; the test
    // then looks at the address that executes next.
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
        // With the flags set, the code below takes the interrupt in this same call, and its return
        // address lies after the HALT.
        cpu.pc = (cpu.pc + 1) & 0xFFFF;
        cpu.iff1 = cpu.iff2 = 1;
    }
    // T-states run past the frame's end carry over: with a frame_length of 70000, 70010 leaves 10.
    // A count at or below the length becomes 0.
    cpu.tstates = uint32_t(cpu.tstates) > frame_length ? int32_t(uint32_t(cpu.tstates) - frame_length) : 0;
    if (!cpu.iff1) return;
    // Accepting the interrupt disables further ones until the program enables them again.
    cpu.iff1 = cpu.iff2 = 0;
    uint32_t cost = cpu.im == 0 ? INT_TSTATES_IM0 : cpu.im == 1 ? INT_TSTATES_IM1 : INT_TSTATES_IM2;
    cpu.tstates += int32_t(cost);
    // The same cost is charged to the General Sound card, so its CPU keeps step with the main one.
    charge_gs_budget(gs_cost_table[cost]);
    // In IM 2 the handler's address is read from I * 256 + 255, so I = 0x3B reads the word at
    // 0x3BFF. The other modes go to 0x0038. It is read before the push, which could overwrite the
    // table.
    uint32_t target = cpu.im == 2 ? read_word(((cpu.i & 0xFF) << 8) | 0xFF) : 0x0038;
    // PC stays on a HALT while the CPU waits; without this step the handler would return to the
    // HALT instead of the instruction after it.
    if (read_byte(cpu.pc) == 0x76) cpu.pc = (cpu.pc + 1) & 0xFFFF;
    // The mask wraps the stack pointer: from 0 it goes to 0xFFFE.
    cpu.sp = (cpu.sp - 2) & 0xFFFF;
    write_word(cpu.sp, uint16_t(cpu.pc));
    cpu.pc = target;
}

// Rebuilds keyboard_rows from host_keys on each call, so a released key needs no handling of its
// own.
void map_host_keys() {
    struct KeyBits {
        // Only the first `count` pairs of row and bit are used. Two pairs make one host key press
        // a Spectrum combination.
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
    // A set bit means released. The low five bits start as all released and the upper three are
    // kept.
    for (uint8_t& row : keyboard_rows) row = uint8_t((row & 0xE0) | 0x1F);
    for (const KeyBits& k : table) {
        if (!pressed(k.vk)) continue;
        // VK_LEFT clears bit 0 of row 0 and bit 4 of row 3, as Shift and 5 together would.
        // Clearing a bit twice is harmless, so keys may share one.
        for (uint8_t n = 0; n < k.count; ++n) keyboard_rows[k.row[n]] &= uint8_t(~(1u << k.bit[n]));
    }
}

// Runs inside the wait for sound. Menus, monitor and resets are only requested here and served
// later by end_frame; quitting acts at once.
void check_hot_keys() {
    if (pressed(VK_F1)) {
        load_menu_request = 1;
        // Forgets the held key, so it does not raise the request again on the next pass.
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
        // Reached only when the user declines, since quit_emulator does not return.
        clear_host_keys();
    }
    // The window's close button quits as F10 does, asking first the same way.
    if (window_close_requested) {
        // Cleared before the question, so a declined close is not asked about again.
        window_close_requested = 0;
        if (!confirm_exit_enabled || confirm_exit()) quit_emulator();
        clear_host_keys();
    }
    if (pressed(VK_F12)) {
        reset_requested = 1;
        gs_reset_request = gs_reset_with_machine ? 1 : 0;
    }
    // A Sinclair model needs the Beta 128 interface for this; the other models always accept the
    // key.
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
    // The card's monitor needs its emulated CPU, which does not run under gs_hle. Both flags are
    // set because end_frame tests monitor_request and then lets gs_monitor_request choose the
    // monitor.
    if (pressed(VK_END) && gs_enabled && !gs_hle) monitor_request = gs_monitor_request = 1;
}

// The ticks are host nanoseconds, so the benchmark figures are times per frame: lower is faster.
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
    // Without this a declined exit would be asked again every frame. The real chip, muted for the
    // question, is then restored.
    exit_requested = 0;
    if (real_ay_enabled) restore_real_ay();
}

void quit_program() { quit_emulator(); }
