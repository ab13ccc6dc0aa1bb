/*
 * Checks the work done around an emulated frame: end_frame with its pending requests, resets and
 * budget, process_host_frame with flash and audio pacing, and the keyboard, line-event, disk-index
 * and interrupt routines beside them. Tests set global machine state directly, call one or more of
 * these routines and read the globals back. Requests are flags that a key check raises and a later
 * frame end or line event serves, so setting a flag by hand replaces the key press. Menus read
 * scripted keys, and the audio waits run on replacement clock functions, so neither depends on a
 * person or on real time.
 */
#include <cstring>

#include "cpu/dispatch.h"
#include "cpu/memory.h"
#include "cpu/registers.h"
#include "frontend/audio_ring.h"
#include "frontend/sdl_glue.h"
#include "frontend/settings.h"
#include "frontend/tui.h"
#include "machine/devices.h"
#include "media/disk_images.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "machine/paging.h"
#include "machine/startup.h"
#include "machine/ula.h"
#include "machine/video.h"
#include "machine/ports.h"
#include "media/tape.h"
#include "frontend/menus.h"
#include "machine_fixture.h"
#include "monitor/monitor_state.h"
#include "platform/host_clock.h"
#include "platform/host_keyboard.h"
#include "sound/gs/gs.h"
#include "sound/gs/gs_timebase.h"
#include "sound/psg_log.h"

