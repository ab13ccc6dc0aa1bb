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
// when this changes.
struct LineSource {
    const uint16_t* target;
    const void* table;
    uint32_t generation;
    uint8_t border;
    uint8_t valid;
    uint8_t bytes[32];  // the half line's pixel and attribute bytes
};
LineSource drawn[SCREEN_HEIGHT];
uint32_t table_generation = 1;  // moves on with every palette or table rebuild

// Output rows drawn since the picture was last handed on.
RowRange changed_rows = {0, SCREEN_HEIGHT};

inline void note_rows_drawn(uint32_t first, uint32_t end) {
    if (first < changed_rows.first) changed_rows.first = first;
    if (end > changed_rows.end) changed_rows.end = end;
}

inline bool same_16_bytes(const uint8_t* a, const uint8_t* b) {
    uint64_t a0, a1, b0, b1;
    std::memcpy(&a0, a, 8);
    std::memcpy(&a1, a + 8, 8);
    std::memcpy(&b0, b, 8);
    std::memcpy(&b1, b + 8, 8);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}

// True when line `line` must be drawn; records the new source.
inline bool line_changed(uint32_t line, const void* table, uint8_t border, const uint8_t* pixels,
                         const uint8_t* attrs) {
    LineSource& d = drawn[line];
    bool same = d.valid && d.target == render_target && d.table == table && d.generation == table_generation &&
                d.border == border && (!pixels || (same_16_bytes(d.bytes, pixels) && same_16_bytes(d.bytes + 16, attrs)));
    if (same) return false;
    d.valid = 1;
    d.target = render_target;
    d.table = table;
    d.generation = table_generation;
    d.border = border;
    if (pixels) {
        std::memcpy(d.bytes, pixels, 16);
        std::memcpy(d.bytes + 16, attrs, 16);
    }
    return true;
}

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

// The table a half line draws with: the flash table only where one of its
// 16 attributes has FLASH, since elsewhere both tables are the same. So a
// change of phase redraws only the lines with FLASH cells.
inline const uint8_t (*table_for(const uint8_t* attrs))[2] {
    if (!(flash_phase & 1)) return plain_pixel_table;
    uint64_t a0, a1;
    std::memcpy(&a0, attrs, 8);
    std::memcpy(&a1, attrs + 8, 8);
    return ((a0 | a1) & 0x8080808080808080u) ? flash_pixel_table : plain_pixel_table;
}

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
// (odd lines) or the right half and the right border (even lines). Apart
// from the test, so that a line left alone costs little.
[[gnu::noinline]] void draw_display_half(uint32_t line, uint32_t y, const uint8_t* pixels, const uint8_t* attrs,
                                         const uint8_t (*table)[2], uint32_t border) {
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
    uint8_t border_index = border_colour_index[border_colour & 7][0];
    uint32_t colour = palette_rgb565[border_index];
    uint32_t border = colour | (colour << 16);
    if (line < 48 || line >= 432) {
        if ((line & 1) && line_changed(line, nullptr, border_index, nullptr, nullptr)) {
            fill_rows(render_target + (line - 1) * SCREEN_WIDTH, SCREEN_WIDTH, border);
            note_rows_drawn(line - 1, line + 1);
        }
        return;
    }
    uint32_t y = (line - 48) >> 1;
    uint32_t p = pixel_line_offsets[y];
    uint32_t a = line_attribute_mode == 1 ? p + 0x2000 : attr_line_offsets[y];
    if (!normal_screen) {
        p += BANK7_DELTA;
        a += BANK7_DELTA;
    }
    if (!(line & 1)) {
        p += 16;
        a += 16;
    }
    const uint8_t(*table)[2] = table_for(memory + a);
    if (line_changed(line, table, border_index, memory + p, memory + a))
        draw_display_half(line, y, memory + p, memory + a, table, border);
}

void invalidate_rendered_lines() {
    for (LineSource& d : drawn) d.valid = 0;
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
