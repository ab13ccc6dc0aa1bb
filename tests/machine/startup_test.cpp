/*
 * Runs the start-up functions, mostly set_start_up_defaults and finish_start_up, and checks the
 * globals, files and console text they leave. Tests put settings in place first, because
 * finish_start_up derives the frame length, paging, sound sizes and directories from what it
 * finds. This state belongs to the whole process, so several tests put values back before they
 * end.
 */
#include <unistd.h>

#include <filesystem>

#include "cpu/memory.h"
#include "cpu/registers.h"
#include "frontend/audio_ring.h"
#include "platform/host_clock.h"
#include "sound/dac.h"
#include "sound/sound_output.h"
#include "frontend/config.h"
#include "frontend/menus.h"
#include "frontend/sdl_glue.h"
#include "frontend/settings.h"
#include "machine/devices.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "machine/main_loop.h"
#include "machine/rom_sets.h"
#include "machine/startup.h"
#include "machine/video.h"
#include "machine_fixture.h"
#include "media/wd1793.h"
#include "monitor/monitor_state.h"
#include "platform/host_files.h"

namespace {

class StartUp : public MachineTest {};

// The first check comes before this test calls anything, so it depends on the fixture's set-up.
// After the later call the checked cmos_ram registers hold defaults, not the file's 0x42.
TEST_F(StartUp, CreatesCmosDatWithZeros) {
    EXPECT_EQ(read_file_bytes(dir.file("cmos.dat")), std::vector<uint8_t>(64, 0));
    // An existing file is left as it is.
    write_file_bytes(dir.file("cmos.dat"), std::vector<uint8_t>(64, 0x42));
    set_start_up_defaults();
    EXPECT_EQ(read_file_bytes(dir.file("cmos.dat")), std::vector<uint8_t>(64, 0x42));
    EXPECT_EQ(cmos_ram[10], 0x27);
    EXPECT_EQ(cmos_ram[13], 0x80);
    EXPECT_EQ(cmos_ram[63], 0xFF);
    EXPECT_EQ(cmos_index, 63);
}

TEST_F(StartUp, CmosDatThatCannotBeMadeIsFatalWithPathAndReason) {
    // The file must go first: create_directory reports an error when a plain file has the name.
    std::filesystem::remove(dir.file("cmos.dat"));
    std::filesystem::create_directory(dir.file("cmos.dat"));  // in the way of the file
    try {
        set_start_up_defaults();
        FAIL();
    } catch (const FatalError& e) {
        std::string m = e.what();
        EXPECT_NE(m.find(dir.path() + "/cmos.dat"), std::string::npos) << m;
        EXPECT_NE(m.find("directory"), std::string::npos) << m;
    }
}

TEST_F(StartUp, Defaults) {
    // Set to non-zero first, so that the zeros below show a real clear. The OR is 0 only if all
    // four values are.
    breakpoint_map[0x1234] = 1;
    gs_breakpoint_map[0xFFFF] = 1;
    monitor_window = number_base = 1;
    set_start_up_defaults();
    EXPECT_EQ(breakpoint_map[0x1234] | gs_breakpoint_map[0xFFFF] | monitor_window | number_base, 0);
    EXPECT_EQ(machine_model, MODEL_PENTAGON);
    EXPECT_EQ(cpu.im, 1);
    EXPECT_EQ(cpu.pc | cpu.sp | cpu.af, 0u);
    EXPECT_EQ(memory[PAGE_EMPTY * PAGE_SIZE + 100], 0xFF);
    EXPECT_EQ(read_page_table[0], uint32_t(PAGE_ROM_128) * PAGE_SIZE);
    EXPECT_EQ(start_dir, host_current_directory() + "/");
    ASSERT_NE(work_buffer, nullptr);
}

// Pages 0-35 start cleared, whatever lay where in them (the clear skips the
// blocks that are 0 already); page 36 on is kept.
TEST_F(StartUp, ClearsPagesUpTo35Only) {
    // Edges and inner points: both sides of 4096, inside page 5 (0x14000 / 0x4000), the last byte
    // of page 8, and both ends of page 35.
    const uint32_t dirty[] = {0, 1, 4095, 4096, 4097, 0x14000 + 0x1800, 8 * PAGE_SIZE + 0x3FFF,
                              35 * PAGE_SIZE, 36 * PAGE_SIZE - 1};
    for (uint32_t at : dirty) memory[at] = 0xA5;
    memory[36 * PAGE_SIZE] = 0x5A;
    set_start_up_defaults();
    for (uint32_t at : dirty) EXPECT_EQ(memory[at], 0) << at;
    EXPECT_EQ(memory[36 * PAGE_SIZE], 0x5A);
    memory[36 * PAGE_SIZE] = 0;
}

// The model decides both results. perfect_video starts at the opposite of the expected value in
// each row, so the setting alone cannot pass. Frame lengths are lines times T-states per line: 312
// * 224 = 69888, 311 * 228 = 70908, 320 * 224 = 71680.
TEST_F(StartUp, FrameLengthAndExactTimingPerModel) {
    struct Case {
        uint8_t model, submodel, perfect_setting;
        uint32_t frame;
        uint8_t perfect;
    } cases[] = {
        {MODEL_SINCLAIR, SUBMODEL_48K, 0, 69888, 1},   {MODEL_SINCLAIR, SUBMODEL_16K, 0, 69888, 1},
        {MODEL_SINCLAIR, SUBMODEL_KOM, 0, 69888, 1},   {MODEL_SINCLAIR, SUBMODEL_128K, 0, 70908, 1},
        {MODEL_SINCLAIR, SUBMODEL_PLUS2, 0, 70908, 1}, {MODEL_SINCLAIR, SUBMODEL_PLUS3, 0, 70908, 1},
        {MODEL_SCORPION, 0, 0, 69888, 1},              {MODEL_PENTAGON, 0, 0, 71680, 1},
        {MODEL_PROFI, 0, 1, 71680, 0},                 {MODEL_KAY, 0, 1, 71680, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.model) * 100 + c.submodel);
        machine_model = c.model;
        machine_submodel = c.submodel;
        perfect_video = c.perfect_setting;
        finish_start_up();
        EXPECT_EQ(frame_length, c.frame);
        EXPECT_EQ(perfect_video, c.perfect);
        EXPECT_EQ(video_mode, 13);
        EXPECT_EQ(next_line_event, line_event_times[0]);
    }
}

