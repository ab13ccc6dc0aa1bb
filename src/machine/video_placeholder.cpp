// Stands in until the renderer is built.
#include "machine/video.h"

uint16_t* screen_buffer;
uint32_t screen_pitch;
uint16_t palette_rgb565[256];
uint8_t gigascreen_palette;
uint8_t flash_phase;
void build_palette() {}
void build_flash_pixel_table() {}
void build_plain_pixel_table() {}
void build_palette_pixel_table() {}
void render_scan_line() {}
uint8_t palette_red[256], palette_green[256], palette_blue[256];

void release_pixel_tables() {}
