// Palette, pixel lookup tables and the scan-line renderer.
#pragma once

void release_pixel_tables();

// Draws output line line_index into the render target.
extern void (*line_renderer)();
