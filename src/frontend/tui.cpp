/*
 * Keeps an 80 x 25 shadow of characters and attributes in step with the picture they are painted
 * on, and turns the keyboard state into menu key codes. Text, fills, frames, recolouring and
 * shadows all end in paint_text, which paints each glyph and records its cell; dimming,
 * recolouring, saving and reading back then work from those cells. The glyph bit table has to be
 * built and text_draw_target set before text becomes visible. A key poll decodes either the host
 * keyboard or the next chord of a script.
 */
#include "frontend/tui.h"

#include <cstring>
#include <deque>

#include "frontend/fatal_error.h"
#include "frontend/sdl_glue.h"
#include "frontend/tui_codepages.h"
#include "platform/host_clock.h"
#include "platform/host_keyboard.h"

TextScreen text_screen;
uint16_t glyph_bits[256][8];
uint16_t* text_draw_target;
uint8_t key_extended;
uint16_t cursor_shape_visible, cursor_shape_hidden;

const uint16_t ui_colours[16] = {
    0x0000, 0x0019, 0x0560, 0x5555, 0xC800, 0xB817, 0xAAA0, 0xAD55,
    0x332C, 0x633F, 0x07E8, 0x07FF, 0xFB0C, 0xFAFB, 0xFFE0, 0xFFFF,
};

const uint8_t box_line_styles[5][6] = {
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
    {0xDA, 0xC4, 0xBF, 0xB3, 0xD9, 0xC0},
    {0xC9, 0xCD, 0xBB, 0xBA, 0xBC, 0xC8},
    {0xD5, 0xCD, 0xB8, 0xB3, 0xBE, 0xD4},
    {0xD6, 0xC4, 0xB7, 0xBA, 0xBD, 0xD3},
};

