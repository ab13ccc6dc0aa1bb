#include "machine/video.h"

#include "cpu/memory.h"
#include "frontend/settings.h"
#include "machine/frame.h"
#include "machine/paging.h"
#include "machine/startup.h"
#include "machine/ula.h"

#include <cmath>
#include <cstring>

// A plain Spectrum palette until palette.cfg is read: normal 48, bright 63.
namespace {
struct DefaultPalette {
    DefaultPalette() {
        for (int i = 0; i < 16; ++i) {
            uint8_t level = (i & 8) ? 63 : 48;
            palette_blue[i] = (i & 1) ? level : 0;
            palette_red[i] = (i & 2) ? level : 0;
            palette_green[i] = (i & 4) ? level : 0;
        }
    }
};
}  // namespace

uint8_t palette_red[256], palette_green[256], palette_blue[256];
static DefaultPalette default_palette;
uint8_t palette_bgr[256][4];
uint16_t palette_rgb565[256];
uint8_t gigascreen_palette;
uint8_t plain_pixel_table[256][2];
uint8_t flash_pixel_table[256][2];
uint32_t pixel_line_offsets[192];
uint32_t attr_line_offsets[192];
uint16_t* screen_buffer;
uint32_t screen_pitch;  // start-up sets it, after printing it as 0
uint8_t flash_phase;
uint8_t line_attribute_mode;

