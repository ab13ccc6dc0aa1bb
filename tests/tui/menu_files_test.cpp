// Saving and loading through the main menu: the saver picked by the name's
// ending, snapshots that load back to the state they were saved from, and a
// load through the menu that ends as the same load from the command line.
#include <filesystem>
#include <random>

#include "cpu/memory.h"
#include "cpu/registers.h"
#include "frontend/command_line.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "machine/paging.h"
#include "media/snapshots.h"
#include "media/z80_snapshot.h"
#include "menu_fixture.h"

namespace {

struct MachineView {
    uint32_t af, bc, de, hl, ix, iy, sp, pc, bc_alt, de_alt, hl_alt;
    std::vector<uint8_t> ram;  // 0x4000-0xFFFF as the CPU sees it
    bool operator==(const MachineView&) const = default;
};

// Registers and the 48 KB of RAM; the six bytes below SP are left out,
// since the PRG form keeps its registers there.
MachineView view_machine() {
    MachineView v{cpu.af, cpu.bc, cpu.de, cpu.hl, cpu.ix, cpu.iy, cpu.sp, cpu.pc, cpu.bc_alt, cpu.de_alt, cpu.hl_alt, {}};
    for (uint32_t a = 0x4000; a < 0x10000; ++a)
        if ((cpu.sp - a - 1) % 0x10000 >= 6) v.ram.push_back(read_byte(a));
    return v;
}

void set_machine(uint32_t seed) {
    std::mt19937 rng(seed);
    for (uint32_t page = 0; page < 8; ++page)
        for (uint32_t i = 0; i < PAGE_SIZE; ++i) memory[page * PAGE_SIZE + i] = uint8_t(rng());
    auto word = [&] { return uint32_t(rng() & 0xFFFF); };
    cpu.af = uint32_t(rng());
    cpu.bc = word(), cpu.de = word(), cpu.hl = word(), cpu.ix = word(), cpu.iy = word();
    cpu.bc_alt = word(), cpu.de_alt = word(), cpu.hl_alt = word();
    cpu.sp = 0x8000 + (word() & 0x3FFE);
    cpu.pc = 0x6000 + (word() & 0x0FFF);
    cpu.i = 0x3F;
    cpu.im = 1;
    cpu.iff1 = cpu.iff2 = 1;
}

class MenuFiles : public MenuTest {
protected:
    void save_through_menu(const std::string& name) {
        stand_in_typed_names = {name};
        run_to_the_end(main_menu, {key(VK_DOWN), key(VK_RETURN), key(VK_ESCAPE)});
        EXPECT_TRUE(stand_in_typed_names.empty());
    }
    // F1 at the frame end, the file chosen in the browser.
    void load_through_menu(const std::string& path) {
        stand_in_browser_choice = path;
        load_menu_request = 1;
        set_ui_key_script({key(VK_RETURN)});
        end_frame();
        EXPECT_EQ(ui_key_script_left(), 0u);
        EXPECT_EQ(load_menu_request, 0);
    }
};

TEST_F(MenuFiles, SnapshotsSavedThroughTheMenuLoadBackThroughIt) {
    const char* names[] = {"GAME.z80", "GAME.Z80", "GAME.sna", "GAME.SNA", "GAME.prg", "GAME.PRG", "GAME.ach",
                           "GAME.ACH", "GAME.sit", "GAME.SIT", "GAME.sp",  "GAME.SP",  "GAME.slt", "GAME.SLT"};
    uint32_t seed = 1;
    for (const char* name : names) {
        std::string path = dir.file(name);
        set_machine(seed++);
        slt_loaded = 0;  // a plain save, also for the slt names
        MachineView saved = view_machine();
        save_through_menu(path);
        ASSERT_TRUE(file_exists(path)) << name;
        set_machine(seed++);
        load_through_menu(path);
        EXPECT_TRUE(view_machine() == saved) << name;
        std::filesystem::remove(path);
    }
}

TEST_F(MenuFiles, TheEndingOfTheNamePicksTheSaver) {
    const struct {
        const char* name;
        uint64_t size;  // 0 = nothing written
    } cases[] = {
        {"A.sna", SNA_128K_SIZE}, {"A.prg", PRG_SIZE}, {"A.ach", ACH_SIZE}, {"A.sit", SIT_SIZE},
        {"A.sp", SP_SIZE},        {"A.TAP", 0},        {"A.Sna", 0},        {"A.z8o", 0},
        {"A.s", 0},               {"sp", 0},
    };
    for (const auto& c : cases) {
        save_through_menu(dir.file(c.name));
        bool exists = std::filesystem::exists(dir.file(c.name));
        EXPECT_EQ(exists, c.size != 0) << c.name;
        if (exists) {
            EXPECT_EQ(std::filesystem::file_size(dir.file(c.name)), c.size) << c.name;
        }
    }
    // z80 and slt both go to the Z80 writer: the same bytes.
    save_through_menu(dir.file("B.z80"));
    save_through_menu(dir.file("B.slt"));
    EXPECT_EQ(read_file_bytes(dir.file("B.z80")), read_file_bytes(dir.file("B.slt")));
    EXPECT_EQ(saved_file_name, "B.slt") << "the PRG writer's name";
}

// After an SLT load, "slt" saves the SLT form: the Z80 data and the tail of
// the loaded file from its level data on.
TEST_F(MenuFiles, SltNameAfterAnSltLoadKeepsTheLevelData) {
    write_file_text(dir.file("levels.slt"), "HEADER--LEVELS");
    slt_loaded = 1;
    slt_path = dir.file("levels.slt");
    slt_tail_position = 8;
    save_through_menu(dir.file("C.slt"));
    save_through_menu(dir.file("C.z80"));
    std::vector<uint8_t> z80 = read_file_bytes(dir.file("C.z80")), slt = read_file_bytes(dir.file("C.slt"));
    ASSERT_EQ(slt.size(), z80.size() + 6);
    EXPECT_EQ(std::string(slt.end() - 6, slt.end()), "LEVELS");
    EXPECT_TRUE(std::equal(z80.begin(), z80.end(), slt.begin()));
}

TEST_F(MenuFiles, NoNameSavesNothing) {
    save_through_menu("");
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.path().filename() != "cmos.dat";
    EXPECT_EQ(files, 0u);
}

// What a load leaves behind, pages and tape included.
struct LoadedView {
    MachineView machine;
    std::vector<uint8_t> pages;
    uint8_t port_7ffd, tap_open, tape_playing;
    std::string tap_path;
    uint32_t tape_blocks_loaded, tape_length;
    bool operator==(const LoadedView&) const = default;
};

LoadedView view_loaded() {
    return {view_machine(),
            std::vector<uint8_t>(memory, memory + 8 * PAGE_SIZE),
            port_7ffd,
            tap_open,
            tape_playing,
            tap_open ? tap_file.path : "",
            tape_block_count,
            tape_data_length};
}

TEST_F(MenuFiles, MenuLoadsAsTheCommandLineDoes) {
    set_machine(100);
    save_z80(dir.file("s.z80"), false);
    save_sna(dir.file("s.sna"));
    write_file_bytes(dir.file("t.tap"), {19, 0, 0, 0, 'P', 'R', 'O', 'G', ' ', ' ', ' ', ' ', ' ', ' ', 4, 0, 0, 0, 4, 0, 0x55});
    write_file_bytes(dir.file("t.wav"), wav_file(64, 0xC0));

    for (const char* name : {"s.z80", "s.sna", "t.tap", "t.wav"}) {
        std::string path = dir.file(name);
        set_machine(200);
        const char* argv[] = {"ferroglyph", path.c_str()};
        parse_command_line(2, argv);
        LoadedView from_command_line = view_loaded();
        if (tap_open) close_file(tap_file);
        tap_open = 0;
        release_tape_data();

        set_machine(200);
        load_through_menu(path);
        EXPECT_TRUE(view_loaded() == from_command_line) << name;
        if (std::string(name) == "t.tap") {
            EXPECT_EQ(tap_open, 1);
        }
        if (std::string(name) == "t.wav") {
            EXPECT_EQ(tape_block_count, 1u);
        }
        if (tap_open) close_file(tap_file);
        tap_open = 0;
    }
}

}  // namespace