namespace {

class Frame : public MachineTest {
protected:
    // GoogleTest builds a new fixture for each test, so start-up runs again every time. The key
    // array is cleared afterwards so that a key pressed by one test is not still down in the next.
    Frame() {
        finish_start_up();
        std::memset(host_keys, 0, sizeof host_keys);
    }
};

// A request that no CPU loop takes ages by one at each frame end: 0, 1, 2, and at the third end
// the request, its age and its kind are all cleared together. Nothing here calls take_nmi, so only
// the ageing can remove it.
TEST_F(Frame, NmiRequestIsDroppedAtTheThirdFrameEnd) {
    nmi_request = 1;
    nmi_kind = NMI_SIMPLE;
    nmi_request_age = 0;
    end_frame();
    end_frame();
    EXPECT_EQ(nmi_request, 1);
    EXPECT_EQ(nmi_request_age, 2);
    end_frame();
    EXPECT_EQ(nmi_request, 0);
    EXPECT_EQ(nmi_request_age, 0);
    EXPECT_EQ(nmi_kind, 0);
}

TEST_F(Frame, OneRequestPerFrameInPriorityOrder) {
    // leaves the main menu, the monitor, the PSG menu and the disk manager
    set_ui_key_script({{VK_ESCAPE}, {VK_ESCAPE}, {VK_ESCAPE}, {VK_ESCAPE}});
    load_menu_request = psg_menu_request = trdos_menu_request = monitor_request = 1;
    // The order of this array is the priority being tested. After the frame numbered served,
    // entries up to that index must be 0 and the rest still 1: after the second frame the main
    // menu and monitor flags are clear while the PSG and disk flags still wait.
    const uint8_t* flags[] = {&load_menu_request, &monitor_request, &psg_menu_request, &trdos_menu_request};
    for (int served = 0; served < 4; ++served) {
        end_frame();
        for (int k = 0; k < 4; ++k) EXPECT_EQ(*flags[k], k <= served ? 0 : 1) << "frame " << served << " flag " << k;
    }
}

// A monitor request is not served from inside a running monitor, but it must not block the queue
// either. The PSG menu, which ranks below it, is served in the same frame end, and the single
// Escape is there to close that menu.
TEST_F(Frame, MonitorRequestWaitsWhileAMonitorRuns) {
    monitor_request = 1;
    monitor_active = 1;
    psg_menu_request = 1;
    set_ui_key_script({{VK_ESCAPE}});
    end_frame();
    EXPECT_EQ(monitor_request, 1);
    EXPECT_EQ(psg_menu_request, 0);
}

TEST_F(Frame, MainMenuRestartsTheFrameCount) {
    cpu.tstates = 1234;
    load_menu_request = 1;
    set_ui_key_script({{VK_ESCAPE}});
    end_frame();
    EXPECT_EQ(cpu.tstates, 0);
}

// F1, Enter on "Load Snapshot/Open Tape file", a tape chosen: a 128K whose
// program locked the paging in 48K mode stays locked, so the next #7FFD
// write swaps neither ROM nor bank under it.
TEST_F(Frame, TapeFromTheMainMenuLeavesLockedPagingLocked) {
    machine_model = MODEL_SINCLAIR;
    machine_submodel = SUBMODEL_128K;
    select_port_decoders();
    reset_memory_map_128k();
    // 0x23 has bit 5 set, which locks the paging, bank 3 in its low three bits and bit 4 clear for
    // the 128K ROM. The later 0x17 asks for bank 7 and the other ROM, so a lost lock would show up
    // in both page checks.
    write_port(0x7FFD, 0x23);
    // The smallest useful tape: a little-endian block length of 2, then a flag byte 0xFF and its
    // checksum, which equals the flag because there is no data to XOR in.
    write_file_bytes(dir.file("GAME.TAP"), {2, 0, 0xFF, 0xFF});
    snap_dir = dir.path();
    load_menu_request = 1;
    // The browser finds the tape by its typed name.
    set_ui_key_script({{VK_RETURN}, {'G'}, {'A'}, {'M'}, {'E'}, {VK_RETURN}});
    end_frame();
    EXPECT_EQ(tap_open, 1);
    EXPECT_EQ(paging_enabled, 0);
    write_port(0x7FFD, 0x17);
    // Page table entries cover 2 KB each, so entry 24 is address 24 * 0x800 = 0xC000, the
    // switchable bank, and entry 0 is the start of the ROM.
    EXPECT_EQ(read_page_table[24], 3 * PAGE_SIZE);
    EXPECT_EQ(read_page_table[0], PAGE_ROM_128 * PAGE_SIZE);
}

TEST_F(Frame, BudgetIsSettledWithTheCardOff) {
    // This is close to the lowest signed 32-bit value. A budget that kept falling while the card
    // is off would finally overflow, so the frame end has to bring it back to 0 even when no card
    // is running.
    gs_budget = -2'000'000'000;
    end_frame();
    EXPECT_EQ(gs_budget, 0);
}

TEST_F(Frame, FlashSwapsEverySixteenFrames) {
    std::vector<int> phases;
    for (int f = 0; f < 48; ++f) {
        process_host_frame();
        phases.push_back(flash_phase);
    }
    // The phase flips on every sixteenth call: f = 0 to 14 gives 0, f = 15 gives 16 / 16 = 1, and
    // f = 31 gives 2 % 2 = 0 again. The 48 calls cover three flips.
    for (int f = 0; f < 48; ++f) EXPECT_EQ(phases[f], ((f + 1) / 16) % 2) << f;
}

// The table holds unscaled times, and the turbo factor is applied when the next event is picked
// from it. The frame end must therefore both rewind the index and scale the first entry, or the
// first line event would come at half the intended time.
TEST_F(Frame, LineEventsRestartScaledInTurbo) {
    turbo_active = 1;
    turbo_factor = 2;
    line_index = 100;
    end_frame();
    EXPECT_EQ(line_index, 0u);
    EXPECT_EQ(next_line_event, line_event_times[0] * 2);
    turbo_active = 0;
}

// The reset per model: memory map, the model's own flags, the CPU.
TEST_F(Frame, ResetPerModel) {
    struct Case {
        uint8_t model, submodel;
        // Pages expected after the reset at 0x0000 and 0x4000, which are page table entries 0 and
        // 8.
        uint32_t bank0, bank1;
    } cases[] = {
        {MODEL_SINCLAIR, SUBMODEL_128K, PAGE_ROM_128, 5},  {MODEL_SINCLAIR, SUBMODEL_PLUS3, PAGE_ROM_128, 5},
        {MODEL_SINCLAIR, SUBMODEL_48K, PAGE_ROM_48, 5},    {MODEL_SINCLAIR, SUBMODEL_KOM, PAGE_ROM_48, 5},
        {MODEL_SINCLAIR, SUBMODEL_16K, PAGE_ROM_48, 5},    {MODEL_PENTAGON, 0, PAGE_ROM_128, 5},
        {MODEL_PROFI, 0, PAGE_ROM_PROFI, 5},               {MODEL_KAY, 0, PAGE_ROM_128, 5},
        {MODEL_SCORPION, 0, PAGE_ROM_128, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.model) * 100 + c.submodel);
        machine_model = c.model;
        machine_submodel = c.submodel;
        select_port_decoders();
        // The bottom of memory is first mapped away from its reset state for reading and writing,
        // so the later checks on entry 0 pass only if the reset really remaps it.
        map_read_bank(0, 3);
        map_write_bank(0, 3);
        // The registers and paging flags get values that differ from their reset values, so a
        // field the reset forgets fails its check. The exceptions are the fields a reset has to
        // keep, such as turbo_active, whose checks expect the value set here.
        cpu.pc = 0x1234;
        cpu.af = 0xFFFF;
        cpu.sp = 0x8000;
        cpu.im = 2;
        cpu.iff1 = cpu.iff2 = 1;
        cpu.i = 0x3F;
        m1_count = 7;
        plus3_rom_high = 1;
        kay_rom_bit = 2;
        kay_rom_select = 4;
        scorpion_rom_set = 63;
        scorpion_rom_bit = 1;
        cache_paged = 1;
        port_7ffd = 0x17;
        trdos_active = 1;
        turbo_active = 1;
        reset_requested = 1;
        end_frame();
        EXPECT_EQ(reset_requested, 0);
        EXPECT_EQ(cpu.pc, 0u);
        EXPECT_EQ(cpu.af, 0u);
        EXPECT_EQ(cpu.sp, 0u);
        EXPECT_EQ(cpu.im, 0);
        EXPECT_EQ(cpu.iff1 | cpu.iff2, 0);
        EXPECT_EQ(cpu.i | cpu.r | m1_count, 0u);
        EXPECT_EQ(cpu.tstates, 0);
        EXPECT_EQ(read_page_table[0], c.bank0 * PAGE_SIZE);
        EXPECT_EQ(read_page_table[8], c.bank1 * PAGE_SIZE);
        // Reads at the bottom come from the ROM, but writes go to a separate sink page, so a
        // program writing to ROM addresses cannot change the ROM image.
        EXPECT_EQ(write_page_table[0], uint32_t(PAGE_ROM_SINK) * PAGE_SIZE);
        EXPECT_EQ(plus3_rom_high, 0);
        EXPECT_EQ(scorpion_rom_set, 0);
        EXPECT_EQ(scorpion_rom_bit, 1);  // left alone
        // Only the KAY reset clears this bit. On the other models it keeps the 2 set above.
        EXPECT_EQ(kay_rom_bit, c.model == MODEL_KAY ? 0 : 2);
        EXPECT_EQ(cache_paged, 0);
        EXPECT_EQ(trdos_active, 0);
        EXPECT_EQ(turbo_active, 1);  // a reset keeps turbo
        EXPECT_EQ(paging_enabled, c.bank0 == PAGE_ROM_48 ? 0 : 1);  // the 48K maps lock paging
    }
    turbo_active = 0;
}

