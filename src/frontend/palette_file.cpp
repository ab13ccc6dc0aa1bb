/*
 * Fills the sixteen colour entries from a text file in one forward pass: the selector line, the
 * block of that name, its DAC depth, then the colour tags. PaletteReader carries the current line
 * and the end flag between steps, and read_palette_cfg turns each missing or malformed part into a
 * fatal error. Colour values go through parse_palette_rgb, which leaves 6-bit levels for
 * store_colour.
 */
#include "frontend/palette_file.h"

#include "frontend/fatal_error.h"
#include "frontend/files.h"
#include "machine/video.h"

namespace {

struct PaletteColour {
    const char* name;
    uint8_t entry, second_entry;  // second_entry 0xFF: none
};

// In the order the tags are tested and the missing ones reported. There is
// no bright black: entry 8 repeats BLACK.
const PaletteColour palette_colours[15] = {
    {"BLACK", 0, 8},         {"BLUE", 1, 0xFF},         {"RED", 2, 0xFF},
    {"MAGENTA", 3, 0xFF},    {"GREEN", 4, 0xFF},        {"CYAN", 5, 0xFF},
    {"YELLOW", 6, 0xFF},     {"WHITE", 7, 0xFF},        {"BRIGHTBLUE", 9, 0xFF},
    {"BRIGHTRED", 10, 0xFF}, {"BRIGHTMAGENTA", 11, 0xFF}, {"BRIGHTGREEN", 12, 0xFF},
    {"BRIGHTCYAN", 13, 0xFF}, {"BRIGHTYELLOW", 14, 0xFF}, {"BRIGHTWHITE", 15, 0xFF},
};

const std::string PREFIX = "Palette.cfg : ";

bool starts_with(const std::string& line, const std::string& head) { return line.compare(0, head.size(), head) == 0; }

// The palette file being read: the line just read, and whether the file has
// ended after it.
struct PaletteReader {
    DataFile file;
    std::string line;
    bool at_end = false;
    ~PaletteReader() { close_file(file); }
};

// Looks one character ahead, so at_end is already true when the last line is returned. That line
// is still valid and must be handled before at_end is tested. A failed read gives an empty line.
void read_palette_line(PaletteReader& r) {
    if (!read_text_line(r.file, r.line)) r.line.clear();
    if (r.line.size() > 255) r.line.resize(255);
    int c = std::fgetc(r.file.handle);
    if (c == EOF)
        r.at_end = true;
    else
        std::ungetc(c, r.file.handle);
}

void store_colour(const PaletteColour& colour, const PaletteRgb& rgb) {
    // BLACK writes entries 0 and 8; the other colours skip 0xFF and write one.
    for (uint8_t entry : {colour.entry, colour.second_entry}) {
        if (entry == 0xFF) continue;
        palette_red[entry] = rgb.red;
        palette_green[entry] = rgb.green;
        palette_blue[entry] = rgb.blue;
    }
}

// A quarter of an 8-bit level (0-255), ties to the even level, at most 63.
uint8_t scale_8bit_level(int value) {
    int level = value / 4, rest = value % 4;
    if (rest > 2 || (rest == 2 && (level & 1))) ++level;
    return uint8_t(level > 63 ? 63 : level);
}

}  // namespace

// Spaces are not accepted. A result of -1 is also what the text "-1" gives, so callers must treat
// negative values as invalid.
int16_t parse_decimal(const std::string& text) {
    size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
    if (pos >= text.size()) return -1;
    int32_t value = 0;
    for (; pos < text.size(); ++pos) {
        char c = text[pos];
        // Digits are still checked after the value has saturated, so "99999x" is rejected rather
        // than read as 32767.
        if (c < '0' || c > '9') return -1;
        // Saturates rather than wrapping, so an over-long number is never
        // taken for a small one.
        if (value <= 32767) value = value * 10 + (c - '0');
    }
    if (value > 32767) value = 32767;
    return int16_t(negative ? -value : value);
}

