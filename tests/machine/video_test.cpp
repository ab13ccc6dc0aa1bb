#include "ports_fixture.h"

#include <functional>
#include <random>
#include <vector>

namespace {

// RGB565 of a 6-bit colour, computed here from the palette sources.
uint16_t rgb565(int index) {
    return uint16_t(((palette_red[index] >> 1) << 11) | (palette_green[index] << 5) | (palette_blue[index] >> 1));
}

// The picture as the Spectrum shows it: the display file of the screen bank
// in thirds of 2 KB, pixel rows of a character row 256 bytes apart, character
// rows 32 bytes apart; attributes 32 per character row after 6 KB.
// With attrs_beside, a line's attributes lie 0x2000 after its pixels.
std::vector<uint16_t> reference_picture(const uint8_t* screen, int border, bool flash_swapped,
                                        bool attrs_beside = false) {
    std::vector<uint16_t> out(640 * 480, rgb565(border));
    for (int y = 0; y < 192; ++y) {
        int third = y / 64, row_in_char = y % 8, char_row = (y / 8) % 8;
        for (int x = 0; x < 256; ++x) {
            int pixel_at = third * 2048 + row_in_char * 256 + char_row * 32 + x / 8;
            uint8_t pixels = screen[pixel_at];
            uint8_t attr = attrs_beside ? screen[pixel_at + 0x2000] : screen[6144 + (y / 8) * 32 + x / 8];
            bool ink = (pixels >> (7 - x % 8)) & 1;
            if ((attr & 0x80) && flash_swapped) ink = !ink;
            int colour = ink ? (attr & 7) : ((attr >> 3) & 7);
            uint16_t c = rgb565(((attr >> 6) & 1) * 8 + colour);
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) out[(48 + 2 * y + dy) * 640 + 64 + 2 * x + dx] = c;
        }
    }
    return out;
}

void render_frame() {
    for (line_index = 0; line_index < 480; ++line_index) line_renderer();
}

// Index of the first differing pixel, or -1.
long first_difference(const std::vector<uint16_t>& expected, const uint16_t* picture = screen_buffer) {
    for (size_t i = 0; i < expected.size(); ++i)
        if (picture[i] != expected[i]) return long(i);
    return -1;
}

struct Video : ::testing::Test {
    void SetUp() override {
        set_up_machine(MODEL_SINCLAIR, SUBMODEL_128K);
        // A palette whose 16 colours are all distinct.
        for (int i = 0; i < 16; ++i) {
            int level = (i & 8) ? 63 : 40;
            palette_blue[i] = uint8_t((i & 1) ? level : 2 + i);
            palette_red[i] = uint8_t((i & 2) ? level : 4 + i);
            palette_green[i] = uint8_t((i & 4) ? level : 6 + i);
        }
        set_up_video();
        std::mt19937 rng(1234);
        for (uint32_t i = 0; i < 6912; ++i) {
            memory[5 * PAGE_SIZE + i] = uint8_t(rng());
            memory[7 * PAGE_SIZE + i] = uint8_t(rng());
        }
    }
    void TearDown() override { flash_phase = 0; }
};

TEST_F(Video, PictureMatchesTheScreenLayout) {
    for (uint8_t screen : {1, 0}) {
        for (uint8_t phase : {0, 1}) {
            for (int border = 0; border < 8; ++border) {
                normal_screen = screen;
                flash_phase = phase;
                set_border(uint8_t(border));
                std::fill(screen_buffer, screen_buffer + 640 * 480, 0x1234);
                invalidate_rendered_lines();
                render_frame();
                const uint8_t* bank = memory + (screen ? 5 : 7) * PAGE_SIZE;
                long at = first_difference(reference_picture(bank, border, phase == 1));
                EXPECT_EQ(at, -1) << "screen " << int(screen) << " phase " << int(phase) << " border " << border
                                  << " at row " << at / 640 << " column " << at % 640;
            }
        }
    }
}

TEST_F(Video, ChangedScreenBytesAreRedrawn) {
    set_border(1);
    render_frame();
    std::mt19937 rng(99);
    for (int i = 0; i < 200; ++i) memory[5 * PAGE_SIZE + rng() % 6912] = uint8_t(rng());
    render_frame();
    EXPECT_EQ(first_difference(reference_picture(memory + 5 * PAGE_SIZE, 1, false)), -1);
    normal_screen = 0;  // another screen with the same border
    render_frame();
    EXPECT_EQ(first_difference(reference_picture(memory + 7 * PAGE_SIZE, 1, false)), -1);
    normal_screen = 1;
    palette_red[1] = 17;  // a new palette redraws the whole picture
    build_palette();
    render_frame();
    EXPECT_EQ(first_difference(reference_picture(memory + 5 * PAGE_SIZE, 1, false)), -1);
}