namespace {

constexpr uint32_t BANK5_OFFSET = 5 * PAGE_SIZE;
constexpr uint32_t BANK7_DELTA = 2 * PAGE_SIZE;

uint8_t colour_index_map[256];
uint8_t colour_index_map_giga[256];

// Colour bytes in attribute form: ink in bits 0-2 or paper in bits 3-5,
// bright in bit 6.
struct ColourMaps {
    ColourMaps() {
        for (int b = 0; b < 256; ++b) {
            int bright = (b >> 6) & 1;
            int index = -1;
            if ((b & 0xB8) == 0) index = bright * 8 + (b & 7);
            else if ((b & 0x87) == 0) index = bright * 8 + ((b >> 3) & 7);
            colour_index_map[b] = index < 0 ? 0 : uint8_t(index);
            colour_index_map_giga[b] = index < 0 ? 0 : uint8_t(index * 0x11);
        }
    }
} colour_maps;

struct LineOffsets {
    LineOffsets() {
        for (uint32_t y = 0; y < 192; ++y) {
            pixel_line_offsets[y] = BANK5_OFFSET + ((y & 7) << 8) + ((y & 0x38) << 2) + ((y & 0xC0) << 5);
            attr_line_offsets[y] = BANK5_OFFSET + 0x1800 + (y >> 3) * 32;
        }
    }
} line_offsets;

// What each output line was drawn from: the renderer redraws a line only
// when this changes. The key packs the table generation, whether the line
// took the flash table and the border's palette index; 0 is a line not
// drawn yet (generations start at 1).
alignas(64) uint64_t drawn_key[SCREEN_HEIGHT];
alignas(64) uint64_t drawn_bytes[SCREEN_HEIGHT - 96][4];  // a display half line's pixel and attribute bytes
const uint16_t* drawn_target;  // render_target the keys refer to
uint32_t table_generation = 1;  // moves on with every palette or table rebuild

inline uint64_t line_key(uint32_t border_index, bool flash_table) {
    return (uint64_t(table_generation) << 16) | (uint32_t(flash_table) << 8) | border_index;
}

// Two border pixels of the key's border colour.
inline uint32_t border_pair(uint64_t key) {
    uint32_t colour = palette_rgb565[key & 0xFF];
    return colour | (colour << 16);
}

// Output rows drawn since the picture was last handed on.
RowRange changed_rows = {0, SCREEN_HEIGHT};

inline void note_rows_drawn(uint32_t first, uint32_t end) {
    if (first < changed_rows.first) changed_rows.first = first;
    if (end > changed_rows.end) changed_rows.end = end;
}

inline uint64_t load_8(const uint8_t* at) {
    uint64_t v;
    std::memcpy(&v, at, 8);
    return v;
}

// Where each display output line (48-431) reads its 16 pixel and 16
// attribute bytes in bank 5: the left half on odd lines, the right on even.
struct HalfLineOffsets {
    uint32_t pixels, attrs;
};
HalfLineOffsets half_line_offsets[SCREEN_HEIGHT - 96];

struct HalfLines {
    HalfLines() {
        for (uint32_t k = 0; k < SCREEN_HEIGHT - 96; ++k) {
            uint32_t line = 48 + k, y = k >> 1, half = (line & 1) ? 0 : 16;
            half_line_offsets[k] = {pixel_line_offsets[y] + half, attr_line_offsets[y] + half};
        }
    }
} half_lines;

uint8_t rounded(double value) { return uint8_t(std::nearbyint(value)); }

const uint8_t* colour_map() { return gigascreen_palette ? colour_index_map_giga : colour_index_map; }

// The palette indices of the colour bytes ink = attr AND 0x47 and paper =
// attr AND 0x78 of every attribute.
void build_pixel_table(uint8_t (&table)[256][2], bool flash) {
    ++table_generation;
    const uint8_t* map = colour_map();
    for (uint32_t attr = 0; attr < 256; ++attr) {
        uint8_t ink = uint8_t(attr & 0x47), paper = uint8_t(attr & 0x78);
        if (flash && (attr & 0x80)) std::swap(ink, paper);
        table[attr][0] = map[ink];
        table[attr][1] = map[paper];
    }
}

inline void store_pair(uint16_t* at, uint32_t pair) { std::memcpy(at, &pair, 4); }

// Both output rows of a display line: `count` pixels from `row` on.
inline void fill_rows(uint16_t* row, uint32_t count, uint32_t pair) {
    uint16_t* next = row + SCREEN_WIDTH;
    for (uint32_t x = 0; x < count; x += 2) {
        store_pair(row + x, pair);
        store_pair(next + x, pair);
    }
}

// Sixteen pixel bytes of one display line into both of its output rows:
// each pixel a pair of output pixels, the ink's where its bit is set.
inline void draw_half_line(const uint8_t* pixels, const uint8_t* attrs, const uint8_t (*table)[2], uint16_t* row) {
    uint16_t* next = row + SCREEN_WIDTH;
    const uint16_t* palette = palette_rgb565;
    for (int k = 0; k < 16; ++k) {
        const uint8_t* colours = table[attrs[k]];
        uint32_t ink = palette[colours[0]], paper = palette[colours[1]];
        paper |= paper << 16;
        uint32_t difference = (ink | (ink << 16)) ^ paper;
        uint32_t bits = pixels[k];
        for (int j = 0; j < 8; ++j) {
            uint32_t set = 0u - ((bits >> (7 - j)) & 1);
            uint32_t pair = paper ^ (difference & set);
            store_pair(row + 2 * j, pair);
            store_pair(next + 2 * j, pair);
        }
        row += 16;
        next += 16;
    }
}

// Output line `line` of display line y: the left half and the left border
// (odd lines) or the right half and the right border (even lines), and what
// it was drawn from. Apart from the test, so that a line left alone costs
// little.
[[gnu::noinline]] void draw_display_half(uint32_t line, const uint8_t* pixels, const uint8_t* attrs, uint64_t key) {
    drawn_key[line] = key;
    uint32_t border = border_pair(key);
    std::memcpy(drawn_bytes[line - 48], pixels, 16);
    std::memcpy(drawn_bytes[line - 48] + 2, attrs, 16);
    const uint8_t(*table)[2] = (key & 0x100) ? flash_pixel_table : plain_pixel_table;
    uint32_t y = (line - 48) >> 1;
    uint16_t* row = render_target + (48 + 2 * y) * SCREEN_WIDTH + 64;
    if (line & 1) {
        fill_rows(row - 64, 64, border);
        draw_half_line(pixels, attrs, table, row);
    } else {
        draw_half_line(pixels, attrs, table, row + 256);
        fill_rows(row + 512, 64, border);
    }
    note_rows_drawn(48 + 2 * y, 50 + 2 * y);
}

// Both rows of a border line pair, ending at output line `line`.
[[gnu::noinline]] void draw_border_rows(uint32_t line, uint64_t key) {
    drawn_key[line] = key;
    uint32_t border = border_pair(key);
    fill_rows(render_target + (line - 1) * SCREEN_WIDTH, SCREEN_WIDTH, border);
    note_rows_drawn(line - 1, line + 1);
}

// Drawing into another target starts from nothing drawn.
[[gnu::noinline]] void change_target_and_render() {
    for (uint64_t& key : drawn_key) key = 0;
    drawn_target = render_target;
    render_scan_line();
}

}  // namespace