// While reset_held is set, the frame end leaves both the request and the CPU alone. The request is
// kept rather than dropped, so the first frame end after the release carries it out.
TEST_F(Frame, HeldResetWaits) {
    reset_held = 1;
    reset_requested = 1;
    cpu.pc = 0x8000;
    end_frame();
    EXPECT_EQ(reset_requested, 1);
    EXPECT_EQ(cpu.pc, 0x8000u);
    reset_held = 0;
    end_frame();
    EXPECT_EQ(reset_requested, 0);
    EXPECT_EQ(cpu.pc, 0u);
}

TEST_F(Frame, ProfiHighResolutionResetRestoresTheFrame) {
    machine_model = MODEL_PROFI;
    build_line_event_times();
    uint32_t normal = line_event_times[5];
    // #EFF7 may have cleared hires_mode meanwhile: the switch alone counts.
    for (uint8_t mode : {1, 0}) {
        SCOPED_TRACE(int(mode));
        // Imitates the shortened high-resolution frame by moving each event earlier. The first
        // Profi event is at 12646, so the unsigned subtraction cannot wrap. The second pass can
        // subtract again because the reset in the first one has rebuilt the table.
        for (uint32_t& t : line_event_times) t -= 10000;
        frame_length = 64000;
        hires_mode = mode;
        hires_frame_switched = 1;
        reset_requested = 1;
        end_frame();
        EXPECT_EQ(frame_length, 71680u);
        EXPECT_EQ(line_event_times[5], normal);
        EXPECT_EQ(hires_mode | hires_frame_switched, 0);
    }
}

