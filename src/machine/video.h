// Palette, pixel lookup tables and the scan-line renderer.
#pragma once

void release_pixel_tables();