void set_palette_entry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    palette_bgr[index][0] = blue;
    palette_bgr[index][1] = green;
    palette_bgr[index][2] = red;
    palette_bgr[index][3] = 0;
}

void set_scanline_palette_entry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    set_palette_entry(uint8_t(128 + index), rounded(red * scan_intensity), rounded(green * scan_intensity),
                      rounded(blue * scan_intensity));
}

void build_palette() {
    ++table_generation;
    std::memset(palette_bgr, 0, sizeof palette_bgr);
    if (!gigascreen_palette) {
        for (uint8_t i = 0; i < 16; ++i) {
            set_palette_entry(i, palette_red[i], palette_green[i], palette_blue[i]);
            set_scanline_palette_entry(i, palette_red[i], palette_green[i], palette_blue[i]);
        }
    } else {
        double divisor = second_palette ? gigascreen_gamma : 2.0;
        auto mix = [&](const uint8_t* c, int lo, int hi) {
            double v = std::nearbyint((c[lo] + c[hi]) / divisor);
            return uint8_t(v > 63 ? 63 : v);
        };
        for (int hi = 0; hi < 16; ++hi)
            for (int lo = 0; lo < 16; ++lo)
                set_palette_entry(uint8_t(hi * 16 + lo), mix(palette_red, lo, hi), mix(palette_green, lo, hi),
                                  mix(palette_blue, lo, hi));
    }
    for (int i = 0; i < 256; ++i) {
        uint32_t blue = palette_bgr[i][0] & 63, green = palette_bgr[i][1] & 63, red = palette_bgr[i][2] & 63;
        palette_rgb565[i] = uint16_t(((red >> 1) << 11) | (green << 5) | (blue >> 1));
    }
}

void build_flash_pixel_table() { build_pixel_table(flash_pixel_table, true); }
void build_plain_pixel_table() { build_pixel_table(plain_pixel_table, false); }

void render_scan_line() {
    uint32_t line = line_index;
    if (line >= SCREEN_HEIGHT || !render_target) return;
    // Calls only in tail position: the test needs no saved registers.
    if (render_target != drawn_target) [[unlikely]]
        return change_target_and_render();
    uint8_t border_index = border_colour_index[border_colour & 7][0];
    if (line - 48 >= SCREEN_HEIGHT - 96) {
        uint64_t key = line_key(border_index, false);
        if ((line & 1) && drawn_key[line] != key) draw_border_rows(line, key);
        return;
    }
    HalfLineOffsets at = half_line_offsets[line - 48];
    uint32_t p = at.pixels;
    uint32_t a = line_attribute_mode == 1 ? p + 0x2000 : at.attrs;
    if (!normal_screen) {
        p += BANK7_DELTA;
        a += BANK7_DELTA;
    }
    const uint8_t* pixels = memory + p;
    const uint8_t* attrs = memory + a;
    uint64_t p0 = load_8(pixels), p1 = load_8(pixels + 8), a0 = load_8(attrs), a1 = load_8(attrs + 8);
    // The flash table only where one of the 16 attributes has FLASH, since
    // elsewhere both tables are the same: a change of phase redraws only
    // the lines with FLASH cells.
    bool flash_table = (flash_phase & 1) && ((a0 | a1) & 0x8080808080808080u);
    uint64_t key = line_key(border_index, flash_table);
    const uint64_t* d = drawn_bytes[line - 48];
    if (drawn_key[line] != key || ((d[0] ^ p0) | (d[1] ^ p1) | (d[2] ^ a0) | (d[3] ^ a1)))
        draw_display_half(line, pixels, attrs, key);
}

void invalidate_rendered_lines() {
    for (uint64_t& key : drawn_key) key = 0;
    changed_rows = {0, SCREEN_HEIGHT};
}

RowRange take_changed_rows() {
    RowRange rows = changed_rows;
    changed_rows = {SCREEN_HEIGHT, 0};
    return rows;
}

void prepare_video_for_menu() {}
void prepare_video_for_panel() {}

void init_palette_unit() { scan_intensity = 0.8; }

void init_video_tables_unit() {
    flash_phase = 0;
    line_attribute_mode = 0;
}