TEST_F(Frame, KeyTable) {
    // Rows are active low: a pressed key clears its bit. For Z and V, 0xED & 0x1F = 0x0D, with
    // bits 1 and 4 at 0. Host keys without a counterpart press two Spectrum keys: Left clears bit
    // 0 of half-row 0 (Caps Shift) and bit 4 of half-row 3 (the 5 key).
    struct Case {
        std::vector<uint8_t> keys;
        std::vector<std::pair<int, uint8_t>> rows;  // half-row and its value
    } cases[] = {
        {{}, {}},
        {{VK_SHIFT}, {{0, 0xFE}}},
        {{'Z', 'V'}, {{0, 0xED}}},
        {{'A', 'G'}, {{1, 0xEE}}},
        {{'Q'}, {{2, 0xFE}}},
        {{'1', '5'}, {{3, 0xEE}}},
        {{'0', '6'}, {{4, 0xEE}}},
        {{'P', 'Y'}, {{5, 0xEE}}},
        {{VK_RETURN, 'H'}, {{6, 0xEE}}},
        {{VK_SPACE, VK_MENU, 'B'}, {{7, 0xEC}}},
        {{VK_ESCAPE}, {{0, 0xFE}, {3, 0xFE}}},
        {{VK_LEFT}, {{0, 0xFE}, {3, 0xEF}}},
        {{VK_DOWN}, {{0, 0xFE}, {4, 0xEF}}},
        {{VK_UP}, {{0, 0xFE}, {4, 0xF7}}},
        {{VK_RIGHT}, {{0, 0xFE}, {4, 0xFB}}},
        {{VK_BACK}, {{0, 0xFE}, {4, 0xFE}}},
        {{VK_CAPITAL}, {{0, 0xFE}, {3, 0xFD}}},
        {{VK_CONTROL}, {{0, 0xFE}, {7, 0xFD}}},
        {{VK_TAB}, {{0, 0xFE}, {4, 0xFD}}},
        {{VK_OEM_COMMA}, {{7, 0xF5}}},
        {{VK_OEM_PERIOD}, {{7, 0xF9}}},
        {{VK_OEM_2}, {{7, 0xFD}, {0, 0xEF}}},
        {{VK_OEM_PLUS}, {{7, 0xFD}, {6, 0xFD}}},
        {{VK_OEM_MINUS}, {{7, 0xFD}, {0, 0xF7}}},
        {{VK_OEM_7}, {{7, 0xFD}, {0, 0xF7}}},
        {{0x74 /* F5 */}, {}},
    };
    for (const Case& c : cases) {
        std::memset(host_keys, 0, sizeof host_keys);
        for (uint8_t k : c.keys) host_keys[k] = 0x80;
        for (uint8_t& r : keyboard_rows) r = 0x00;  // bits 5-7 must survive
        map_host_keys();
        uint8_t want[8];
        // An idle half-row reads 0x1F: the mapping sets the five key bits and keeps the upper
        // three, which were made 0 above. The values in the table have those upper bits set, hence
        // the mask before they are compared.
        for (uint8_t& w : want) w = 0x1F;
        for (auto [row, value] : c.rows) want[row] &= value & 0x1F;
        for (int r = 0; r < 8; ++r)
            EXPECT_EQ(keyboard_rows[r], want[r]) << "case keys[0]=" << (c.keys.empty() ? 0 : c.keys[0]) << " row " << r;
    }
}