namespace {

constexpr uint32_t PICTURE_WIDTH = 640;

// 77 characters: product name and version.
constexpr std::string_view DESKTOP_TITLE =
    " Ferroglyph 1.0 - ZX Spectrum family emulator                                ";
static_assert(DESKTOP_TITLE.size() == 77);

using GlyphPainter = void (*)(uint8_t, uint32_t, uint32_t, uint16_t, uint16_t);

void paint_glyph(const uint8_t* glyph, uint32_t x, uint32_t y, uint16_t paper, uint16_t ink) {
    // Without a picture nothing is painted, but paint_text still records the cells, so the screen
    // can be read back.
    if (x >= TEXT_COLUMNS || y >= PICTURE_TEXT_ROWS || !text_draw_target) return;
    uint16_t* p = text_draw_target + y * GLYPH_HEIGHT * PICTURE_WIDTH + x * GLYPH_WIDTH;
    for (uint32_t i = 0; i < GLYPH_HEIGHT; ++i, p += PICTURE_WIDTH) {
        const uint16_t* bits = glyph_bits[glyph[i]];
        for (uint32_t j = 0; j < GLYPH_WIDTH; ++j) p[j] = bits[j] ? ink : paper;
    }
}

bool on_screen(Row row, Col column) {
    return row.value >= 1 && row.value <= TEXT_ROWS && column.value >= 1 && column.value <= TEXT_COLUMNS;
}

// The caller has checked on_screen: row 0 would give an index outside the cells. Row 2, column 1
// gives (1 * 80 + 0) * 2 = 160, the character; the attribute follows at 161.
size_t cell_index(Row row, Col column) { return (size_t(row.value - 1) * TEXT_COLUMNS + (column.value - 1)) * 2; }

// Only the start is checked against the 25 rows. Text that runs past column 80 of row 25 goes on
// into picture rows 26 to 30, which are painted but not recorded, and stops after row 30.
void paint_text(Row row, Col column, Attr attr, std::string_view text, GlyphPainter paint) {
    if (!on_screen(row, column) || text.empty()) return;
    uint16_t ink = ui_colours[attr.value & 0x0F], paper = ui_colours[attr.value >> 4];
    uint32_t x = column.value - 1u, y = row.value - 1u;
    for (char c : text) {
        if (y >= PICTURE_TEXT_ROWS) break;
        uint8_t ch = uint8_t(c);
        paint(ch, x, y, paper, ink);
        if (y < TEXT_ROWS) {
            uint8_t* cell = &text_screen.cells[(y * TEXT_COLUMNS + x) * 2];
            cell[0] = ch;
            cell[1] = attr.value;
        }
        if (++x == TEXT_COLUMNS) x = 0, ++y;
    }
}

// Every cell of a rectangle (rows and columns counted as bytes) written as
// one character, chosen per cell.
template <class CharOf>
void write_rectangle(Row row, Col column, Height rows, Width columns, Attr attr, CharOf char_of,
                     void (*write)(Row, Col, Attr, std::string_view)) {
    for (uint8_t i = 0; i < rows.value; ++i)
        for (uint8_t j = 0; j < columns.value; ++j) {
            // Row and Col wrap as bytes, so a rectangle may begin left of or above the screen:
            // column 254 with width 5 visits 254, 255, 0, 1 and 2, and only the last two are
            // written. Clipping each cell here also keeps a wide rectangle from wrapping into the
            // next row.
            Row r{row.value + i};
            Col c{column.value + j};
            if (!on_screen(r, c)) continue;
            char ch = char(char_of(r, c));
            write(r, c, attr, std::string_view(&ch, 1));
        }
}

void recolour(Row row, Col column, Height rows, Width columns, Attr attr,
              void (*write)(Row, Col, Attr, std::string_view)) {
    write_rectangle(row, column, rows, columns, attr, get_cell_char, write);
}

void put_char(Row row, Col column, Attr attr, uint8_t ch) {
    char c = char(ch);
    write_text(row, column, attr, std::string_view(&c, 1));
}

void dim_cell(Row row, Col column) {
    if (!on_screen(row, column)) return;
    put_char(row, column, dim_attr(get_cell_attr(row, column)), get_cell_char(row, column));
}

// ---- Keyboard ----

struct Modifiers {
    bool shift, ctrl, alt;
};

struct PlainKey {
    uint8_t vk, code, extended;
};

// The single keys, in the order they are tested.
constexpr PlainKey plain_keys[] = {
    {VK_INSERT, UI_KEY_INSERT, 1}, {VK_HOME, UI_KEY_HOME, 1},      {VK_DELETE, UI_KEY_DELETE, 1},
    {VK_END, UI_KEY_END, 1},       {VK_SPACE, 0x20, 0},            {VK_OEM_COMMA, ',', 0},
    {VK_PRIOR, UI_KEY_PAGE_UP, 1}, {VK_NEXT, UI_KEY_PAGE_DOWN, 1}, {VK_ESCAPE, UI_KEY_ESC, 0},
    {VK_UP, UI_KEY_UP, 1},         {VK_DOWN, UI_KEY_DOWN, 1},      {VK_RIGHT, UI_KEY_RIGHT, 1},
    {VK_LEFT, UI_KEY_LEFT, 1},     {VK_RETURN, UI_KEY_ENTER, 0},   {VK_BACK, UI_KEY_BACKSPACE, 0},
};

// Alt+letter gives the letter's scan code: the keyboard rows Q-P, A-L, Z-M.
constexpr std::string_view alt_letter_order = "QWERTYUIOPASDFGHJKLZXCVBNM";
constexpr uint8_t alt_letter_codes[26] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,
                                          0x19, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25,
                                          0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};

bool down(const uint8_t* keys, uint8_t vk) { return keys[vk] & KEY_DOWN; }

int lowest_down(const uint8_t* keys, uint8_t first, uint8_t last) {
    for (int vk = first; vk <= last; ++vk)
        if (down(keys, uint8_t(vk))) return vk;
    return -1;
}

