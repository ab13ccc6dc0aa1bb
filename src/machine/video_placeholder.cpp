// Stands in until the renderer is built.
#include "machine/video.h"

uint8_t palette_red[256], palette_green[256], palette_blue[256];

void release_pixel_tables() {}

uint8_t line_attribute_mode;