// Each row presses one key for a given model and card setup and lists the value of every request
// flag. Page Up raises a reset and a TR-DOS boot together, and End raises both monitor requests.
// The last column tells whether the key is wiped from host_keys: the three menu keys are, the
// others stay down.
TEST_F(Frame, HotKeys) {
    struct Case {
        uint8_t key, model, beta, gs, hle;
        uint8_t load, psg, trd, reset, boot, mon, gsmon;
        bool cleared;
    } cases[] = {
        {VK_F1, MODEL_PENTAGON, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, true},
        {VK_F1 + 1, MODEL_PENTAGON, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, true},
        {VK_F1 + 2, MODEL_PENTAGON, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, true},
        {VK_F12, MODEL_SINCLAIR, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, false},
        {VK_PRIOR, MODEL_SINCLAIR, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},  // 48K without Beta 128
        {VK_PRIOR, MODEL_SINCLAIR, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, false},
        {VK_PRIOR, MODEL_PENTAGON, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, false},
        {VK_DELETE, MODEL_PENTAGON, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, false},
        {VK_END, MODEL_PENTAGON, 0, 1, 0, 0, 0, 0, 0, 0, 1, 1, false},
        {VK_END, MODEL_PENTAGON, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, false},  // high-level mode: no CPU to stop
        {VK_END, MODEL_PENTAGON, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.key));
        // The flags have to be cleared for each row, since a request raised by the row before
        // would otherwise be counted against this key.
        load_menu_request = psg_menu_request = trdos_menu_request = reset_requested = 0;
        trdos_boot_pending = monitor_request = gs_monitor_request = 0;
        machine_model = c.model;
        select_port_decoders();
        beta128_enabled = c.beta;
        gs_enabled = c.gs;
        gs_hle = c.hle;
        std::memset(host_keys, 0, sizeof host_keys);
        host_keys[c.key] = 0x80;
        check_hot_keys();
        EXPECT_EQ(load_menu_request, c.load);
        EXPECT_EQ(psg_menu_request, c.psg);
        EXPECT_EQ(trdos_menu_request, c.trd);
        EXPECT_EQ(reset_requested, c.reset);
        EXPECT_EQ(trdos_boot_pending, c.boot);
        EXPECT_EQ(monitor_request, c.mon);
        EXPECT_EQ(gs_monitor_request, c.gsmon);
        EXPECT_EQ(host_keys[c.key] == 0, c.cleared);
    }
    gs_enabled = gs_hle = beta128_enabled = 0;
}

TEST_F(Frame, F12TakesTheCardAlongByGsReset) {
    // Nothing in the loop clears gs_reset_request, so the case that expects no request runs first
    // and cannot meet one left by the other.
    for (uint8_t with : {0, 1}) {
        gs_reset_with_machine = with;
        host_keys[VK_F12] = 0x80;
        check_hot_keys();
        EXPECT_EQ(gs_reset_request, with);
    }
}

// Sample-playing music writes the sound chip hundreds of times a frame:
// the frame end writes them all out and the recording goes on.
TEST_F(Frame, BusyFramesOfAnExtendedRecordingGoOut) {
    psg_log_extended = 1;
    start_psg_log(dir.file("busy.psg"), PSG_HEADER_EPSG_TRAP);
    // Sixteen filler bytes hold the place of the file header. The final comparison skips them, but
    // they count towards the expected size of 16 + 3 * (900 * 5 + 5) = 13531 bytes.
    std::vector<uint8_t> want(16);
    for (int frame = 0; frame < 3; ++frame) {
        for (uint32_t i = 0; i < 900; ++i) {
            uint8_t reg = uint8_t(8 + i % 3), value = uint8_t(i + frame);
            append_psg_log_record(reg, value, 70 * i);
            // A record is the register, the value and a three-byte little-endian time. The last
            // time in a frame is 70 * 899 = 62930, which fits in two bytes, so the third is always
            // 0 here. Adding the frame number to the value keeps the frames from being identical.
            want.insert(want.end(), {reg, value, uint8_t(70 * i), uint8_t((70 * i) >> 8), uint8_t((70 * i) >> 16)});
        }
        EXPECT_GT(psg_log_count, 4000u);
        end_frame();
        // Every frame end closes the frame with five 0xFF bytes, the length of one record, and
        // leaves the buffer empty for the next.
        want.insert(want.end(), 5, 0xFF);
        EXPECT_EQ(psg_log_count, 0u);
    }
    finish_psg_log();
    std::vector<uint8_t> bytes = read_file_bytes(dir.file("busy.psg"));
    ASSERT_EQ(bytes.size(), want.size());
    EXPECT_TRUE(std::equal(bytes.begin() + 16, bytes.end(), want.begin() + 16));
}

