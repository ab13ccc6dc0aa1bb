// The 80 x 25 text user interface painted on the picture.
#pragma once
#include <cstdint>

extern uint16_t* text_draw_target;
void build_glyph_bit_table();
