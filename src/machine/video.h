// Palette, pixel lookup tables and the scan-line renderer.
#pragma once
#include <cstdint>

constexpr uint32_t SCREEN_WIDTH = 640;
constexpr uint32_t SCREEN_HEIGHT = 480;

extern uint16_t* screen_buffer;  // 640 x 480 RGB565: the emulated picture
extern uint32_t screen_pitch;
extern uint16_t palette_rgb565[256];
extern uint8_t gigascreen_palette;  // palette indices times 0x11
extern uint8_t flash_phase;    // FLASH: 0 or 1, swapped every 16 frames

void build_palette();
void build_flash_pixel_table();
void build_plain_pixel_table();
void build_palette_pixel_table();
// Draws output line line_index of the picture.
void render_scan_line();
void release_pixel_tables();

// The sixteen Spectrum colours as 6-bit DAC levels (entries 0-15 are used);
// palette.cfg fills them.
extern uint8_t palette_red[256], palette_green[256], palette_blue[256];
// Draws output line line_index into the render target.
extern void (*line_renderer)();
