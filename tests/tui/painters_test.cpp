// The text screen's painters: text, rectangles, frames, drop shadows, the
// desktop, save and restore, each checked in the shadow and, glyph by
// glyph, in the picture.
#include <map>
#include <type_traits>

#include "tui_fixture.h"

namespace {

// The box routines take their arguments in one order only.
static_assert(std::is_invocable_v<decltype(&draw_box), Row, Col, Height, Width, Attr, LineStyle, uint8_t>);
// Row, Col, Height and Width are separate types that do not convert into each other, so swapped
// arguments fail to compile instead of drawing a wrong box. These checks break the build if such a
// conversion is ever added.
static_assert(!std::is_invocable_v<decltype(&draw_box), Row, Col, Width, Height, Attr, LineStyle, uint8_t>);
static_assert(!std::is_invocable_v<decltype(&draw_box), Col, Row, Height, Width, Attr, LineStyle, uint8_t>);
// The other order the monitor's description uses: row, column, height, fill, style, attribute, width.
static_assert(!std::is_invocable_v<decltype(&draw_box), Row, Col, Height, uint8_t, LineStyle, Attr, Width>);
// The same guard for the other painters: each list has the right kinds of argument in a wrong
// order and must be refused.
static_assert(!std::is_invocable_v<decltype(&draw_frame), Row, Col, Height, LineStyle, Attr, Width>);
static_assert(!std::is_invocable_v<decltype(&fill_cells), Row, Col, Height, uint8_t, Attr, Width>);
static_assert(!std::is_invocable_v<decltype(&set_cells_attr), Row, Col, Height, Attr, Width>);
// Bare numbers are refused as well: neither an int for a position nor a uint8_t for an attribute
// turns into the wrapper type by itself.
static_assert(!std::is_invocable_v<decltype(&write_text), int, int, int, std::string_view>);
static_assert(!std::is_invocable_v<decltype(&write_text), Row, Col, uint8_t, std::string_view>);

using Painters = TuiTest;

// Compares the pixels of the given cells with what the shadow records for them. Rows and columns
// count from 1 here, while cell_mismatch takes the column first and counts both from 0.
void expect_painted(const uint16_t* picture, std::initializer_list<std::pair<uint8_t, uint8_t>> cells) {
    for (auto [r, c] : cells) EXPECT_EQ(cell_matches_shadow(picture, r, c), "") << "row " << int(r) << " col " << int(c);
}

TEST_F(Painters, WriteTextRecordsAndPaintsEveryCell) {
    write_text(Row{3}, Col{10}, Attr{0x1E}, "Hi!");
    EXPECT_EQ(read_screen_text(Row{3}, Col{10}, Width{3}), "Hi!");
    EXPECT_EQ(get_cell_attr(Row{3}, Col{11}).value, 0x1E);
    // Besides the three letters this looks at the cell to the left and at the far corner, which
    // the text must not have touched.
    expect_painted(picture().data(), {{3, 10}, {3, 11}, {3, 12}, {3, 9}, {1, 1}});
    // Yellow ink on blue paper, pixel for pixel.
    EXPECT_EQ(cell_mismatch(picture().data(), 9, 2, main_font, 'H', 0xFFE0, 0x0019), "");
}

TEST_F(Painters, TextWrapsAfterColumn80) {
    write_text(Row{4}, Col{80}, Attr{0x70}, "abc");
    EXPECT_EQ(get_cell_char(Row{4}, Col{80}), 'a');
    EXPECT_EQ(get_cell_char(Row{5}, Col{1}), 'b');
    EXPECT_EQ(get_cell_char(Row{5}, Col{2}), 'c');
    expect_painted(picture().data(), {{4, 80}, {5, 1}, {5, 2}});
}

TEST_F(Painters, StartsOutsideTheScreenOrEmptyTextChangeNothing) {
    // Each start lies just outside one edge, or far outside at 255, and the last case has a valid
    // start but no text. The Cyrillic painter must obey the same limits.
    const struct {
        uint8_t row, col;
        const char* text;
    } cases[] = {{0, 1, "x"}, {26, 1, "x"}, {1, 0, "x"}, {1, 81, "x"}, {255, 255, "x"}, {5, 5, ""}};
    for (const auto& c : cases) {
        write_text(Row{c.row}, Col{c.col}, Attr{0x1F}, c.text);
        write_text_cyrillic(Row{c.row}, Col{c.col}, Attr{0x1F}, c.text);
    }
    // The test starts from an all-zero shadow, so comparing with a zeroed TextScreen proves that
    // not one cell was recorded.
    TextScreen blank{};
    EXPECT_EQ(std::memcmp(&text_screen, &blank, sizeof blank), 0);
    // ASSERT stops at the first painted pixel rather than reporting each of them.
    for (uint16_t p : picture()) ASSERT_EQ(p, 0);
}

TEST_F(Painters, TextBelowRow25IsPaintedButNotRecordedAndStopsAfterRow30) {
    write_text(Row{25}, Col{79}, Attr{0x1F}, "abcd");
    EXPECT_EQ(read_screen_text(Row{25}, Col{79}, Width{2}), "ab");
    // Row 26 of the picture (text row y = 25) shows c and d.
    EXPECT_EQ(cell_mismatch(picture().data(), 0, 25, main_font, 'c', 0xFFFF, 0x0019), "");
    // The text starts at column 79, so a and b fill row 25, and c and d wrap to columns 1 and 2 of
    // the row below.
    EXPECT_EQ(cell_mismatch(picture().data(), 1, 25, main_font, 'd', 0xFFFF, 0x0019), "");

    // Six rows and more: the last cell of row 30 is the last one painted.
    std::string long_text(80 * 6 + 40, 'W');
    // From row 25, column 1, six rows take 480 characters, so index 479 lands on row 30, column
    // 80. The forty characters after it must be dropped: if they wrapped or overwrote the last
    // cell, E would no longer stand there.
    long_text[80 * 6 - 1] = 'E';
    write_text(Row{25}, Col{1}, Attr{0x1F}, long_text);
    EXPECT_EQ(cell_mismatch(picture().data(), 79, 29, main_font, 'E', 0xFFFF, 0x0019), "");
}

TEST_F(Painters, CentredText) {
    // The start is the centre column minus half the length, rounded down: 40 - 12 / 2 = 34, and
    // for the three letters below 40 - 3 / 2 = 39.
    write_text_centered(Row{2}, Col{40}, Attr{0x20}, "REALLY EXIT?");
    EXPECT_EQ(get_cell_char(Row{2}, Col{33}), 0);
    EXPECT_EQ(read_screen_text(Row{2}, Col{34}, Width{12}), "REALLY EXIT?");
    write_text_centered(Row{3}, Col{40}, Attr{0x20}, "odd");
    EXPECT_EQ(read_screen_text(Row{3}, Col{39}, Width{3}), "odd");
    // Starting left of column 1 writes nothing, not even the part that fits.
    write_text_centered(Row{4}, Col{3}, Attr{0x20}, "0123456789");
    // Ten characters around column 3 would start at column -2. The cells still hold zero bytes,
    // which read_screen_text returns as they are.
    EXPECT_EQ(read_screen_text(Row{4}, Col{1}, Width{10}), std::string(10, '\0'));
}

TEST_F(Painters, RectanglesKeepToTheScreen) {
    // Three rows and five columns are asked for, but only rows 24 and 25 and columns 79 and 80
    // exist, so four cells are filled and the rest is cut off.
    fill_cells(Row{24}, Col{79}, Height{3}, Width{5}, Attr{0x4E}, 'x');
    for (uint8_t r = 24; r <= 25; ++r)
        for (uint8_t c = 79; c <= 80; ++c) {
            EXPECT_EQ(get_cell_char(Row{r}, Col{c}), 'x');
            EXPECT_EQ(get_cell_attr(Row{r}, Col{c}).value, 0x4E);
        }
    EXPECT_EQ(get_cell_char(Row{25}, Col{1}), 0) << "columns past 80 do not wrap";
    EXPECT_EQ(get_cell_char(Row{24}, Col{78}), 0);

    write_text(Row{10}, Col{10}, Attr{0x17}, "keep");
    // Recolours only columns 11 and 12; the letters stay, and the neighbours at 10 and 13 keep
    // 0x17, which pins down both ends of the range.
    set_cells_attr(Row{10}, Col{11}, Height{1}, Width{2}, Attr{0x2F});
    EXPECT_EQ(read_screen_text(Row{10}, Col{10}, Width{4}), "keep");
    EXPECT_EQ(get_cell_attr(Row{10}, Col{10}).value, 0x17);
    EXPECT_EQ(get_cell_attr(Row{10}, Col{11}).value, 0x2F);
    EXPECT_EQ(get_cell_attr(Row{10}, Col{12}).value, 0x2F);
    EXPECT_EQ(get_cell_attr(Row{10}, Col{13}).value, 0x17);
    expect_painted(picture().data(), {{10, 10}, {10, 11}, {10, 12}, {10, 13}});

    // A height or width of zero must be a no-op; a loop that runs once before testing its count
    // would change a cell here.
    TextScreen before = text_screen;
    fill_cells(Row{10}, Col{10}, Height{0}, Width{5}, Attr{0x11}, 'z');
    fill_cells(Row{10}, Col{10}, Height{5}, Width{0}, Attr{0x11}, 'z');
    set_cells_attr(Row{10}, Col{10}, Height{0}, Width{5}, Attr{0x11});
    EXPECT_EQ(std::memcmp(&before, &text_screen, sizeof before), 0);
}

// What a cell must hold after draw_box(12, 23, 3, 35, 0x5A, single, blank):
// interior rows 12-14, columns 23-57; the frame on rows 11 and 15 and
// columns 22 and 58.
char box_cell(uint8_t r, uint8_t c) {
    // The frame is drawn around the given rectangle, not inside it, so the box covers one cell
    // more on each side than the interior. A dot means the cell is not part of the box.
    bool rows = r >= 11 && r <= 15, cols = c >= 22 && c <= 58;
    if (!rows || !cols) return '.';
    bool top = r == 11, bottom = r == 15, left = c == 22, right = c == 58;
    if (top && left) return '1';       // 0xDA
    if (top && right) return '2';      // 0xBF
    if (bottom && left) return '3';    // 0xC0
    if (bottom && right) return '4';   // 0xD9
    if (top || bottom) return '-';     // 0xC4
    if (left || right) return '|';     // 0xB3
    return ' ';
}

TEST_F(Painters, BoxAndItsDropShadow) {
    // The desktop gives every cell known, nonzero contents, so that a stray write outside the box
    // shows up in the comparison.
    draw_desktop();
    TextScreen desktop = text_screen;
    draw_box(Row{12}, Col{23}, Height{3}, Width{35}, Attr{0x5A}, LineStyle::SINGLE, ' ');
    const std::map<char, uint8_t> chars = {{'1', 0xDA}, {'2', 0xBF}, {'3', 0xC0}, {'4', 0xD9},
                                           {'-', 0xC4}, {'|', 0xB3}, {' ', 0x20}};
    for (uint8_t r = 1; r <= 25; ++r)
        for (uint8_t c = 1; c <= 80; ++c) {
            char want = box_cell(r, c);
            // The shadow holds two bytes a cell, character then attribute, row by row. Row 12,
            // column 23 is at (11 * 80 + 22) * 2 = 1804.
            size_t i = (size_t(r - 1) * 80 + c - 1) * 2;
            if (want == '.') {
                ASSERT_EQ(text_screen.cells[i], desktop.cells[i]) << int(r) << "," << int(c);
                ASSERT_EQ(text_screen.cells[i + 1], desktop.cells[i + 1]) << int(r) << "," << int(c);
            } else {
                ASSERT_EQ(text_screen.cells[i], chars.at(want)) << int(r) << "," << int(c);
                ASSERT_EQ(text_screen.cells[i + 1], 0x5A) << int(r) << "," << int(c);
            }
        }

    TextScreen boxed = text_screen;
    draw_drop_shadow(Row{12}, Col{23}, Height{3}, Width{35});
    for (uint8_t r = 1; r <= 25; ++r)
        for (uint8_t c = 1; c <= 80; ++c) {
            // The shadow is moved down and to the right of the frame: two columns wide beside it,
            // 59 and 60, from row 12, and one row high below it, row 16, from column 24. The cells
            // above and to the left of those starts stay bright.
            bool shadow = ((c == 59 || c == 60) && r >= 12 && r <= 16) || (r == 16 && c >= 24 && c <= 58);
            size_t i = (size_t(r - 1) * 80 + c - 1) * 2;
            uint8_t attr = shadow ? dim_attr(Attr{boxed.cells[i + 1]}).value : boxed.cells[i + 1];
            // A shadow only changes attributes, so the desktop pattern remains visible through it.
            ASSERT_EQ(text_screen.cells[i], boxed.cells[i]) << int(r) << "," << int(c);
            ASSERT_EQ(text_screen.cells[i + 1], attr) << int(r) << "," << int(c);
        }
    EXPECT_EQ(get_cell_attr(Row{16}, Col{59}).value, 0x07) << "the shade keeps its light grey ink on black";
    // Takes in corners, edges, interior and shadow, and with row 17 a cell just below the shadow.
    expect_painted(picture().data(), {{11, 22}, {11, 40}, {13, 58}, {15, 58}, {13, 40}, {14, 59}, {16, 60}, {16, 24}, {17, 24}});
}

TEST_F(Painters, DimmedAttributes) {
    // The paper always becomes black and the ink loses its bright bit, so 0x5A gives 0x02 and 0x1F
    // gives 0x07. Ink 8 is the exception: without its bright bit it would be black on black, so it
    // stays 8.
    const std::pair<uint8_t, uint8_t> cases[] = {{0x5A, 0x02}, {0x17, 0x07}, {0x78, 0x08}, {0x1F, 0x07},
                                                 {0x09, 0x01}, {0xF0, 0x00}, {0x08, 0x08}};
    for (auto [in, out] : cases) EXPECT_EQ(dim_attr(Attr{in}).value, out) << std::hex << int(in);
}

TEST_F(Painters, BoxesOfHeightOrWidthZero) {
    // With no interior rows nothing is drawn at all, not even the top and bottom of the frame.
    draw_box(Row{5}, Col{5}, Height{0}, Width{10}, Attr{0x70}, LineStyle::DOUBLE, ' ');
    TextScreen blank{};
    EXPECT_EQ(std::memcmp(&text_screen, &blank, sizeof blank), 0);

    draw_box(Row{5}, Col{5}, Height{2}, Width{0}, Attr{0x70}, LineStyle::DOUBLE, ' ');
    for (uint8_t r = 1; r <= 25; ++r)
        for (uint8_t c = 1; c <= 80; ++c) {
            // With no columns the horizontal edges and corners are missing, but both sides are
            // still drawn: the left one at column 5 - 1 = 4 and the right one at 5 + 0 = 5.
            bool side = (r == 5 || r == 6) && (c == 4 || c == 5);
            EXPECT_EQ(get_cell_char(Row{r}, Col{c}), side ? 0xBA : 0) << int(r) << "," << int(c);
        }
}

TEST_F(Painters, FrameStylesAndTheUnfilledInterior) {
    for (uint8_t style = 0; style < 5; ++style) {
        // The number sign appears in none of the expected frame cells, so finding it inside
        // afterwards shows that the interior was left alone.
        fill_cells(Row{1}, Col{1}, Height{25}, Width{80}, Attr{0x07}, '#');
        draw_frame(Row{3}, Col{3}, Height{2}, Width{3}, Attr{0x1F}, LineStyle(style));
        // The order of a style's six characters, as the cells below use them: top left,
        // horizontal, top right, vertical, bottom right, bottom left. Interior rows 3 and 4 and
        // columns 3 to 5 put the frame on rows 2 and 5 and columns 2 and 6.
        const uint8_t* s = box_line_styles[style];
        const struct {
            uint8_t r, c, ch;
        } cells[] = {{2, 2, s[0]}, {2, 3, s[1]}, {2, 5, s[1]}, {2, 6, s[2]}, {3, 2, s[3]}, {4, 6, s[3]},
                     {5, 6, s[4]}, {5, 2, s[5]}, {5, 4, s[1]}, {3, 3, '#'}, {4, 5, '#'}};
        for (const auto& c : cells) EXPECT_EQ(get_cell_char(Row{c.r}, Col{c.c}), c.ch) << int(style);
        EXPECT_EQ(get_cell_attr(Row{3}, Col{3}).value, 0x07) << "draw_frame leaves the interior";
    }
}

TEST_F(Painters, FrameAtTheScreenEdgeDrawsWhatFits) {
    draw_box(Row{1}, Col{1}, Height{25}, Width{80}, Attr{0x70}, LineStyle::SINGLE, 'x');
    // Every frame cell lies outside the screen; the fill covers it all.
    for (uint8_t r = 1; r <= 25; ++r)
        for (uint8_t c = 1; c <= 80; ++c) ASSERT_EQ(get_cell_char(Row{r}, Col{c}), 'x');
    // The shadow would begin at column 82 and row 27, so it is cut off completely and the last
    // cell keeps its attribute.
    draw_drop_shadow(Row{1}, Col{1}, Height{25}, Width{80});
    EXPECT_EQ(get_cell_attr(Row{25}, Col{80}).value, 0x70);
}

TEST_F(Painters, DesktopRows) {
    draw_desktop();
    std::string title = screen_row(1);
    // rfind with position 0 can match only at the very start, so this is a prefix test, and what
    // follows the name in the title is left open.
    EXPECT_EQ(title.rfind(" Ferroglyph", 0), 0u) << title;
    EXPECT_EQ(title.size(), 80u);
    for (uint8_t c = 1; c <= 80; ++c) {
        EXPECT_EQ(get_cell_attr(Row{1}, Col{c}).value, 0x1E);
        EXPECT_EQ(get_cell_char(Row{25}, Col{c}), ' ');
        EXPECT_EQ(get_cell_attr(Row{25}, Col{c}).value, 0x70);
        for (uint8_t r = 2; r <= 24; ++r) {
            ASSERT_EQ(get_cell_char(Row{r}, Col{c}), 0xB1);
            ASSERT_EQ(get_cell_attr(Row{r}, Col{c}).value, 0x17);
        }
    }
    std::string shade;
    // screen_row gives the shade character 0xB1 as UTF-8, three bytes each, so the string must be
    // built from whole characters and is longer than 80 bytes.
    for (int i = 0; i < 80; ++i) shade += "\u2592";
    EXPECT_EQ(screen_row(12), shade);
    expect_painted(picture().data(), {{1, 1}, {1, 2}, {1, 80}, {12, 40}, {25, 1}});
}

TEST_F(Painters, SaveAndRestoreRepaintTheWholeScreen) {
    draw_desktop();
    draw_box(Row{8}, Col{20}, Height{3}, Width{40}, Attr{0x70}, LineStyle::SINGLE, ' ');
    write_text(Row{9}, Col{25}, Attr{0x1F}, "saved");
    TextScreenCopy copy;
    save_text_screen(copy);
    // Only the 25 recorded rows are compared: 80 columns of 8 pixels by 25 rows of 16 make 640 by
    // 400.
    std::vector<uint16_t> painted(picture().begin(), picture().begin() + 640 * 400);

    // Overwrites every cell in both shadow and picture, so that the restore has to bring back all
    // of them.
    fill_cells(Row{1}, Col{1}, Height{25}, Width{80}, Attr{0x4E}, 'Z');
    restore_text_screen(copy);
    EXPECT_EQ(std::memcmp(text_screen.cells, copy.data(), copy.size()), 0);
    EXPECT_TRUE(std::equal(painted.begin(), painted.end(), picture().begin()));
}

TEST_F(Painters, PaperOfTheUpperNibbleTakesTheWholePalette) {
    // The top bit of the attribute belongs to the paper: 0x9F is paper 9 with ink 15, not paper 1
    // with a blink flag.
    write_text(Row{2}, Col{2}, Attr{0x9F}, "p");
    EXPECT_EQ(cell_mismatch(picture().data(), 1, 1, main_font, 'p', 0xFFFF, ui_colours[9]), "");
}

TEST_F(Painters, CyrillicPaintersTakeOnlyTheLettersFromTheSecondFont) {
    // The literal is split before the A because a hex escape takes in every hex digit that
    // follows; joined, \x80A would be read as a single escape.
    const std::string text = "\xC0\xFF\xA8\xB8\x80" "A\xB1";  // А я Ё ё, then 0x80, A and 0xB1 from the main font
    write_text_cyrillic(Row{6}, Col{1}, Attr{0x30}, text);
    const uint8_t* fonts[] = {cyrillic_font, cyrillic_font, cyrillic_font, cyrillic_font, main_font, main_font, main_font};
    for (size_t i = 0; i < text.size(); ++i)
        EXPECT_EQ(cell_mismatch(picture().data(), uint32_t(i), 5, fonts[i], uint8_t(text[i]), 0x0000, 0x5555), "") << i;
    // The shadow keeps the raw byte and not the font it was drawn with, so whoever repaints a cell
    // has to choose the right painter.
    EXPECT_EQ(get_cell_char(Row{6}, Col{1}), 0xC0);

    // The cursor bar of the file list recolours through the same painter.
    set_cells_attr_cyrillic(Row{6}, Col{1}, Height{1}, Width{7}, Attr{0x2F});
    EXPECT_EQ(cell_mismatch(picture().data(), 0, 5, cyrillic_font, 0xC0, 0xFFFF, 0x0560), "");
    // The plain recolouring would draw the same byte from the main font.
    set_cells_attr(Row{6}, Col{1}, Height{1}, Width{1}, Attr{0x2F});
    EXPECT_EQ(cell_mismatch(picture().data(), 0, 5, main_font, 0xC0, 0xFFFF, 0x0560), "");
}

TEST_F(Painters, NoTargetPaintsNothingButStillRecords) {
    // Recording must not depend on having somewhere to paint, so the shadow changes while the
    // picture stays black.
    text_draw_target = nullptr;
    write_text(Row{1}, Col{1}, Attr{0x1F}, "x");
    EXPECT_EQ(get_cell_char(Row{1}, Col{1}), 'x');
    for (uint16_t p : picture()) ASSERT_EQ(p, 0);
}

TEST_F(Painters, GlyphBitTable) {
    // Entry j is the pixel j places from the left, so the highest bit comes first: 0xA5 gives 1,
    // 0, 1, 0, 0, 1, 0, 1.
    for (int b : {0x00, 0x01, 0x80, 0xA5, 0xFF})
        for (int j = 0; j < 8; ++j) EXPECT_EQ(glyph_bits[b][j], (b >> (7 - j)) & 1) << b << " " << j;
}

}  // namespace
