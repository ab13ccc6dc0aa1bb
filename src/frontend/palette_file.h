// "palette.cfg": named palettes of 15 colours.
#pragma once

void read_palette_cfg();