// Returns at the first match, so the order of the tests is the priority among keys held together:
// shifted plus, the single keys, F1-F10, digits, letters, then punctuation. Within a range the
// lowest key code wins. An answer of 0 with extended 0 means that no known key is down.
uint8_t decode_ui_key(const uint8_t* keys, Modifiers m, uint8_t& extended) {
    auto answer = [&extended](uint8_t code, uint8_t ext) {
        extended = ext;
        return code;
    };
    if (down(keys, VK_OEM_PLUS) && m.shift) return answer('+', 0);
    for (const PlainKey& k : plain_keys)
        if (down(keys, k.vk)) return answer(k.code, k.extended);

    // VK_F1 is 0x70, so the offsets give 0x5E for Ctrl+F1, 0x54 with Shift, 0x68 with Alt and 0x3B
    // alone; F10 alone gives 0x44. Ctrl goes before Shift, and Shift before Alt.
    if (int f = lowest_down(keys, VK_F1, VK_F10); f >= 0) {
        if (m.ctrl) return answer(uint8_t(f - 0x12), 1);
        if (m.shift) return answer(uint8_t(f - 0x1C), 1);
        if (m.alt) return answer(uint8_t(f - 0x08), 1);
        return answer(uint8_t(f - 0x35), 1);
    }
    // Alt+1 ... Alt+4 select the monitor's windows.
    if (int d = lowest_down(keys, '1', '4'); d >= 0 && m.alt) return answer(uint8_t(UI_KEY_ALT_1 + d - '1'), 1);
    if (int d = lowest_down(keys, '0', '9'); d >= 0) {
        if (m.shift && down(keys, '9')) return answer('(', 0);
        if (m.shift && down(keys, '0')) return answer(')', 0);
        if (m.shift && down(keys, '3')) return answer('#', 0);
        return answer(uint8_t(d), 0);
    }
    if (int l = lowest_down(keys, 'A', 'Z'); l >= 0) {
        // With Alt, keyboard-row order decides among several letters instead of the alphabet. The
        // order holds all 26 letters, so this loop always finds the one seen above.
        if (m.alt) {
            for (size_t i = 0; i < alt_letter_order.size(); ++i)
                if (down(keys, uint8_t(alt_letter_order[i]))) return answer(alt_letter_codes[i], 1);
        }
        if (m.ctrl) return answer(uint8_t(l - 0x40), 0);
        return answer(uint8_t(l), 0);
    }
    // Keys the monitor and the name dialogs need besides the PC table above.
    if (down(keys, VK_TAB)) return answer(UI_KEY_TAB, 0);
    if (down(keys, VK_OEM_PERIOD)) return answer('.', 0);
    if (down(keys, VK_OEM_7)) return answer(m.shift ? '"' : '\'', 0);
    if (down(keys, VK_OEM_MINUS)) return answer('-', 0);
    return answer(0, 0);
}

// Kept apart from script.empty(): a script that has run out is still set, which makes the next
// poll fatal rather than returning to the host keyboard.
bool script_set = false;
std::deque<KeyChord> script;

bool chord_has(const KeyChord& chord, std::initializer_list<uint8_t> vks) {
    for (uint8_t k : chord)
        for (uint8_t v : vks)
            if (k == v) return true;
    return false;
}

// The next scripted chord into host_keys.
Modifiers take_scripted_chord() {
    if (script.empty()) fatal_error("The key script has run out");
    KeyChord chord = std::move(script.front());
    script.pop_front();
    std::memset(host_keys, 0, sizeof host_keys);
    for (uint8_t vk : chord) host_keys[vk] = KEY_DOWN;
    return {chord_has(chord, {VK_SHIFT, VK_LSHIFT, VK_RSHIFT}), chord_has(chord, {VK_CONTROL, VK_LCONTROL, VK_RCONTROL}),
            chord_has(chord, {VK_MENU, VK_LMENU, VK_RMENU})};
}

void append_utf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out += char(u);
    } else if (u < 0x800) {
        out += char(0xC0 | (u >> 6));
        out += char(0x80 | (u & 0x3F));
    } else {
        out += char(0xE0 | (u >> 12));
        out += char(0x80 | ((u >> 6) & 0x3F));
        out += char(0x80 | (u & 0x3F));
    }
}

}  // namespace

// The top bit is the leftmost pixel, so byte 0x81 sets entries 0 and 7. Until this has run the
// table is all zero and every glyph paints as solid paper.
void build_glyph_bit_table() {
    for (int b = 0; b < 256; ++b)
        for (int j = 0; j < 8; ++j) glyph_bits[b][j] = (b >> (7 - j)) & 1;
}

void draw_glyph(uint8_t character, uint32_t x, uint32_t y, uint16_t paper, uint16_t ink) {
    paint_glyph(&main_font[character * GLYPH_HEIGHT], x, y, paper, ink);
}

