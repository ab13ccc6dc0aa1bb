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
    // "Save Snapshot" with the name typed into the dialog ("" = Esc there);
    // the dialog puts it into save_dir.
    void save_through_menu(const std::string& typed) {
        std::vector<KeyChord> keys = {key(VK_DOWN), key(VK_RETURN)};
        append(keys, typing(typed));
        keys.push_back(key(typed.empty() ? VK_ESCAPE : VK_RETURN));
        keys.push_back(key(VK_ESCAPE));
        run_to_the_end(main_menu, keys);
    }
    // F1 at the frame end, the file found in the browser by typing its name.
    void load_through_menu(const std::string& name) {
        load_menu_request = 1;
        std::vector<KeyChord> keys = {key(VK_RETURN)};
        append(keys, typing(name));
        keys.push_back(key(VK_RETURN));
        set_ui_key_script(keys);
        end_frame();
        EXPECT_EQ(ui_key_script_left(), 0u);
        EXPECT_EQ(load_menu_request, 0);
    }
};

TEST_F(MenuFiles, SnapshotsSavedThroughTheMenuLoadBackThroughIt) {
    const struct {
        const char* typed;
        const char* saved;
    } names[] = {{"GAME", "GAME.z80"},     {"GAME.Z80", "GAME.Z80"}, {"GAME.SNA", "GAME.SNA"},
                 {"GAME.PRG", "GAME.PRG"}, {"GAME.ACH", "GAME.ACH"}, {"GAME.SIT", "GAME.SIT"},
                 {"GAME.SP", "GAME.SP"},   {"GAME.SLT", "GAME.SLT"}};
    ASSERT_EQ(save_dir, dir.path());
    uint32_t seed = 1;
    for (const auto& n : names) {
        std::string path = dir.file(n.saved);
        set_machine(seed++);
        slt_loaded = 0;  // a plain save, also for the slt name
        MachineView saved = view_machine();
        save_through_menu(n.typed);
        ASSERT_TRUE(file_exists(path)) << n.typed;
        set_machine(seed++);
        load_through_menu(n.saved);
        EXPECT_EQ(selected_file, path);
        EXPECT_TRUE(view_machine() == saved) << n.typed;
        std::filesystem::remove(path);
    }
}

// Only names that the key poll can type: letters come in upper case, and
// only the default extension is lower case.
TEST_F(MenuFiles, TheEndingOfTheNamePicksTheSaver) {
    const struct {
        const char* typed;
        const char* saved;
        uint64_t size;  // 0 = nothing written
    } cases[] = {
        {"A.SNA", "A.SNA", SNA_128K_SIZE}, {"A.PRG", "A.PRG", PRG_SIZE}, {"A.ACH", "A.ACH", ACH_SIZE},
        {"A.SIT", "A.SIT", SIT_SIZE},      {"A.SP", "A.SP", SP_SIZE},    {"A.TAP", "A.TAP", 0},
        {"A.Z8O", "A.Z8O", 0},             {"A.S", "A.S", 0},            {"SP.", "SP.", 0},
    };
    for (const auto& c : cases) {
        save_through_menu(c.typed);
        bool exists = std::filesystem::exists(dir.file(c.saved));
        EXPECT_EQ(exists, c.size != 0) << c.typed;
        if (exists) {
            EXPECT_EQ(std::filesystem::file_size(dir.file(c.saved)), c.size) << c.typed;
        }
    }
    // z80 and slt both go to the Z80 writer: the same bytes.
    save_through_menu("B.Z80");
    save_through_menu("B.SLT");
    EXPECT_EQ(read_file_bytes(dir.file("B.Z80")), read_file_bytes(dir.file("B.SLT")));
    EXPECT_EQ(saved_file_name, "B.SLT") << "the PRG writer's name";
}

// After an SLT load, "slt" saves the SLT form: the Z80 data and the tail of
// the loaded file from its level data on.
TEST_F(MenuFiles, SltNameAfterAnSltLoadKeepsTheLevelData) {
    write_file_text(dir.file("levels.slt"), "HEADER--LEVELS");
    slt_loaded = 1;
    slt_path = dir.file("levels.slt");
    slt_tail_position = 8;
    save_through_menu("C.SLT");
    save_through_menu("C.Z80");
    std::vector<uint8_t> z80 = read_file_bytes(dir.file("C.Z80")), slt = read_file_bytes(dir.file("C.SLT"));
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
        load_through_menu(name);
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