TEST_F(Frame, F10Quits) {
    host_keys[VK_F10] = 0x80;
    // Quitting is an exception thrown out of the key check, so a normal return means the key was
    // ignored, and FAIL ends the test there.
    try {
        check_hot_keys();
        FAIL();
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "F10=Quit");
    }
}

// The window's close button quits as F10 does, without F10's message.
TEST_F(Frame, CloseButtonQuits) {
    window_close_requested = 1;
    try {
        check_hot_keys();
        FAIL();
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "");
    }
    // The flag is cleared before the exception leaves, so a later key check does not quit a second
    // time for the same click.
    EXPECT_EQ(window_close_requested, 0);
}

// A sound device that never calls back holds each frame for 200 ms, no more.
TEST_F(Frame, StalledSoundDeviceDoesNotHangTheFrame) {
    // The lambdas capture nothing, so the clock has to be static for them to reach it. Sleeping is
    // what moves it forward: if it stood still, the wait for the sound device would never reach
    // its time limit.
    static uint64_t fake_now;
    fake_now = 0;
    host_nanos_fn = [] { return fake_now; };
    host_sleep_fn = [](unsigned ms) { fake_now += uint64_t(ms) * 1'000'000; };
    no_sound = 0;
    audio_ticks_seen = audio_ticks.load();
    process_host_frame();
    EXPECT_GE(fake_now, AUDIO_STALL_NS);
    // The wait sleeps in steps and may run past the limit by part of the last one, so up to 5 ms
    // more is accepted.
    EXPECT_LT(fake_now, AUDIO_STALL_NS + 5'000'000);
}

TEST_F(Frame, HandOverFollowsTheAudioTicks) {
    static uint64_t sleeps;
    sleeps = 0;
    host_sleep_fn = [](unsigned) {
        // The tick arrives during the third sleep. The frame must notice it right after that
        // sleep, not earlier or later, and then move the write slot on by one in a ring of four,
        // so slot 3 is followed by 0.
        if (++sleeps == 3) audio_ticks.fetch_add(1);
    };
    no_sound = 0;
    audio_ticks_seen = audio_ticks.load();
    uint32_t slot = audio_write_slot.load();
    process_host_frame();
    EXPECT_EQ(sleeps, 3u);
    EXPECT_EQ(audio_ticks_seen, audio_ticks.load());
    EXPECT_EQ(audio_write_slot.load(), (slot + 1) % 4);
}

// With sound off no device raises audio_ticks, so the host frame adds the tick itself. Code that
// follows the tick count then still advances once per frame.
TEST_F(Frame, NoSoundCountsTheFrameItself) {
    uint32_t ticks = audio_ticks.load();
    process_host_frame();
    EXPECT_EQ(audio_ticks.load(), ticks + 1);
    EXPECT_EQ(frame_counter, 1u);
}