TEST_F(StartUp, ConsoleLines) {
    screen_pitch = 0;  // as in a fresh process
    testing::internal::CaptureStdout();
    finish_start_up();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "0\nmodel=1\nBlockLength=3528\n");
}

TEST_F(StartUp, PlusThreeRunsWithoutBeta128) {
    machine_model = MODEL_SINCLAIR;
    machine_submodel = SUBMODEL_PLUS3;
    beta128_enabled = 1;
    // Must clear beta128_enabled before the loop is chosen; with it set, a Sinclair gets
    // run_loop_sinclair_beta, as LoopPerModel shows.
    finish_start_up();
    EXPECT_EQ(beta128_enabled, 0);
    EXPECT_EQ(select_main_loop(), run_loop_sinclair);
}

TEST_F(StartUp, TrdosTrapsPatchEveryTrdosRomAndSpeedTheIndexPulse) {
    machine_model = MODEL_SCORPION;
    trdos_traps = 1;
    finish_start_up();
    for (uint32_t page : {uint32_t(PAGE_ROM_TRDOS), PAGE_ROM_TRDOS + 63u, PAGE_ROM_TRDOS + 68u, PAGE_ROM_TRDOS + 73u}) {
        SCOPED_TRACE(page);
        // 0xC9 is the Z80's RET, so a call to either address returns at once.
        EXPECT_EQ(memory[page * PAGE_SIZE + 0x3E01], 0xC9);
        EXPECT_EQ(memory[page * PAGE_SIZE + 0x3F38], 0xC9);
    }
    EXPECT_EQ(index_pulse_period, 3);
    EXPECT_EQ(index_pulse_width, 2);
}

