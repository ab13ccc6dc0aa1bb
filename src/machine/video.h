// Palette, pixel lookup tables and the scan-line renderer.
#pragma once

void release_pixel_tables();
#include <cstdint>

// 1: attributes follow the pixel line (offset 0x2000).
extern uint8_t line_attribute_mode;