// KAY-1024 and Profi: the host work moves the counter back and takes the interrupt.
TEST_F(Frame, WrapWithoutExactTiming) {
    struct Case {
        int32_t tstates;
        uint8_t iff1, iff2, im, opcode;
        // The counter after the wrap is what was left over the frame length plus the cost of the
        // interrupt: 71685 - 71680 = 5, and interrupt mode 1 adds 13. A pushed value of 0 means no
        // return address is expected.
        int32_t want_tstates;
        uint32_t want_pc, want_sp, pushed;
    } cases[] = {
        {71680, 1, 1, 1, 0x00, 13, 0x0038, 0x7FFE, 0x9000},
        {71685, 1, 1, 1, 0x00, 5 + 13, 0x0038, 0x7FFE, 0x9000},
        {71690, 0, 0, 1, 0x00, 10, 0x9000, 0x8000, 0},       // interrupts off: nothing pushed
        {71680, 0, 0, 1, 0x76, 13, 0x0038, 0x7FFE, 0x9001},  // DI; HALT is left
        {71680, 1, 1, 0, 0x76, 12, 0x0038, 0x7FFE, 0x9001},
        {71680, 1, 1, 2, 0x00, 19, 0xBEEF, 0x7FFE, 0x9000},
        {1000, 1, 1, 1, 0x00, 13, 0x0038, 0x7FFE, 0x9000},  // not above the frame: restarts at 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tstates * 10 + c.im);
        machine_model = MODEL_KAY;
        frame_length = 71680;
        reset_memory_map_128k();
        cpu.tstates = c.tstates;
        cpu.iff1 = c.iff1, cpu.iff2 = c.iff2, cpu.im = c.im;
        cpu.pc = 0x9000;
        cpu.sp = 0x8000;
        cpu.i = 0x80;
        write_byte(0x9000, c.opcode);
        // In interrupt mode 2 the address is read from I * 256 + 0xFF, here 0x80FF, so the CPU
        // must land on 0xBEEF. The stack word is then zeroed so that a return address from the row
        // before cannot satisfy the check.
        write_word(0x80FF, 0xBEEF);
        write_word(0x7FFE, 0);
        gs_budget = 0;
        wrap_frame_without_exact_timing();
        EXPECT_EQ(cpu.tstates, c.want_tstates);
        EXPECT_EQ(cpu.pc, c.want_pc);
        EXPECT_EQ(cpu.sp, c.want_sp);
        if (c.pushed) {
            EXPECT_EQ(read_word(0x7FFE), c.pushed);
        }
        if (c.want_sp != 0x8000) {
            EXPECT_EQ(cpu.iff1 | cpu.iff2, 0);
        }
        // An accepted interrupt is charged to the sound card's budget as well, through the table
        // entry for its length: 12, 13 or 19 T-states by mode. If none is accepted the budget
        // stays 0. The expected stack pointer tells the two apart.
        int32_t cost = c.im == 0 ? 12 : c.im == 1 ? 13 : 19;
        EXPECT_EQ(gs_budget, c.want_sp != 0x8000 ? -gs_cost_table[cost] : 0);
    }
}

// The table holds two events for each of 240 lines, so entries two apart differ by one line. For
// Sinclair that is 228 T-states, giving 9120 + 239 * 228 = 63612 for entry 479. The Pentagon step
// of 224 is checked directly at the end.
TEST_F(Frame, LineEventTimesPerModel) {
    struct Case {
        uint8_t model;
        uint32_t first, second, last;
    } cases[] = {
        {MODEL_SINCLAIR, 9006, 9120, 63612},
        {MODEL_SCORPION, 9310, 9426, 64874},
        {MODEL_PENTAGON, 12646, 12656, 66192},
        {MODEL_PROFI, 12646, 12656, 66192},
        {MODEL_KAY, 12646, 12656, 66192},
    };
    for (const Case& c : cases) {
        machine_model = c.model;
        build_line_event_times();
        EXPECT_EQ(line_event_times[0], c.first) << int(c.model);
        EXPECT_EQ(line_event_times[1], c.second) << int(c.model);
        EXPECT_EQ(line_event_times[479], c.last) << int(c.model);
    }
    machine_model = MODEL_PENTAGON;
    build_line_event_times();
    EXPECT_EQ(line_event_times[2], 12646u + 224);
    EXPECT_EQ(line_event_times[3], 12656u + 224);
}

// Entry k is due after k events, so after all but one the last entry is pending, and the final
// event parks the timer on LINE_EVENT_NONE. In turbo the parked value is scaled too, so comparing
// it with plain LINE_EVENT_NONE would not recognise it.
TEST_F(Frame, LastLineEventParksTheNextOne) {
    restart_line_events();
    for (uint32_t k = 0; k < OUTPUT_LINES_FULL - 1; ++k) handle_line_event();
    EXPECT_EQ(next_line_event, line_event_times[479]);
    handle_line_event();
    EXPECT_EQ(next_line_event, LINE_EVENT_NONE);
    turbo_active = 1;
    turbo_factor = 2;
    restart_line_events();
    handle_line_event();
    EXPECT_EQ(next_line_event, line_event_times[1] * 2);
    for (uint32_t k = 1; k < OUTPUT_LINES_FULL; ++k) handle_line_event();
    EXPECT_EQ(next_line_event, LINE_EVENT_NONE * 2);
    turbo_active = 0;
}

