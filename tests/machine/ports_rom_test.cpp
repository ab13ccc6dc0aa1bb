// Real ROMs on this machine's ports, paging and renderer (the Z80 is
// libz80ex): the boot screens, typing into 48K BASIC, the 128K menu.
#include "ports_z80_oracle.h"

#include <string>
#include <type_traits>
#include <vector>

namespace {

// The ROM must fill exactly one page. A failed ASSERT returns from this function only, so the
// caller still carries on.
void load_rom(const std::string& path, uint8_t page) {
    std::vector<uint8_t> rom = read_file_bytes(path);
    ASSERT_EQ(rom.size(), PAGE_SIZE) << path;
    std::memcpy(memory + page * PAGE_SIZE, rom.data(), PAGE_SIZE);
}

struct Key {
    int row, bit;
};
// Keys are given as half-row and bit within it; rows count from the CAPS SHIFT row, 0, to the
// SPACE row, 7.
constexpr Key CAPS{0, 0}, SYMBOL{7, 1}, ENTER{6, 0};

template <typename Z80>
void press(Z80& z80, std::initializer_list<Key> keys) {
    // A pressed key reads as 0, so its bit is cleared; keys in the same row accumulate.
    for (const Key& k : keys) keyboard_rows[k.row] &= uint8_t(~(1 << k.bit));
    // Several frames down and several up let the ROM's interrupt-driven keyboard scan see both the
    // press and the release, so that repeated keys count separately.
    z80.run_frames(5);
    for (uint8_t& r : keyboard_rows) r = 0xFF;
    z80.run_frames(5);
}

// The whole 640 x 480 picture agrees with screen memory and the border.
void expect_picture_of_screen() {
    uint16_t border = palette_rgb565[border_colour];
    EXPECT_EQ(screen_buffer[0], border);
    EXPECT_EQ(screen_buffer[479 * 640 + 639], border);
    const uint8_t* screen = memory + 5 * PAGE_SIZE;
    // Mismatches are counted and checked once, as one wrong table could otherwise print thousands
    // of failures.
    int mismatches = 0;
    for (int y = 0; y < 192; ++y) {
        for (int x = 0; x < 256; ++x) {
            // Screen rows are interleaved: y = 65 gives 2048 + 256 + 0 = 2304, the second pixel
            // line of the middle third.
            uint8_t pixels = screen[(y / 64) * 2048 + (y % 8) * 256 + ((y / 8) % 8) * 32 + x / 8];
            uint8_t attr = screen[6144 + (y / 8) * 32 + x / 8];
            // Flash swaps ink and paper in cells with attribute bit 7 while the phase is odd.
            bool ink = ((pixels >> (7 - x % 8)) & 1) != (((attr & 0x80) && (flash_phase & 1)) != 0);
            // Attribute 0x47 is bright with ink 7 and paper 0, giving colour 15 for ink and 8 for
            // paper.
            int colour = ((attr >> 6) & 1) * 8 + (ink ? (attr & 7) : ((attr >> 3) & 7));
            // Each Spectrum pixel covers 2 x 2 in the buffer, and its top-left one is compared.
            // The borders add up: 64 + 512 + 64 = 640 and 48 + 384 + 48 = 480.
            if (screen_buffer[(48 + 2 * y) * 640 + 64 + 2 * x] != palette_rgb565[colour]) ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The ROM tests run on libz80ex and on this machine's own Z80.
template <typename Z80>
struct RomBoot : ::testing::Test {
    void SetUp() override {
        if constexpr (std::is_same_v<Z80, OwnCpu>) {
            if (!OwnCpu::available()) GTEST_SKIP() << "skipped: the Z80 core is not built";
        }
    }
    void boot(uint8_t submodel, std::initializer_list<std::pair<const char*, uint8_t>> roms, int frames, Z80& z80) {
        // This clears memory and marks the pages, so the ROMs can only be loaded afterwards; the
        // video tables and buffer must exist before the first frame runs.
        set_up_machine(MODEL_SINCLAIR, submodel);
        for (const auto& [name, page] : roms) load_rom(rom_file(name), page);
        set_up_video();
        z80.run_frames(frames);
    }
};
using Cpus = ::testing::Types<OracleCpu, OwnCpu>;
TYPED_TEST_SUITE(RomBoot, Cpus);

TYPED_TEST(RomBoot, Spectrum48TypesPrint2Plus2) {
    REQUIRE_FILE(rom_file("48.rom"), "48.rom");
    TypeParam z80;
    this->boot(SUBMODEL_48K, {{"48.rom", PAGE_ROM_48}}, 120, z80);
    EXPECT_NE(decoded_screen_row(23).find("1982 Sinclair Research Ltd"), std::string::npos) << decoded_screen_text();
    expect_picture_of_screen();
    press(z80, {{5, 0}});          // P: PRINT in keyword mode
    press(z80, {{3, 1}});          // 2
    press(z80, {SYMBOL, {6, 2}});  // +
    press(z80, {{3, 1}});          // 2
    press(z80, {ENTER});
    z80.run_frames(20);
    EXPECT_EQ(decoded_screen_row(0).substr(0, 2), "4 ") << decoded_screen_text();
    EXPECT_NE(decoded_screen_row(23).find("0 OK"), std::string::npos) << decoded_screen_text();
    expect_picture_of_screen();
}

TYPED_TEST(RomBoot, Spectrum128MenuAnswersAKey) {
    REQUIRE_FILE(rom_file("128-0.rom"), "128-0.rom");
    TypeParam z80;
    this->boot(SUBMODEL_128K, {{"128-0.rom", PAGE_ROM_128}, {"128-1.rom", PAGE_ROM_48}}, 150, z80);
    std::string menu = decoded_screen_text();
    EXPECT_NE(menu.find("48 BASIC"), std::string::npos) << menu;
    expect_picture_of_screen();
    // The 768 attribute bytes hold the menu highlight, so they change when it moves while the text
    // stays the same.
    std::vector<uint8_t> attrs(memory + 5 * PAGE_SIZE + 6144, memory + 5 * PAGE_SIZE + 6912);
    // CAPS SHIFT with 6 is the cursor-down combination.
    press(z80, {CAPS, {4, 4}});  // cursor down
    std::vector<uint8_t> after(memory + 5 * PAGE_SIZE + 6144, memory + 5 * PAGE_SIZE + 6912);
    EXPECT_NE(attrs, after) << "the highlight did not move";
    EXPECT_NE(decoded_screen_text().find("48 BASIC"), std::string::npos);
}

TYPED_TEST(RomBoot, Plus2AndPlus3Menus) {
    REQUIRE_FILE(rom_file("plus2-0.rom"), "plus2-0.rom");
    REQUIRE_FILE(rom_file("plus3-0.rom"), "plus3-0.rom");
    {
        TypeParam z80;
        this->boot(SUBMODEL_PLUS2, {{"plus2-0.rom", PAGE_ROM_128}, {"plus2-1.rom", PAGE_ROM_48}}, 150, z80);
        EXPECT_NE(decoded_screen_text().find("48 BASIC"), std::string::npos) << decoded_screen_text();
        expect_picture_of_screen();
    }
    {
        // The +3 selects its four ROMs through #1FFD and #7FFD.
        TypeParam z80;
        // ROMs 0 to 3 go to the 128, extra, 13 and 48K pages, the places the +3 paging looks for
        // them.
        this->boot(SUBMODEL_PLUS3,
             {{"plus3-0.rom", PAGE_ROM_128}, {"plus3-1.rom", PAGE_ROM_EXTRA}, {"plus3-2.rom", 13},
              {"plus3-3.rom", PAGE_ROM_48}},
             250, z80);
        EXPECT_NE(decoded_screen_text().find("48 BASIC"), std::string::npos) << decoded_screen_text();
        expect_picture_of_screen();
    }
}

}  // namespace
