// The one load chain of the command line, the main menu and the monitor:
// what every caller gets alike, and what each caller's MediaLoad changes.
#include "frontend/load_media.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cpu/memory.h"
#include "frontend/menus.h"
#include "frontend/settings.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "machine/paging.h"
#include "machine/ports.h"
#include "machine/startup.h"
#include "media/z80_snapshot.h"
#include "platform/host_files.h"
#include "sound/dac.h"
#include "sound/psg.h"
#include "sound/sound_output.h"
#include "support/test_support.h"

namespace {

std::vector<std::string> loads;
void rec_trd(const std::string& p, uint8_t d) { loads.push_back("trd " + p + " " + char('A' + d)); }
void rec_scl(const std::string& p, uint8_t d) { loads.push_back("scl " + p + " " + char('A' + d)); }
void rec_path(const std::string& p) { loads.push_back(p); }
void rec_replay() { loads.push_back("replay_paging_ports"); }

class LoadMedia : public ::testing::Test {
protected:
    LoadMedia() {
        set_start_up_defaults();
        saved = media_loaders;
    }
    ~LoadMedia() override {
        media_loaders = saved;
        set_start_up_defaults();
    }
    void record_loads() {
        media_loaders = {rec_trd, rec_scl, rec_path, rec_path, rec_path, rec_path,
                         rec_path, rec_path, rec_path, rec_path, rec_path, rec_replay};
        loads.clear();
    }
    // A 128K whose program has locked the paging with bank 3 at 0xC000.
    void lock_128k_paging() {
        machine_model = MODEL_SINCLAIR;
        machine_submodel = SUBMODEL_128K;
        select_port_decoders();
        reset_memory_map_128k();
        write_port(0x7FFD, 0x23);
        ASSERT_EQ(paging_enabled, 0);
        ASSERT_EQ(read_page_table[24], 3 * PAGE_SIZE);
    }