void draw_glyph_cyrillic(uint8_t character, uint32_t x, uint32_t y, uint16_t paper, uint16_t ink) {
    // Codes such as 0xB1 still come from main_font, but from 0xC0 up a code is a letter here, so
    // the frame characters 0xC4 and 0xDA need draw_glyph.
    bool letter = character == 0xA8 || character == 0xB8 || character >= 0xC0;
    paint_glyph(&(letter ? cyrillic_font : main_font)[character * GLYPH_HEIGHT], x, y, paper, ink);
}

void write_text(Row row, Col column, Attr attr, std::string_view text) {
    paint_text(row, column, attr, text, draw_glyph);
}

void write_text_cyrillic(Row row, Col column, Attr attr, std::string_view text) {
    paint_text(row, column, attr, text, draw_glyph_cyrillic);
}

void write_text_centered(Row row, Col column, Attr attr, std::string_view text) {
    // Column 40 with 10 characters starts at 35. The start is kept as an int because Col would
    // wrap a negative one into a large column.
    int start = int(column.value) - int(text.size() / 2);
    if (start < 1) return;
    write_text(row, Col{start}, attr, text);
}

Attr get_cell_attr(Row row, Col column) {
    return on_screen(row, column) ? Attr{text_screen.cells[cell_index(row, column) + 1]} : Attr{};
}

uint8_t get_cell_char(Row row, Col column) {
    return on_screen(row, column) ? text_screen.cells[cell_index(row, column)] : 0;
}

void set_cells_attr(Row row, Col column, Height rows, Width columns, Attr attr) {
    recolour(row, column, rows, columns, attr, write_text);
}

// The cells do not record which font drew them, so text written with write_text_cyrillic has to be
// recoloured here; set_cells_attr would repaint the same codes from main_font.
void set_cells_attr_cyrillic(Row row, Col column, Height rows, Width columns, Attr attr) {
    recolour(row, column, rows, columns, attr, write_text_cyrillic);
}

void fill_cells(Row row, Col column, Height rows, Width columns, Attr attr, uint8_t character) {
    write_rectangle(row, column, rows, columns, attr, [character](Row, Col) { return character; }, write_text);
}

void draw_frame(Row row, Col column, Height height, Width width, Attr attr, LineStyle style) {
    if (height.value == 0) return;
    const uint8_t* s = box_line_styles[uint8_t(style) % 5];
    // For an interior at row 5, column 10 with height 3 and width 20, the sides are columns 9 and
    // 30 and the horizontal lines rows 4 and 8.
    Col left{column.value - 1}, right{column.value + width.value};
    for (uint8_t i = 0; i < height.value; ++i) {
        put_char(Row{row.value + i}, left, attr, s[3]);
        put_char(Row{row.value + i}, right, attr, s[3]);
    }
    if (width.value == 0) return;
    Row top{row.value - 1}, bottom{row.value + height.value};
    for (uint8_t j = 0; j < width.value; ++j) {
        put_char(top, Col{column.value + j}, attr, s[1]);
        put_char(bottom, Col{column.value + j}, attr, s[1]);
    }
    put_char(top, left, attr, s[0]);
    put_char(top, right, attr, s[2]);
    put_char(bottom, left, attr, s[5]);
    put_char(bottom, right, attr, s[4]);
}

void draw_box(Row row, Col column, Height height, Width width, Attr attr, LineStyle style, uint8_t fill) {
    if (fill != 0) fill_cells(row, column, height, width, attr, fill);
    draw_frame(row, column, height, width, attr, style);
}

// Drops the paper to black and takes a bright ink to its darker partner: 0x1E becomes 0x06. Ink 8
// stays, as 8 - 8 would be black on black.
Attr dim_attr(Attr attr) {
    uint8_t ink = attr.value & 0x0F;
    return Attr{ink > 8 ? ink - 8 : ink};
}

void draw_drop_shadow(Row row, Col column, Height height, Width width) {
    uint8_t last = uint8_t(row.value + height.value + 1);
    for (uint8_t r = row.value;; ++r) {
        dim_cell(Row{r}, Col{column.value + width.value + 1});
        dim_cell(Row{r}, Col{column.value + width.value + 2});
        if (r == last) break;
    }
    for (uint8_t j = 1; j <= width.value; ++j) dim_cell(Row{last}, Col{column.value + j});
}