// A GS loop needs gs_enabled set and gs_hle clear, so the Pentagon row 0, 1, 1 gets the plain
// loop. The Sinclair rows get no GS loop and differ by beta128_enabled.
TEST_F(StartUp, LoopPerModel) {
    struct Case {
        uint8_t model, beta, gs, hle;
        void (*loop)();
    } cases[] = {
        {MODEL_SINCLAIR, 0, 1, 0, run_loop_sinclair},   {MODEL_SINCLAIR, 1, 1, 0, run_loop_sinclair_beta},
        {MODEL_PENTAGON, 0, 0, 0, run_loop_pentagon},   {MODEL_PENTAGON, 0, 1, 0, run_loop_pentagon_gs},
        {MODEL_PENTAGON, 0, 1, 1, run_loop_pentagon},   {MODEL_PROFI, 0, 0, 0, run_loop_profi},
        {MODEL_PROFI, 0, 1, 0, run_loop_profi_gs},      {MODEL_KAY, 0, 0, 0, run_loop_kay},
        {MODEL_KAY, 0, 1, 0, run_loop_kay_gs},          {MODEL_SCORPION, 0, 0, 0, run_loop_scorpion},
        {MODEL_SCORPION, 0, 1, 0, run_loop_scorpion_gs},
    };
    for (const Case& c : cases) {
        machine_model = c.model, beta128_enabled = c.beta, gs_enabled = c.gs, gs_hle = c.hle;
        EXPECT_EQ(prepare_main_loop(), c.loop) << int(c.model);
    }
    machine_model = MODEL_PROFI;
    prepare_main_loop();
    EXPECT_EQ(read_page_table[0], uint32_t(PAGE_ROM_PROFI) * PAGE_SIZE);
    // Reads come from the ROM but writes go to a separate sink page, so a program's store cannot
    // change the ROM.
    EXPECT_EQ(write_page_table[0], uint32_t(PAGE_ROM_SINK) * PAGE_SIZE);
    gs_enabled = gs_hle = beta128_enabled = 0;
}

TEST_F(StartUp, SnapshotKeepsItsPagingAndOnlyThePentagonKeepsTheRomDisk) {
    snapshot_loaded = 1;
    // Each 16 KB bank has eight table entries, so bank 3 begins at entry 24. Page 7 must survive
    // while snapshot_loaded is set; the second call, with it clear, maps page 0 there.
    map_read_bank(3, 7);
    machine_model = MODEL_SINCLAIR;
    machine_submodel = SUBMODEL_48K;
    romdisk_present = 1;
    finish_start_up();
    EXPECT_EQ(read_page_table[24], 7u * PAGE_SIZE);  // not the 48K map's bank 0
    EXPECT_EQ(romdisk_present, 0);
    snapshot_loaded = 0;
    finish_start_up();
    EXPECT_EQ(read_page_table[24], 0u);
    machine_model = MODEL_PENTAGON;
    romdisk_present = 1;
    finish_start_up();
    EXPECT_EQ(romdisk_present, 1);
}

TEST_F(StartUp, MissingDirectoriesFallBack) {
    std::filesystem::create_directory(dir.file("trd"));
    snap_dir = dir.file("no-such-snaps");
    trd_dir = dir.file("trd");
    finish_start_up();
    EXPECT_EQ(snap_dir, dir.path());
    EXPECT_EQ(save_dir, dir.path());
    EXPECT_EQ(trd_dir, dir.file("trd"));
    // finish_start_up leaves the process in trd_dir. The second half relies on this, as a missing
    // trd_dir falls back to that working directory.
    EXPECT_EQ(host_current_directory(), dir.file("trd"));
    trd_dir = dir.file("gone");
    snap_dir = dir.path();
    finish_start_up();
    EXPECT_EQ(trd_dir, dir.file("trd"));  // the directory current before SNAPDIR was tried
}

}  // namespace