bool parse_palette_rgb(const std::string& text, uint8_t depth, PaletteRgb& rgb) {
    // The shortest valid text is "0,0,0", five characters.
    if (text.size() < 5) return false;
    std::string numbers[3];
    int index = 0;
    bool valid = true;
    for (char c : text) {
        if (c == ',') {
            if (++index == 3) {
                valid = false;
                break;
            }
        } else if (c >= '0' && c <= '9') {
            // Spaces are dropped wherever they stand, so "1 2,3,4" reads as 12, 3, 4.
            numbers[index].push_back(c);
        } else if (c != ' ') {
            valid = false;
        }
    }
    uint8_t levels[3];
    for (int i = 0; i < 3; ++i) {
        int value = parse_decimal(numbers[i]);
        // A missing number is an empty string, which parse_decimal turns into -1 and this test
        // rejects.
        if (value < 0 || value > 255 || (depth == 6 && value > 63)) {
            valid = false;
            continue;
        }
        levels[i] = depth == 8 ? scale_8bit_level(value) : uint8_t(value);
    }
    // levels may be partly unset at this point, so rgb is written only when all three numbers
    // passed.
    if (!valid) return false;
    rgb = {levels[0], levels[1], levels[2]};
    return true;
}

void read_palette_cfg() {
    PaletteReader r;
    r.file.path = "palette.cfg";
    open_text_or_fail(r.file, "palette.cfg");
    bool seen[15] = {};

    // The selector must not be the last line.
    do read_palette_line(r);
    while (!starts_with(r.line, "PALETTE=\"") && !r.at_end);
    if (r.at_end)
        fatal_error(PREFIX + (starts_with(r.line, "PALETTE=") ? "PALETTE tag found but EOF" : "PALETTE tag not found"));
    // Nine characters are just PALETTE=" with nothing after the quote.
    if (r.line.size() == 9) fatal_error(PREFIX + "PALETTE tag but no name assigned");
    std::string name = r.line.substr(9, r.line.find('"', 9) - 9);
    // The closing quote is part of the match, so a name does not match a longer one that begins
    // with it. The search continues after the selector, so the block has to follow it.
    std::string block_start = "PALNAME=\"" + name + "\"";

    do {
        read_palette_line(r);
        if (r.at_end)
            fatal_error(PREFIX + "Palette \"" + name + "\"" +
                        (starts_with(r.line, block_start) ? " found but EOF" : " not found"));
    } while (!starts_with(r.line, block_start));

    read_palette_line(r);
    // The depth must stand on the line directly after PALNAME; 0 means neither value was found.
    uint8_t depth = starts_with(r.line, "DACBITS=6") ? 6 : starts_with(r.line, "DACBITS=8") ? 8 : 0;
    if (r.at_end && depth) fatal_error(PREFIX + "DACBITS found but EOF");
    if (!depth) fatal_error(PREFIX + "DACBITS not found or incorrect value");

    // The block runs to [PALEND] or the end of the file; a later tag wins.
    do {
        read_palette_line(r);
        // In a do-while, continue goes to the condition, so [PALEND] still ends the loop.
        if (!r.line.empty() && r.line[0] == '[') continue;
        for (int i = 0; i < 15; ++i) {
            std::string tag = std::string(palette_colours[i].name) + "=";
            // Tags match from the start of the line, so "BRIGHTBLUE=" is not taken for "BLUE=".
            if (!starts_with(r.line, tag)) continue;
            PaletteRgb rgb;
            if (!parse_palette_rgb(r.line.substr(tag.size()), depth, rgb))
                fatal_error(PREFIX + "Incorrect values for " + palette_colours[i].name);
            store_colour(palette_colours[i], rgb);
            seen[i] = true;
        }
    } while (!starts_with(r.line, "[PALEND]") && !r.at_end);

    for (int i = 0; i < 15; ++i)
        if (!seen[i]) fatal_error(PREFIX + palette_colours[i].name + "= color tag not found");
}
