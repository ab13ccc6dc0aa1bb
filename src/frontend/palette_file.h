// palette.cfg: named palettes of 15 colours; the selector line names the one
// that fills the sixteen Spectrum colours.
#pragma once
#include <cstdint>
#include <string>

// Reads palette.cfg from the current directory into entries 0-15 of
// palette_red, palette_green and palette_blue, or ends the program.
void read_palette_cfg();

struct PaletteRgb {
    uint8_t red, green, blue;
};
// The "r,g,b" after a colour tag at DAC depth 6 or 8, as 6-bit levels; false
// when the text is not three valid numbers.
bool parse_palette_rgb(const std::string& text, uint8_t depth, PaletteRgb& rgb);

// The decimal number of the text, or -1 when it is not one (empty included).
// Numbers beyond 16 bits give 32767.
int16_t parse_decimal(const std::string& text);