namespace {

// Eight normal and seven bright colours, black having no bright form. DACBITS=6 makes 63 the
// highest level.
const char* const palette_text =
    "PALETTE=\"p\"\nPALNAME=\"p\"\nDACBITS=6\nBLACK=0,0,0\nBLUE=0,0,40\nRED=40,0,0\nMAGENTA=40,0,40\n"
    "GREEN=0,40,0\nCYAN=0,40,40\nYELLOW=40,40,0\nWHITE=40,40,40\nBRIGHTBLUE=0,0,63\nBRIGHTRED=63,0,0\n"
    "BRIGHTMAGENTA=63,0,63\nBRIGHTGREEN=0,63,0\nBRIGHTCYAN=0,63,63\nBRIGHTYELLOW=63,63,0\n"
    "BRIGHTWHITE=63,63,63\n[PALEND]\n";

TEST_F(StartUp, SoundRateChoosesTheSoundMode) {
    write_file_text(dir.file("palette.cfg"), palette_text);
    // A rate of 22050 is raised to 44100. A fiftieth of a second at 44100 is 882 samples, so the
    // last index is 881 and the block 882 * 4 = 3528 bytes.
    struct Case {
        uint32_t rate;
        uint8_t mode;
        uint32_t rate_after, last_sample;
        uint16_t block;
    } cases[] = {
        {22050, SOUND_STEREO16, 44100, 881, 3528},
        {44100, SOUND_STEREO16, 44100, 881, 3528},
        {88200, SOUND_STEREO16_88K, 88200, 1763, 7056},
    };
    char name[] = "ferroglyph";
    char* argv[] = {name, nullptr};
    // SDL's dummy drivers need no sound card or display, but must be chosen before SDL opens its
    // devices.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        win_sound_rate = c.rate;
        no_sound = 0;
        open_host_and_media(1, argv);
        close_audio();
        close_video();
        EXPECT_EQ(sound_mode, c.mode);
        EXPECT_EQ(win_sound_rate, c.rate_after);
        EXPECT_EQ(audio_write_slot.load(), 1u);
        finish_start_up();
        EXPECT_EQ(last_sample_index, c.last_sample);
        EXPECT_EQ(block_length, c.block);
        // The divisor is the last index, not the sample count: a 71680 T-state frame at 44100
        // gives 71680 / 881, about 81.36.
        EXPECT_DOUBLE_EQ(tstates_per_sample, double(frame_length) / c.last_sample);
    }
}

TEST_F(StartUp, BenchmarkStatisticsKeepSixtyFourBits) {
    // Start-up's reading, then per frame the pacing wait's start and the frame's reading.
    static const uint64_t clock[] = {0, 0, 10, 10, 40, 40, 60, 60, 60 + 5'000'000'000ull};
    static int reads;
    reads = 0;
    // After eight readings each call returns the ninth entry, so further calls stay inside the
    // array.
    host_nanos_fn = [] { return clock[reads < 8 ? reads++ : 8]; };
    benchmark_mode = 1;
    finish_start_up();  // takes the first reading
    for (int frame = 0; frame < 4; ++frame) process_host_frame();
    EXPECT_EQ(bench_frame_count, 4u);
    // The frames take 10, 30, 20 and 5,000,000,000 ticks. The last exceeds 4,294,967,295, so a
    // 32-bit count would wrap and spoil the maximum and total.
    EXPECT_EQ(bench_max_ticks, 5'000'000'000.0);
    EXPECT_EQ(bench_min_ticks, 10.0);  // counted from the second frame, the first frame's ticks first
    EXPECT_EQ(bench_total_ticks, 5'000'000'060.0);
    benchmark_mode = 0;
}

}  // namespace