// What the window needs to copy: exactly the rows drawn since it last looked.
TEST_F(Video, ChangedRowsAreTheRowsRedrawn) {
    set_border(1);
    render_frame();
    take_changed_rows();
    render_frame();
    RowRange none = take_changed_rows();
    EXPECT_GE(none.first, none.end) << "an unchanged frame redraws nothing";
    memory[5 * PAGE_SIZE + 0x0100] ^= 0x81;  // display line 1, left half
    memory[5 * PAGE_SIZE + 0x1010] ^= 0x18;  // line 128, right half
    render_frame();
    RowRange rows = take_changed_rows();
    EXPECT_EQ(rows.first, 48u + 2 * 1);
    EXPECT_EQ(rows.end, 48u + 2 * 128 + 2);
    set_border(2);
    render_frame();
    rows = take_changed_rows();
    EXPECT_EQ(rows.first, 0u);
    EXPECT_EQ(rows.end, 480u);
}

// A change of FLASH phase redraws the lines with a FLASH cell, and only
// them: here character row 3 (display lines 24-31).
TEST_F(Video, FlashPhaseRedrawsOnlyTheLinesWithFlashCells) {
    uint8_t* screen = memory + 5 * PAGE_SIZE;
    for (uint32_t i = 6144; i < 6912; ++i) screen[i] &= 0x7F;
    screen[6144 + 3 * 32 + 31] |= 0x80;
    set_border(4);
    render_frame();
    take_changed_rows();
    for (uint8_t phase : {1, 0, 1}) {
        flash_phase = phase;
        render_frame();
        RowRange rows = take_changed_rows();
        EXPECT_EQ(rows.first, 48u + 2 * 24) << int(phase);
        EXPECT_EQ(rows.end, 48u + 2 * 32) << int(phase);
        EXPECT_EQ(first_difference(reference_picture(screen, 4, phase == 1)), -1) << int(phase);
    }
    screen[6144 + 3 * 32 + 31] &= 0x7F;  // the cell redraws once more, plain now
    render_frame();
    take_changed_rows();
    flash_phase = 0;
    render_frame();
    RowRange none = take_changed_rows();
    EXPECT_GE(none.first, none.end) << "no FLASH cell, nothing to redraw";
    EXPECT_EQ(first_difference(reference_picture(screen, 4, false)), -1);
}

// A line left alone is one whose every input is as it was: after a change
// of any of them the frame is the picture drawn from scratch.
TEST_F(Video, EveryInputOfALineRedrawsIt) {
    uint8_t* bank5 = memory + 5 * PAGE_SIZE;
    for (uint32_t i = 0; i < 0x4000; ++i) bank5[i] = uint8_t(i * 37 + (i >> 5));
    std::vector<uint16_t> other(640 * 480 + 8, 0x1234);
    int border = 1;
    set_border(uint8_t(border));
    render_frame();
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"one pixel byte", [&] { bank5[0x0E1F] ^= 0x01; }},
        {"one attribute", [&] { bank5[0x1800 + 24 * 32 - 1] ^= 0x07; }},
        {"a FLASH bit", [&] { bank5[0x1800 + 40] ^= 0x80; }},
        {"the flash phase", [&] { flash_phase = 1; }},
        {"the border", [&] { set_border(uint8_t(border = 6)); }},
        {"the palette", [&] {
             palette_green[6] = 9;
             build_palette();
         }},
        {"the attribute layout", [&] { line_attribute_mode = 1; }},
        {"the screen bank", [&] { normal_screen = 0; }},
        {"back to the first bank", [&] { normal_screen = 1; }},
        {"the target", [&] { render_target = other.data(); }},
        {"back to the first target", [&] { render_target = screen_buffer; }},
    };
    for (const Change& c : changes) {
        c.apply();
        render_frame();
        const uint8_t* bank = memory + (normal_screen ? 5 : 7) * PAGE_SIZE;
        EXPECT_EQ(first_difference(reference_picture(bank, border, flash_phase == 1, line_attribute_mode == 1),
                                   render_target),
                  -1)
            << c.what;
    }
    line_attribute_mode = 0;
}

TEST_F(Video, GigascreenPaletteDrawsTheSamePicture) {
    use_mmx = 1;
    set_up_video();
    EXPECT_EQ(gigascreen_palette, 1);
    flash_phase = 1;
    set_border(3);
    render_frame();
    EXPECT_EQ(first_difference(reference_picture(memory + 5 * PAGE_SIZE, 3, true)), -1);
    use_mmx = 0;
    set_up_video();
}

