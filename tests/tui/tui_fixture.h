// Shared by the text user interface and menu tests: a picture to paint into,
// the glyph check of painted cells, and menus driven by scripted keys.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "frontend/sdl_glue.h"
#include "frontend/tui.h"
#include "support/test_support.h"

// A cleared 640 x 480 picture as back_buffer and the painters' target, an
// empty text screen and the glyph table.
class TuiTest : public ::testing::Test {
protected:
    TuiTest() : picture_(640 * 480, 0) {
        saved_back_buffer_ = back_buffer;
        back_buffer = picture_.data();
        text_draw_target = picture_.data();
        build_glyph_bit_table();
        std::memset(&text_screen, 0, sizeof text_screen);
    }
    ~TuiTest() override {
        set_ui_key_script({});
        text_draw_target = nullptr;
        back_buffer = saved_back_buffer_;
    }
    uint16_t pixel(uint32_t x, uint32_t y) const { return picture_[y * 640 + x]; }
    std::vector<uint16_t>& picture() { return picture_; }

private:
    std::vector<uint16_t> picture_;
    uint16_t* saved_back_buffer_;
};

// Whether the picture cell at text column x (0-79), row y (0-29) shows
// `character` of `font` in ink on paper; "" when it does, else what differs.
inline std::string cell_mismatch(const uint16_t* picture, uint32_t x, uint32_t y, const uint8_t* font, uint8_t character,
                                 uint16_t ink, uint16_t paper) {
    for (uint32_t i = 0; i < 16; ++i)
        for (uint32_t j = 0; j < 8; ++j) {
            bool on = font[character * 16 + i] & (0x80 >> j);
            uint16_t got = picture[(y * 16 + i) * 640 + x * 8 + j];
            if (got != (on ? ink : paper))
                return "cell " + std::to_string(x) + "," + std::to_string(y) + " pixel " + std::to_string(j) + "," +
                       std::to_string(i) + " is " + std::to_string(got);
        }
    return "";
}

// The picture of a text-screen cell against what the shadow records for it.
inline std::string cell_matches_shadow(const uint16_t* picture, uint8_t row, uint8_t column) {
    uint8_t ch = get_cell_char(Row{row}, Col{column});
    uint8_t attr = get_cell_attr(Row{row}, Col{column}).value;
    return cell_mismatch(picture, column - 1u, row - 1u, main_font, ch, ui_colours[attr & 15], ui_colours[attr >> 4]);
}

// Runs `menu` with the chords as its keys and lets it wait for one more: the
// poll past the script throws, so the screen stays as the last key left it.
inline void run_until_keys_run_out(const std::function<void()>& menu, std::vector<KeyChord> chords) {
    set_ui_key_script(std::move(chords));
    EXPECT_THROW(menu(), FatalError);
}

// Runs `menu` with the chords as its keys; it must leave on the last one.
inline void run_to_the_end(const std::function<void()>& menu, std::vector<KeyChord> chords) {
    set_ui_key_script(std::move(chords));
    menu();
    EXPECT_EQ(ui_key_script_left(), 0u) << "the menu left before its last key";
}

inline std::string screen_row(uint8_t row) { return read_screen_text(Row{row}, Col{1}, Width{80}); }
