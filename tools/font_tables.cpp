// Writes the two 8x16 fonts of the text user interface as C++ tables, taken
// from a PC console font (PSF1 with a Unicode table): each code page 866
// position, and each code page 1251 position the interface draws, gets the
// glyph of its Unicode character.
//
//   font_tables FONT.psf OUT.cpp
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "frontend/tui_codepages.h"

namespace {

constexpr int GLYPH_BYTES = 16;

struct ConsoleFont {
    std::vector<uint8_t> glyphs;         // GLYPH_BYTES per glyph
    std::map<char32_t, size_t> by_char;  // the first glyph that lists a character
};

bool fail(const std::string& message) {
    std::fprintf(stderr, "font_tables: %s\n", message.c_str());
    return false;
}

bool read_psf1(const std::string& path, ConsoleFont& font) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (d.size() < 4 || d[0] != 0x36 || d[1] != 0x04) return fail(path + " is not a PSF1 font");
    uint8_t mode = d[2];
    if (d[3] != GLYPH_BYTES) return fail(path + " does not have 8x16 glyphs");
    if (!(mode & 0x06)) return fail(path + " has no Unicode table");
    size_t count = (mode & 0x01) ? 512 : 256;
    size_t table = 4 + count * GLYPH_BYTES;
    if (d.size() < table) return fail(path + " is cut short");
    font.glyphs.assign(d.begin() + 4, d.begin() + long(table));

    // Per glyph: 16-bit characters, sequences after 0xFFFE, 0xFFFF ends it.
    size_t glyph = 0;
    bool in_sequence = false;
    for (size_t p = table; p + 1 < d.size() && glyph < count; p += 2) {
        char32_t u = char32_t(d[p] | (d[p + 1] << 8));
        if (u == 0xFFFF) {
            ++glyph;
            in_sequence = false;
        } else if (u == 0xFFFE) {
            in_sequence = true;
        } else if (!in_sequence) {
            font.by_char.emplace(u, glyph);
        }
    }
    return true;
}

// Console fonts often list the PC pointers 0x10 and 0x11 under the
// triangles that Unicode treats as their equals.
char32_t alternate_of(char32_t u) {
    switch (u) {
    case 0x25BA: return 0x25B6;
    case 0x25C4: return 0x25C0;
    default: return 0;
    }
}

// One 4,096-byte table; `wanted(b)` is the character of position b (0 = blank),
// `required(b)` whether a missing glyph is an error.
template <class Wanted, class Required>
bool build_table(const ConsoleFont& font, const char* name, Wanted wanted, Required required,
                 std::vector<uint8_t>& out) {
    out.assign(256 * GLYPH_BYTES, 0);
    std::string missing;
    for (int b = 0; b < 256; ++b) {
        char32_t u = wanted(uint8_t(b));
        if (u == 0) continue;
        auto it = font.by_char.find(u);
        if (it == font.by_char.end()) it = font.by_char.find(alternate_of(u));
        if (it == font.by_char.end()) {
            if (required(uint8_t(b))) {
                missing += ' ';
                missing += std::to_string(b);
            }
            continue;
        }
        for (int i = 0; i < GLYPH_BYTES; ++i) out[size_t(b) * GLYPH_BYTES + i] = font.glyphs[it->second * GLYPH_BYTES + i];
    }
    if (!missing.empty()) return fail(std::string("the font lacks glyphs of ") + name + " positions" + missing);
    return true;
}

void write_table(std::FILE* f, const char* name, const std::vector<uint8_t>& t) {
    std::fprintf(f, "const uint8_t %s[4096] = {\n", name);
    for (size_t i = 0; i < t.size(); i += GLYPH_BYTES) {
        std::fprintf(f, "   ");
        for (size_t j = 0; j < GLYPH_BYTES; ++j) std::fprintf(f, " 0x%02X,", t[i + j]);
        std::fprintf(f, "  // %02zX\n", i / GLYPH_BYTES);
    }
    std::fprintf(f, "};\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: font_tables FONT.psf OUT.cpp\n");
        return 2;
    }
    ConsoleFont font;
    if (!read_psf1(argv[1], font)) return 1;
    std::vector<uint8_t> main_font, cyrillic_font;
    auto all_drawn = [](uint8_t b) { return b != 0; };
    auto letters = [](uint8_t b) { return b == 0xA8 || b == 0xB8 || b >= 0xC0; };
    if (!build_table(font, "code page 866", [](uint8_t b) { return cp866_unicode[b]; }, all_drawn, main_font) ||
        !build_table(font, "code page 1251", cp1251_unicode, letters, cyrillic_font))
        return 1;

    std::FILE* f = std::fopen(argv[2], "w");
    if (!f) return fail(std::string("cannot write ") + argv[2]), 1;
    std::fprintf(f, "// Made by tools/font_tables.cpp at build time; not kept in the sources.\n");
    std::fprintf(f, "#include \"frontend/tui.h\"\n\n");
    write_table(f, "main_font", main_font);
    write_table(f, "cyrillic_font", cyrillic_font);
    return std::fclose(f) == 0 ? 0 : 1;
}
