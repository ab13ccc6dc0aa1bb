// Palette, pixel lookup tables and the scan-line renderer.
#pragma once
#include <cstdint>

constexpr uint32_t SCREEN_WIDTH = 640;
constexpr uint32_t SCREEN_HEIGHT = 480;

// The 16 Spectrum colours as 6-bit DAC levels, index bright * 8 + colour
// (palette.cfg fills entries 0-15).
extern uint8_t palette_red[256], palette_green[256], palette_blue[256];
extern uint8_t palette_bgr[256][4];  // blue, green, red, 0
extern uint16_t palette_rgb565[256];
extern uint8_t gigascreen_palette;   // the palette holds the 256 pair mixes
// The palette indices of each attribute's ink [0] and paper [1]; a pixel
// byte's set bits show the ink. In the flash table the two are exchanged for
// FLASH attributes.
extern uint8_t plain_pixel_table[256][2];
extern uint8_t flash_pixel_table[256][2];
extern uint32_t pixel_line_offsets[192];
extern uint32_t attr_line_offsets[192];
// 640 x 480 RGB565 pixels (+16 bytes), what the line events draw; start-up
// allocates it and points render_target (machine/startup.h) at it.
extern uint16_t* screen_buffer;
extern uint32_t screen_pitch;
extern uint8_t flash_phase;          // bit 0: draw with the flash table
extern uint8_t line_attribute_mode;  // 1: attributes 0x2000 after the pixels

void set_palette_entry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void set_scanline_palette_entry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void build_palette();
// The pixel tables hold palette indices for the gigascreen_palette in force.
void build_flash_pixel_table();
void build_plain_pixel_table();
// Draws output line line_index (0-479) into render_target, with the border
// row border_colour_index[border_colour AND 7]; the line events call it
// through line_renderer (machine/frame.h).
void render_scan_line();
// The renderer leaves a line alone when what it would draw there is what it
// drew last time; whoever writes into render_target directly calls this.
void invalidate_rendered_lines();
// Output rows first to end - 1; empty when first >= end.
struct RowRange {
    uint32_t first, end;
};
// The rows of render_target drawn since the last call (all of them before
// the first), and forgets them.
RowRange take_changed_rows();
void prepare_video_for_menu();
void prepare_video_for_panel();
void init_palette_unit();
void init_video_tables_unit();