    TempDir dir;
    ScopedCwd cwd{dir.path()};
    MediaLoaders saved{};
};

std::vector<uint8_t> tap_file() {
    std::vector<uint8_t> header = {0x00, 0x03, 'n', 'a', 'm', 'e', ' ', ' ', ' ', ' ', ' ', ' ', 0x00, 0x1B, 0x00, 0x40, 0x00, 0x80};
    uint8_t check = 0;
    for (uint8_t b : header) check ^= b;
    header.push_back(check);
    std::vector<uint8_t> tap(2 + header.size());
    tap[0] = uint8_t(header.size());
    std::copy(header.begin(), header.end(), tap.begin() + 2);
    return tap;
}

std::vector<uint8_t> wav_file() {
    std::vector<uint8_t> w(44 + 2000, 0x80);
    std::memcpy(&w[0], "RIFF", 4);
    std::memcpy(&w[8], "WAVEfmt ", 8);
    w[16] = 16;
    w[20] = 1;
    w[22] = 1;                                  // mono
    w[24] = 0x44, w[25] = 0xAC, w[26] = w[27] = 0;  // 44,100 per second
    w[34] = 8;
    std::memcpy(&w[36], "data", 4);
    return w;
}

std::vector<uint8_t> voc_file() {
    std::vector<uint8_t> v(26, 0);
    std::memcpy(&v[0], "Creative Voice File\x1a", 20);
    v[20] = 26;
    std::vector<uint8_t> body = {0xA6, 0};  // 11,111 per second, 8-bit
    body.resize(2 + 1000, 0x80);
    v.insert(v.end(), {1, uint8_t(body.size()), uint8_t(body.size() >> 8), 0});
    v.insert(v.end(), body.begin(), body.end());
    v.push_back(0);
    return v;
}

// A version 1 Z80 snapshot of a 48K, uncompressed, PC 0x8000.
std::vector<uint8_t> z80_v1_file() {
    std::vector<uint8_t> z(30 + 3 * PAGE_SIZE, 0);
    z[6] = 0x00, z[7] = 0x80;
    z[8] = 0x00, z[9] = 0xFF;  // SP
    z[29] = 1;                 // IM 1
    return z;
}

// The fault the one chain mends: the main menu used to enable the paging
// before a tape too, so a 128K that its program had locked in 48K mode
// swapped ROM and bank under it at the next #7FFD write. A tape now leaves
// the lock alone on every path; a snapshot still starts unlocked, so a
// version 1 Z80 maps its banks on the command line as in the menu.
TEST_F(LoadMedia, TapesLeaveLockedPagingLockedAndSnapshotsStartUnlocked) {
    write_file_bytes(dir.file("t.tap"), tap_file());
    write_file_bytes(dir.file("t.wav"), wav_file());
    write_file_bytes(dir.file("t.voc"), voc_file());
    write_file_bytes(dir.file("s.z80"), z80_v1_file());
    struct Caller {
        const char* name;
        MediaLoad how;
    } callers[] = {{"command line", COMMAND_LINE_LOAD}, {"main menu", MAIN_MENU_LOAD}, {"monitor", MONITOR_MENU_LOAD}};
    for (const Caller& c : callers) {
        for (const char* tape : {"t.tap", "t.wav", "t.voc"}) {
            SCOPED_TRACE(std::string(c.name) + " " + tape);
            lock_128k_paging();
            load_media_file(dir.file(tape), media_kind_of_name(tape), c.how);
            EXPECT_EQ(paging_enabled, 0);
            write_port(0x7FFD, 0x17);
            EXPECT_EQ(read_page_table[24], 3 * PAGE_SIZE);
            EXPECT_EQ(read_page_table[0], PAGE_ROM_128 * PAGE_SIZE);
        }
        SCOPED_TRACE(std::string(c.name) + " s.z80");
        lock_128k_paging();
        load_media_file(dir.file("s.z80"), MediaKind::Z80, c.how);
        EXPECT_EQ(read_page_table[24], 0 * PAGE_SIZE);
        EXPECT_EQ(read_page_table[0], PAGE_ROM_48 * PAGE_SIZE);
        EXPECT_EQ(paging_enabled, 0);  // the snapshot's #7FFD locked it again
        EXPECT_EQ(cpu.pc, 0x8000u);
        EXPECT_EQ(snapshot_loaded, 1);
    }
}

// The SLT data must name the file wherever it was chosen from: the level
// loader opens it again long after the current directory has moved on.
TEST_F(LoadMedia, SltRemembersTheFullPathOnEveryPath) {
    record_loads();
    for (const MediaLoad& how : {COMMAND_LINE_LOAD, MAIN_MENU_LOAD}) {
        slt_loaded = 0;
        slt_path.clear();
        load_media_file("levels.slt", MediaKind::SLT, how);
        EXPECT_EQ(slt_loaded, 1);
        EXPECT_EQ(slt_path, host_full_path("levels.slt"));
        EXPECT_EQ(slt_path.front(), '/');
    }
}

// What each caller's MediaLoad decides, by kind: silencing the sound before
// anything but a .TAP, and which kinds keep the SLT data.
TEST_F(LoadMedia, CallersDifferOnlyInSilencingAndSltKeeping) {
    record_loads();
    snap_dir = "/snaps";
    struct Case {
        const char* name;
        MediaLoad how;
        MediaKind kind;
        bool silenced, slt_kept;
    } cases[] = {
        {"command line sna", COMMAND_LINE_LOAD, MediaKind::SNA, false, false},
        {"command line wav", COMMAND_LINE_LOAD, MediaKind::WAV, false, false},
        {"command line voc", COMMAND_LINE_LOAD, MediaKind::VOC, false, false},
        {"command line trd", COMMAND_LINE_LOAD, MediaKind::TRD, false, false},
        {"command line tap", COMMAND_LINE_LOAD, MediaKind::TAP, false, true},
        {"main menu sna", MAIN_MENU_LOAD, MediaKind::SNA, true, false},
        {"main menu z80", MAIN_MENU_LOAD, MediaKind::Z80, true, false},
        {"main menu wav", MAIN_MENU_LOAD, MediaKind::WAV, true, true},
        {"main menu voc", MAIN_MENU_LOAD, MediaKind::VOC, true, true},
        {"main menu tap", MAIN_MENU_LOAD, MediaKind::TAP, false, true},
        {"main menu nothing", MAIN_MENU_LOAD, MediaKind::NONE, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        slt_loaded = 1;
        slt_path = "/old/levels.slt";
        psg_regs[8] = 15;
        covox_level = 9;
        soundrive_levels[2] = 7;
        beeper_run_start = 100;
        save_dir = "/elsewhere";
        load_media_file("f", c.kind, c.how);
        EXPECT_EQ(psg_regs[8] == 0, c.silenced);
        EXPECT_EQ(covox_level == 0 && soundrive_levels[2] == 0, c.silenced);
        EXPECT_EQ(beeper_run_start == -1, c.silenced);
        EXPECT_EQ(save_dir, c.silenced ? "/snaps" : "/elsewhere");
        EXPECT_EQ(slt_loaded == 1 && slt_path == "/old/levels.slt", c.slt_kept);
    }
    std::vector<std::string> expected = {"f", "f", "f", "trd f A", "f", "f", "f", "f", "f", "f"};
    EXPECT_EQ(loads, expected);
}

// The monitor's menu also starts the frame's sound buffers again, at the
// DAC levels of before the silencing; the main menu leaves them.
TEST_F(LoadMedia, RestartingTheFrameSoundTakesTheLevelsBeforeTheSilence) {
    record_loads();
    last_sample_index = 881;
    for (const MediaLoad& how : {MAIN_MENU_LOAD, MONITOR_MENU_LOAD}) {
        covox_level = 5;
        covox_buffer[0] = 1;
        load_media_file("f", MediaKind::SNA, how);
        EXPECT_EQ(covox_level, 0);
        EXPECT_EQ(covox_buffer[0], how.restart_frame_sound ? 5 * 64 : 1);
    }
}

TEST_F(LoadMedia, KindsByArgumentEndingAndByBrowserType) {
    struct Name {
        const char* text;
        MediaKind kind;
    } names[] = {{"a.trd", MediaKind::TRD}, {"A.SCL", MediaKind::SCL}, {"x.sp", MediaKind::SP},
                 {".sp", MediaKind::NONE},  {".TAP", MediaKind::NONE},  {"dir/g.Z80", MediaKind::Z80},
                 {"NOTAP", MediaKind::NONE}, {"g.slt", MediaKind::SLT}, {"g.tzx", MediaKind::NONE}};
    for (const Name& n : names) EXPECT_EQ(media_kind_of_name(n.text), n.kind) << n.text;
    Name types[] = {{"SNA", MediaKind::SNA}, {".SP", MediaKind::SP},   {"TAP", MediaKind::TAP},
                    {"VOC", MediaKind::VOC}, {"WAV", MediaKind::WAV},  {"SLT", MediaKind::SLT},
                    {"TRD", MediaKind::NONE}, {"SCL", MediaKind::NONE}, {"sna", MediaKind::NONE}};
    for (const Name& t : types) EXPECT_EQ(media_kind_of_type(t.text), t.kind) << t.text;
}

}  // namespace
