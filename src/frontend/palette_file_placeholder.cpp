// Stands in until the palette file is built.
#include "frontend/palette_file.h"

void read_palette_cfg() {}