TEST_F(Frame, IndexPulsePeriods) {
    for (uint8_t traps : {0, 1}) {
        trdos_traps = traps;
        // The disk timing is chosen during start-up from trdos_traps, so start-up must run again
        // after each change. A counter at 1 reaches its end on the next tick and is reloaded with
        // the full period.
        finish_start_up();
        EXPECT_EQ(index_pulse_period, traps ? 3 : 300);
        EXPECT_EQ(index_pulse_width, traps ? 2 : 5);
        index_pulse_counter = 1;
        tick_disk_rotation();
        EXPECT_EQ(index_pulse_counter, index_pulse_period);
    }
    // The last pass had the traps on. Two addresses in the TR-DOS ROM then hold 0xC9, the Z80 RET,
    // so a call there returns at once.
    EXPECT_EQ(memory[PAGE_ROM_TRDOS * PAGE_SIZE + 0x3E01], 0xC9);
    EXPECT_EQ(memory[PAGE_ROM_TRDOS * PAGE_SIZE + 0x3F38], 0xC9);
    trdos_traps = 0;
}

TEST_F(Frame, TrdosBootAfterPageUp) {
    struct Case {
        uint8_t model, beta;
        uint32_t scl_boot;
        const char* boot_snapshot;
        bool served;
    } cases[] = {
        {MODEL_PENTAGON, 0, 0, "", false},            // no boot source: stays pending
        {MODEL_PENTAGON, 0, 0, "boot.sna", false},    // BOOT, but no disk in the drive
        {MODEL_PENTAGON, 0, 1024, "", true},          // the SCL boot file restarts in TR-DOS
        {MODEL_SINCLAIR, 0, 1024, "", false},         // no Beta 128 interface
        {MODEL_SINCLAIR, 1, 1024, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.model) * 10 + c.beta);
        machine_model = c.model;
        select_port_decoders();
        beta128_enabled = c.beta;
        scl_boot_length = c.scl_boot;
        sna_boot_path = c.boot_snapshot;
        // Every row starts on the 48K ROM with TR-DOS off, so the paging and PC checks show what
        // the boot itself did.
        reset_memory_map_48k();
        trdos_active = 0;
        cpu.pc = 0x1234;
        trdos_boot_pending = 1;
        // A pending boot is served from the line event handler, not from end_frame, so one event
        // is enough. If it cannot be served, the flag stays set and PC is untouched.
        restart_line_events();
        handle_line_event();
        EXPECT_EQ(trdos_boot_pending, c.served ? 0 : 1);
        if (c.served) {
            EXPECT_EQ(cpu.pc, 0u);
            EXPECT_EQ(trdos_active, 1);
            EXPECT_EQ(beta128_enabled, 1);
            EXPECT_EQ(rom48_selected, 1);
            EXPECT_EQ(read_page_table[0], uint32_t(PAGE_ROM_TRDOS) * PAGE_SIZE);
        } else {
            EXPECT_EQ(cpu.pc, 0x1234u);
        }
    }
    scl_boot_length = 0;
    sna_boot_path.clear();
    trdos_boot_pending = beta128_enabled = 0;
}

// With the card running at low level, the frame end also closes the card's own frame by clearing
// its interrupt count and frame mark. The budget ends at 0 from a positive start, just as it does
// from a negative one with the card off.
TEST_F(Frame, GeneralSoundCatchUpEndsTheCardsFrame) {
    gs_enabled = 1;
    gs_hle = 0;
    gs_int_count = 100;
    gs_frame_mark = 1;
    gs_budget = 5000;
    end_frame();
    EXPECT_EQ(gs_int_count, 0u);
    EXPECT_EQ(gs_frame_mark, 0);
    EXPECT_EQ(gs_budget, 0);
    gs_enabled = 0;
}

}  // namespace
