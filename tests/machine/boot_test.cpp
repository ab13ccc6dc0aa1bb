// The real ROMs boot in-process to their first screen.
#include <cstring>
#include <fstream>

#include "cpu/dispatch.h"
#include "cpu/memory.h"
#include "frontend/settings.h"
#include "machine/machine_state.h"
#include "machine/main_loop.h"
#include "machine/ports.h"
#include "machine/startup.h"
#include "machine_fixture.h"

namespace {

bool instruction_set_built() {
    build_dispatch_tables();
    return opcode_table[0] != nullptr;
}
// The 128K family pages its two ROMs through #7FFD.
bool paging_ports_built() {
    reset_memory_map_128k();
    write_port(0x7FFD, 0x10);
    bool built = read_page_table[0] == uint32_t(PAGE_ROM_48) * PAGE_SIZE;
    reset_memory_map_128k();
    return built;
}

// The 32 characters of screen text row `row`, read back with the character
// set of the 48K BASIC ROM page; '?' where no glyph matches.
std::string screen_text_row(int row) {
    const uint8_t* charset = &memory[PAGE_ROM_48 * PAGE_SIZE + 0x3D00];
    std::string text;
    for (int column = 0; column < 32; ++column) {
        uint8_t cell[8];
        for (int line = 0; line < 8; ++line)
            cell[line] = read_byte(0x4000 + ((row & 0x18) << 8) + (line << 8) + ((row & 7) << 5) + column);
        // Menus show their selected line inverted.
        uint8_t inverted[8];
        for (int line = 0; line < 8; ++line) inverted[line] = uint8_t(~cell[line]);
        char found = '?';
        for (int ch = 0; ch < 96 && found == '?'; ++ch) {
            bool match = std::memcmp(cell, charset + ch * 8, 8) == 0 || std::memcmp(inverted, charset + ch * 8, 8) == 0;
            if (match) found = ch == 0x5F ? '@' : char(0x20 + ch);
        }
        text += found;
    }
    return text;
}
std::string screen_text() {
    std::string all;
    for (int row = 0; row < 24; ++row) all += screen_text_row(row) + "\n";
    return all;
}

class Boot : public MachineTest {
protected:
    void SetUp() override {
        if (!instruction_set_built()) GTEST_SKIP() << "skipped: instruction set not built yet";
    }
    void boot(const std::string& keyword, uint32_t frames) {
        start_model(keyword);
        run_frames(frames);
    }
};

TEST_F(Boot, Sinclair48kShowsItsCopyright) {
    if (!write_sinclair_rom_files(dir.path())) GTEST_SKIP() << "skipped: shared Sinclair ROMs not found";
    boot("48K", 150);
    EXPECT_NE(screen_text_row(23).find("1982 Sinclair Research Ltd"), std::string::npos) << screen_text();
}

// The 128K family pages its ROMs and banks through the paging ports.
TEST_F(Boot, SinclairMenus) {
    if (!write_sinclair_rom_files(dir.path())) GTEST_SKIP() << "skipped: shared Sinclair ROMs not found";
    if (!paging_ports_built()) GTEST_SKIP() << "skipped: paging ports not built yet";
    for (const char* keyword : {"128K", "+2"}) {
        SCOPED_TRACE(keyword);
        set_start_up_defaults();
        no_sound = 1;
        boot(keyword, 250);
        EXPECT_NE(screen_text().find("Tape Loader"), std::string::npos) << screen_text();
    }
}

TEST_F(Boot, PlusThreeMenu) {
    if (!write_sinclair_rom_files(dir.path())) GTEST_SKIP() << "skipped: shared Sinclair ROMs not found";
    if (!paging_ports_built()) GTEST_SKIP() << "skipped: paging ports not built yet";
    boot("+3", 400);
    EXPECT_NE(screen_text().find("Loader"), std::string::npos) << screen_text();
}

// The Pentagon's pentagon.rom holds the 128K editor ROM with the plain 48K
// BASIC beside it: the editor cannot call its own ROM 1 routines there and
// starts 48K BASIC.
TEST_F(Boot, PentagonWith48kBasicBesideTheEditor) {
    if (!write_sinclair_rom_files(dir.path())) GTEST_SKIP() << "skipped: shared Sinclair ROMs not found";
    if (!paging_ports_built()) GTEST_SKIP() << "skipped: paging ports not built yet";
    boot("PENT", 250);
    EXPECT_EQ(frame_length, 71680u);
    EXPECT_NE(screen_text_row(23).find("1982 Sinclair Research Ltd"), std::string::npos) << screen_text();
}

TEST_F(Boot, OpenSeBasicOn48kAndKom) {
    std::string rom = "/usr/share/spectrum-roms/opense.rom";
    REQUIRE_FILE(std::string(std::ifstream(rom) ? rom : ""), "OpenSE BASIC ROM");
    write_file_bytes(dir.file("48.rom"), read_file_bytes(rom));
    write_file_bytes(dir.file("k_v2_5.rom"), read_file_bytes(rom));
    write_file_bytes(dir.file("beta128.rom"), read_file_bytes(fixture_file("machine/beta128.bin")));
    for (const char* keyword : {"48K", "KOM~"}) {
        SCOPED_TRACE(keyword);
        set_start_up_defaults();
        no_sound = 1;
        boot(keyword, 150);
        EXPECT_NE(screen_text_row(23).find("1981 Nine Tiles Networks Ltd"), std::string::npos) << screen_text();
    }
}

}  // namespace