void save_text_screen(TextScreenCopy& copy) { std::memcpy(copy.data(), text_screen.cells, copy.size()); }

// Repainting through put_char updates the picture and the shadow together; copying the bytes back
// would change the cells alone.
void restore_text_screen(const TextScreenCopy& copy) {
    for (uint8_t r = 1; r <= TEXT_ROWS; ++r)
        for (uint8_t c = 1; c <= TEXT_COLUMNS; ++c) {
            size_t i = (size_t(r - 1) * TEXT_COLUMNS + (c - 1)) * 2;
            put_char(Row{r}, Col{c}, Attr{copy[i + 1]}, copy[i]);
        }
}

void draw_desktop() {
    fill_cells(Row{1}, Col{1}, Height{TEXT_ROWS}, Width{TEXT_COLUMNS}, Attr{0x17}, 0xB1);
    // Blanked first because the title covers columns 1 to 77 and would leave the shade in 78 to
    // 80.
    fill_cells(Row{1}, Col{1}, Height{1}, Width{TEXT_COLUMNS}, Attr{0x1E}, ' ');
    write_text(Row{1}, Col{1}, Attr{0x1E}, DESKTOP_TITLE);
    fill_cells(Row{TEXT_ROWS}, Col{1}, Height{1}, Width{TEXT_COLUMNS}, Attr{0x70}, ' ');
}

uint8_t poll_ui_key(uint8_t& extended) {
    extended = 0;
    host_sleep_ms(1);
    // The pump has to run before the keys are read, as it is what brings host_keys and the key
    // state up to date.
    pump_events();
    Modifiers m;
    if (script_set) {
        m = take_scripted_chord();
    } else {
        m.shift = host_key_held(VK_LSHIFT) || host_key_held(VK_RSHIFT);
        m.ctrl = host_key_held(VK_LCONTROL) || host_key_held(VK_RCONTROL);
        m.alt = host_key_held(VK_LMENU) || host_key_held(VK_RMENU);
        read_host_key_state(host_keys);
    }
    return decode_ui_key(host_keys, m, extended);
}

void set_cursor_shape(uint16_t) {}
void set_cursor_pos(Row, Col) {}
void restore_screen_after_menu() {}

void set_ui_key_script(std::vector<KeyChord> chords) {
    // Replaces what is left of an earlier script. An empty list still counts as a script, so the
    // first poll is then fatal.
    script.assign(std::make_move_iterator(chords.begin()), std::make_move_iterator(chords.end()));
    script_set = true;
}

void clear_ui_key_script() {
    script.clear();
    script_set = false;
}

size_t ui_key_script_left() { return script.size(); }

std::string read_screen_text(Row row, Col column, Width width) {
    std::string text;
    for (uint8_t j = 0; j < width.value; ++j) {
        Col c{column.value + j};
        if (on_screen(row, c)) append_utf8(text, cp866_unicode[get_cell_char(row, c)]);
    }
    return text;
}

std::string host_name_to_cp1251(std::string_view utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        uint8_t b = uint8_t(utf8[i]);
        if (b < 0x80) {
            out += char(b);
            ++i;
            continue;
        }
        // Two-byte sequences hold the Cyrillic block; anything longer or
        // broken is one unknown character.
        size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        // u stays 0 for anything but a complete two-byte sequence, and 0 is never matched, so such
        // input ends as '?'. D0 AF gives 0x10 << 6 | 0x2F = 0x42F, the letter Я, code 0xDF.
        char32_t u = 0;
        bool valid = length == 2 && i + 1 < utf8.size() && (uint8_t(utf8[i + 1]) & 0xC0) == 0x80;
        if (valid) u = char32_t((b & 0x1F) << 6 | (uint8_t(utf8[i + 1]) & 0x3F));
        // Skips the lead byte and however many continuation bytes really follow, up to the
        // expected length. A three-byte character thus gives one '?', and a sequence cut short
        // does not swallow the ASCII character after it.
        size_t used = 1;
        while (used < length && i + used < utf8.size() && (uint8_t(utf8[i + used]) & 0xC0) == 0x80) ++used;
        i += used;
        char code = '?';
        for (int c = 0xA8; c < 256; ++c)
            if (u != 0 && cp1251_unicode(uint8_t(c)) == u) code = char(c);
        out += code;
    }
    return out;
}
