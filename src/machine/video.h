// Palette, pixel lookup tables and the scan-line renderer.
#pragma once
#include <cstdint>

void release_pixel_tables();

// The sixteen Spectrum colours as 6-bit DAC levels (entries 0-15 are used);
// palette.cfg fills them.
extern uint8_t palette_red[256], palette_green[256], palette_blue[256];

// 1: attributes follow the pixel line (offset 0x2000).
extern uint8_t line_attribute_mode;
// Draws output line line_index into the render target.
extern void (*line_renderer)();
