// The 80 x 25 text user interface that menus, dialogs and the monitor paint
// on the picture: the character screen and its shadow, the glyph painters and
// their two fonts, framed boxes with drop shadows, the menu background, and
// the keyboard poll that gives PC BIOS-style key codes.
#pragma once
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr uint8_t TEXT_ROWS = 25;
constexpr uint8_t TEXT_COLUMNS = 80;
constexpr uint8_t PICTURE_TEXT_ROWS = 30;  // the painters reach five rows below the shadow
constexpr uint32_t GLYPH_WIDTH = 8;
constexpr uint32_t GLYPH_HEIGHT = 16;

// Positions, sizes and attributes each have their own type, so that the
// box routines cannot be called with their arguments in another order.
// Arithmetic on them wraps as bytes.
template <class Tag>
struct TextValue {
    uint8_t value = 0;
    constexpr TextValue() = default;
    template <std::integral T>
    constexpr explicit TextValue(T v) : value(uint8_t(v)) {}
    constexpr bool operator==(const TextValue&) const = default;
};
using Row = TextValue<struct TextRowTag>;        // 1-25
using Col = TextValue<struct TextColTag>;        // 1-80
using Height = TextValue<struct TextHeightTag>;  // rows of a rectangle or a box interior
using Width = TextValue<struct TextWidthTag>;    // columns of one
using Attr = TextValue<struct TextAttrTag>;      // low nibble ink, high nibble paper

enum class LineStyle : uint8_t {
    BLANK = 0,
    SINGLE = 1,
    DOUBLE = 2,
    DOUBLE_HORIZONTAL = 3,  // single vertical sides
    DOUBLE_VERTICAL = 4,    // single horizontal sides
};

// Per cell, row after row: the character (code page 866), then the attribute.
struct TextScreen {
    uint8_t cells[TEXT_ROWS * TEXT_COLUMNS * 2];
};
extern TextScreen text_screen;
using TextScreenCopy = std::array<uint8_t, sizeof(TextScreen)>;

// 256 glyphs of 16 rows, top row first, leftmost pixel in the top bit.
extern const uint8_t main_font[4096];      // code page 866
extern const uint8_t cyrillic_font[4096];  // code page 1251; only Ё, ё and А-я are drawn
extern const uint16_t ui_colours[16];      // RGB565 by attribute nibble
extern uint16_t glyph_bits[256][8];        // [byte][pixel]: 1 where the pixel is ink
// Per style: top-left, horizontal, top-right, vertical, bottom-right, bottom-left.
extern const uint8_t box_line_styles[5][6];

extern uint16_t* text_draw_target;  // the 640 x 480 picture the painters draw into
extern uint8_t key_extended;        // what the menus pass to poll_ui_key
extern uint16_t cursor_shape_visible, cursor_shape_hidden;

void build_glyph_bit_table();

// One glyph at text column x (0-79) and row y (0-29), every pixel of the
// cell written; positions outside paint nothing.
void draw_glyph(uint8_t character, uint32_t x, uint32_t y, uint16_t paper, uint16_t ink);
// As draw_glyph, with Ё, ё and А-я (0xA8, 0xB8, 0xC0-0xFF) from cyrillic_font.
void draw_glyph_cyrillic(uint8_t character, uint32_t x, uint32_t y, uint16_t paper, uint16_t ink);

// Paints the text from (row, column), wrapping after column 80 into the next
// row, and records every cell it paints within the 25 rows. A start outside
// the screen, or an empty text, does nothing.
void write_text(Row row, Col column, Attr attr, std::string_view text);
void write_text_cyrillic(Row row, Col column, Attr attr, std::string_view text);
// Starts at column - length / 2; a start left of column 1 writes nothing.
void write_text_centered(Row row, Col column, Attr attr, std::string_view text);

Attr get_cell_attr(Row row, Col column);
uint8_t get_cell_char(Row row, Col column);
// The recorded characters of a rectangle repainted in another attribute.
void set_cells_attr(Row row, Col column, Height rows, Width columns, Attr attr);
void set_cells_attr_cyrillic(Row row, Col column, Height rows, Width columns, Attr attr);
void fill_cells(Row row, Col column, Height rows, Width columns, Attr attr, uint8_t character);

// The frame lies one cell outside the interior rows row ... row + height - 1
// and columns column ... column + width - 1; draw_box fills the interior
// first unless the fill character is 0.
void draw_box(Row row, Col column, Height height, Width width, Attr attr, LineStyle style, uint8_t fill);
void draw_frame(Row row, Col column, Height height, Width width, Attr attr, LineStyle style);
Attr dim_attr(Attr attr);
// Dims the two columns right of the frame and the row below it, for a box
// drawn with the same four values.
void draw_drop_shadow(Row row, Col column, Height height, Width width);

void save_text_screen(TextScreenCopy& copy);
void restore_text_screen(const TextScreenCopy& copy);
// The menu background: shade in light grey on blue, the title on row 1, a
// blank help row 25.
void draw_desktop();

// Key codes of poll_ui_key. Characters have key_extended 0; these scan codes
// (and the Shift, Ctrl and Alt forms of F1-F10, Alt+letter) have it 1.
enum : uint8_t {
    UI_KEY_BACKSPACE = 0x08,
    UI_KEY_TAB = 0x09,
    UI_KEY_ENTER = 0x0D,
    UI_KEY_ESC = 0x1B,
    UI_KEY_F1 = 0x3B,  // to UI_KEY_F10 = 0x44
    UI_KEY_F4 = 0x3E,
    UI_KEY_F5 = 0x3F,
    UI_KEY_F6 = 0x40,
    UI_KEY_F7 = 0x41,
    UI_KEY_F8 = 0x42,
    UI_KEY_F9 = 0x43,
    UI_KEY_HOME = 0x47,
    UI_KEY_UP = 0x48,
    UI_KEY_PAGE_UP = 0x49,
    UI_KEY_LEFT = 0x4B,
    UI_KEY_RIGHT = 0x4D,
    UI_KEY_END = 0x4F,
    UI_KEY_DOWN = 0x50,
    UI_KEY_PAGE_DOWN = 0x51,
    UI_KEY_INSERT = 0x52,
    UI_KEY_DELETE = 0x53,
    UI_KEY_ALT_1 = 0x78,  // to Alt+4 = 0x7B
};

// One keyboard poll after a 1 ms pause and an event pump; never waits for a
// key. Leaves the keyboard state in host_keys; 0 when no key gives a code.
uint8_t poll_ui_key(uint8_t& extended);

// No text cursor is shown.
void set_cursor_shape(uint16_t shape);
void set_cursor_pos(Row row, Col column);
void restore_screen_after_menu();

// A scripted keyboard, to drive the menus without a host keyboard: while a
// script is set, each poll holds down the keys of the next chord (virtual-key
// codes, modifiers among them) in place of the host's. A poll after the last
// chord is fatal, so a menu that waits for more keys fails instead of hanging.
using KeyChord = std::vector<uint8_t>;
void set_ui_key_script(std::vector<KeyChord> chords);
void clear_ui_key_script();  // back to the host keyboard
size_t ui_key_script_left();

// The recorded characters of `width` cells from (row, column), decoded from
// code page 866 into UTF-8; cells outside the screen are left out.
std::string read_screen_text(Row row, Col column, Width width);

// A host file name (UTF-8) in code page 1251 as the Cyrillic painters draw
// it: ASCII and the Russian letters kept, anything else '?'.
std::string host_name_to_cp1251(std::string_view utf8);
