// Stands in until the text user interface is built.
#include "frontend/tui.h"

uint16_t* text_draw_target;
void build_glyph_bit_table() {}
