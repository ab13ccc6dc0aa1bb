// Stands in until the renderer is built.
#include "machine/video.h"

void release_pixel_tables() {}

uint8_t line_attribute_mode;