TEST_F(Video, HalfLinesAndBorderRows) {
    std::fill(screen_buffer, screen_buffer + 640 * 480, 0x1234);
    invalidate_rendered_lines();
    set_border(2);
    line_index = 0;
    render_scan_line();  // even line outside the display: nothing
    EXPECT_EQ(screen_buffer[0], 0x1234);
    line_index = 1;
    render_scan_line();
    EXPECT_EQ(screen_buffer[0], rgb565(2));
    EXPECT_EQ(screen_buffer[640 + 639], rgb565(2));
    EXPECT_EQ(screen_buffer[2 * 640], 0x1234);
    line_index = 48;  // right half of display line 0
    render_scan_line();
    EXPECT_EQ(screen_buffer[48 * 640 + 319], 0x1234);
    EXPECT_NE(screen_buffer[48 * 640 + 320], 0x1234);
    EXPECT_EQ(screen_buffer[49 * 640 + 639], rgb565(2));
    EXPECT_EQ(screen_buffer[48 * 640 + 63], 0x1234);
    line_index = 49;  // then its left half
    render_scan_line();
    EXPECT_EQ(screen_buffer[48 * 640 + 0], rgb565(2));
    EXPECT_NE(screen_buffer[49 * 640 + 64], 0x1234);
    line_index = 480;  // past the frame: nothing, and no write outside the buffer
    render_scan_line();
}

TEST_F(Video, BorderColourIsMaskedAndFlashCellsInvert) {
    border_colour = 0x0D;  // raw snapshot byte
    line_index = 1;
    render_scan_line();
    EXPECT_EQ(screen_buffer[0], rgb565(5));
    // Pixel byte 0x80 on white paper, black ink.
    memory[5 * PAGE_SIZE] = 0x80;
    memory[5 * PAGE_SIZE + 0x1800] = 0x38;
    line_index = 49;
    render_scan_line();
    const uint16_t* row = screen_buffer + 48 * 640;
    EXPECT_EQ(row[64], rgb565(0));
    EXPECT_EQ(row[65], rgb565(0));
    EXPECT_EQ(row[640 + 65], rgb565(0));
    for (int x = 66; x < 80; ++x) EXPECT_EQ(row[x], rgb565(7)) << x;
    memory[5 * PAGE_SIZE] = 0xFF;
    memory[5 * PAGE_SIZE + 0x1800] = 0xC7;
    render_scan_line();
    EXPECT_EQ(row[64], rgb565(15));
    flash_phase = 1;
    render_scan_line();
    EXPECT_EQ(row[64], rgb565(8));
}

TEST_F(Video, AttributesBesideThePixels) {
    line_attribute_mode = 1;
    memory[5 * PAGE_SIZE + 0x0020] = 0xF0;           // line 8, byte 0
    memory[5 * PAGE_SIZE + 0x2020] = 0x0A;           // ink 2, paper 1
    memory[5 * PAGE_SIZE + 0x1800 + 32] = 0x38;      // ignored in this mode
    line_index = 48 + 16 + 1;
    render_scan_line();
    const uint16_t* row = screen_buffer + (48 + 16) * 640;
    EXPECT_EQ(row[64], rgb565(2));
    EXPECT_EQ(row[72], rgb565(1));
    line_attribute_mode = 0;
}

TEST_F(Video, PaletteConversion) {
    palette_red[1] = palette_green[1] = palette_blue[1] = 63;
    palette_red[2] = palette_green[2] = palette_blue[2] = 1;
    scan_intensity = 0.5;
    palette_red[3] = 5;
    palette_green[3] = 7;
    palette_blue[3] = 9;
    build_palette();
    EXPECT_EQ(palette_rgb565[1], 0xFFFF);
    EXPECT_EQ(palette_rgb565[2], 0x0020);
    // Scan-line entries: halves rounded to the even neighbour.
    EXPECT_EQ(palette_bgr[128 + 3][2], 2);
    EXPECT_EQ(palette_bgr[128 + 3][1], 4);
    EXPECT_EQ(palette_bgr[128 + 3][0], 4);
    EXPECT_EQ(palette_rgb565[200], 0);
    scan_intensity = 0.75;
}

TEST_F(Video, GigascreenMixes) {
    gigascreen_palette = 1;
    palette_red[0] = 0;
    palette_red[1] = 5;
    palette_red[2] = 6;
    build_palette();
    EXPECT_EQ(palette_bgr[0x10][2], 2);  // (0 + 5) / 2 = 2.5 -> 2
    EXPECT_EQ(palette_bgr[0x21][2], 6);  // (5 + 6) / 2 = 5.5 -> 6
    EXPECT_EQ(palette_bgr[0x11][2], 5);
    gigascreen_palette = 0;
}

}  // namespace
