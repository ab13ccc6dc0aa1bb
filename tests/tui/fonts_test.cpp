// The fonts made from the console font at build time and the two code
// pages, against glibc's iconv and against what the frames need.
#include <iconv.h>

#include <array>
#include <bit>
#include <cstring>
#include <string>

#include "frontend/tui.h"
#include "frontend/tui_codepages.h"
#include "support/test_support.h"

namespace {

// One character of `charset` as UTF-32 through iconv, 0 when it has none.
char32_t iconv_char(const char* charset, uint8_t b) {
    iconv_t cd = iconv_open("UTF-32LE", charset);
    if (cd == iconv_t(-1)) return 0xFFFFFFFF;
    char in[1] = {char(b)};
    char out[8] = {};
    char* ip = in;
    char* op = out;
    size_t il = 1, ol = sizeof out;
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (r == size_t(-1) || ol != 4) return 0;
    return char32_t(uint8_t(out[0]) | uint8_t(out[1]) << 8 | uint8_t(out[2]) << 16 | uint32_t(uint8_t(out[3])) << 24);
}

std::string iconv_string(const char* from, const char* to, const std::string& text) {
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) return "?iconv";
    std::string in = text, out(text.size() * 4 + 4, '\0');
    char* ip = in.data();
    char* op = out.data();
    size_t il = in.size(), ol = out.size();
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (r == size_t(-1)) return "?unconvertible";
    out.resize(out.size() - ol);
    return out;
}

TEST(CodePages, UpperHalvesAgreeWithIconv) {
    ASSERT_NE(iconv_char("CP866", 0x80), 0xFFFFFFFFu) << "iconv knows no CP866";
    for (int b = 0x20; b < 0x100; ++b) {
        if (b == 0x7F) continue;  // a control code for iconv, the house symbol here
        EXPECT_EQ(uint32_t(cp866_unicode[b]), uint32_t(iconv_char("CP866", uint8_t(b)))) << std::hex << b;
    }
    for (int b = 0x20; b < 0x100; ++b) {
        bool drawn = b < 0x7F || b == 0xA8 || b == 0xB8 || b >= 0xC0;
        if (drawn) EXPECT_EQ(uint32_t(cp1251_unicode(uint8_t(b))), uint32_t(iconv_char("CP1251", uint8_t(b)))) << std::hex << b;
        else EXPECT_EQ(uint32_t(cp1251_unicode(uint8_t(b))), 0u) << std::hex << b;
    }
    // The PC symbols below 0x20 that the interface uses.
    EXPECT_EQ(uint32_t(cp866_unicode[0x16]), 0x25ACu);  // the file browser's typing bar
    EXPECT_EQ(uint32_t(cp866_unicode[0x10]), 0x25BAu);  // the monitor's SP marker
}

TEST(CodePages, HostNamesInCodePage1251) {
    const std::string russian = "Игра Ёлка ёж.tap";
    EXPECT_EQ(host_name_to_cp1251(russian), iconv_string("UTF-8", "CP1251", russian));
    EXPECT_EQ(host_name_to_cp1251("\xD0\x90\xD1\x8F"), "\xC0\xFF");  // А я
    const std::pair<std::string, std::string> others[] = {
        {"plain.z80", "plain.z80"},
        {"na\xC3\xAFve", "na?ve"},           // ï
        {"\xE6\x97\xA5\xE6\x9C\xAC", "??"},  // two CJK characters
        {"\xE2\x82\xAC", "?"},               // the euro sign is in code page 1251, but not drawn
        {"\xD0\x87", "?"},                   // Ї likewise
        {"\xF0\x9F\x98\x80!", "?!"},         // a four-byte sequence
        {"a\xD0", "a?"},                     // cut short
        {"\x80x", "?x"},                     // a lone continuation byte
        {"\xC0\x80", "?"},                   // an overlong NUL
    };
    for (const auto& [in, out] : others) EXPECT_EQ(host_name_to_cp1251(in), out) << in;
}

const uint8_t* glyph(const uint8_t* font, uint8_t ch) { return font + ch * 16; }

int ink_pixels(const uint8_t* g) {
    int n = 0;
    for (int i = 0; i < 16; ++i) n += std::popcount(unsigned(g[i]));
    return n;
}

// Rows with ink in pixel column x, and columns with ink in pixel row y.
uint16_t rows_at_column(const uint8_t* g, int x) {
    uint16_t m = 0;
    for (int i = 0; i < 16; ++i)
        if (g[i] & (0x80 >> x)) m |= uint16_t(1u << i);
    return m;
}
uint8_t columns_at_row(const uint8_t* g, int y) { return g[y]; }

// Arms of the line-drawing characters 0xB3-0xDA as left, right, up, down:
// 0 none, 1 single, 2 double (from their Unicode names).
constexpr const char* line_arms[40] = {
    "0011", "1011", "2011", "1022", "1002", "2001", "2022", "0022",  // B3
    "2002", "2020", "1020", "2010", "1001", "0110", "1110", "1101",  // BB
    "0111", "1100", "1111", "0211", "0122", "0220", "0202", "2220",  // C3
    "2202", "0222", "2200", "2222", "2210", "1120", "2201", "1102",  // CB
    "0120", "0210", "0201", "0102", "1122", "2211", "1010", "0101",  // D3
};

// Every frame character meets its neighbours: an arm reaches the cell's
// edge exactly where the plain lines (0xC4, 0xCD across, 0xB3, 0xBA down)
// do, and a side without an arm stays empty at the edge.
TEST(Fonts, LineDrawingCharactersJoin) {
    const uint8_t* across[3] = {nullptr, glyph(main_font, 0xC4), glyph(main_font, 0xCD)};
    const uint8_t* down[3] = {nullptr, glyph(main_font, 0xB3), glyph(main_font, 0xBA)};
    ASSERT_NE(rows_at_column(across[1], 0), 0) << "no horizontal line in 0xC4";
    ASSERT_NE(columns_at_row(down[1], 0), 0) << "no vertical line in 0xB3";
    for (int i = 0; i < 40; ++i) {
        uint8_t ch = uint8_t(0xB3 + i);
        const uint8_t* g = glyph(main_font, ch);
        const char* a = line_arms[i];
        auto w = [&](int k) { return a[k] - '0'; };
        EXPECT_EQ(rows_at_column(g, 0), w(0) ? rows_at_column(across[w(0)], 0) : 0) << std::hex << int(ch) << " left";
        EXPECT_EQ(rows_at_column(g, 7), w(1) ? rows_at_column(across[w(1)], 7) : 0) << std::hex << int(ch) << " right";
        EXPECT_EQ(columns_at_row(g, 0), w(2) ? columns_at_row(down[w(2)], 0) : 0) << std::hex << int(ch) << " up";
        EXPECT_EQ(columns_at_row(g, 15), w(3) ? columns_at_row(down[w(3)], 15) : 0) << std::hex << int(ch) << " down";
    }
}

TEST(Fonts, ShadesBlocksAndTheTypingBar) {
    int light = ink_pixels(glyph(main_font, 0xB0)), medium = ink_pixels(glyph(main_font, 0xB1)),
        dark = ink_pixels(glyph(main_font, 0xB2));
    EXPECT_LT(light, medium);
    EXPECT_LT(medium, dark);
    EXPECT_NEAR(medium, 64, 8) << "the desktop shade covers about half of the cell";
    EXPECT_EQ(ink_pixels(glyph(main_font, 0xDB)), 128);
    EXPECT_EQ(ink_pixels(glyph(main_font, 0x20)), 0);
    EXPECT_EQ(ink_pixels(glyph(main_font, 0x00)), 0);

    // 0x16: one band of at least three equal, wide rows and nothing else.
    const uint8_t* bar = glyph(main_font, 0x16);
    int first = -1, last = -1;
    for (int i = 0; i < 16; ++i)
        if (bar[i]) {
            if (first < 0) first = i;
            last = i;
        }
    ASSERT_GE(first, 0);
    EXPECT_GE(last - first + 1, 3);
    for (int i = first; i <= last; ++i) {
        EXPECT_EQ(bar[i], bar[first]) << i;
        EXPECT_GE(std::popcount(unsigned(bar[i])), 6) << i;
    }
}

TEST(Fonts, PrintableCharactersAreDrawnAndDistinct) {
    for (int c = 0x21; c < 0x7F; ++c) EXPECT_GT(ink_pixels(glyph(main_font, uint8_t(c))), 0) << c;
    for (int c = 0x80; c < 0xFF; ++c) EXPECT_GT(ink_pixels(glyph(main_font, uint8_t(c))), 0) << c;  // 0xFF: no-break space
    for (int c = 0x21; c < 0x7F; ++c)
        for (int d = c + 1; d < 0x7F; ++d)
            EXPECT_NE(std::memcmp(glyph(main_font, uint8_t(c)), glyph(main_font, uint8_t(d)), 16), 0) << c << " " << d;
}

// The Cyrillic painter's letters are the same letters as in the main font's
// code page 866 places.
TEST(Fonts, CyrillicLettersOfBothFonts) {
    for (int b = 0; b < 256; ++b) {
        char32_t u = cp1251_unicode(uint8_t(b));
        bool letter = b == 0xA8 || b == 0xB8 || b >= 0xC0;
        if (!letter) continue;
        int place = -1;
        for (int k = 0; k < 256; ++k)
            if (cp866_unicode[k] == u) place = k;
        ASSERT_GE(place, 0) << b;
        EXPECT_EQ(std::memcmp(glyph(cyrillic_font, uint8_t(b)), glyph(main_font, uint8_t(place)), 16), 0) << b;
        EXPECT_GT(ink_pixels(glyph(cyrillic_font, uint8_t(b))), 0) << b;
    }
    EXPECT_NE(std::memcmp(glyph(cyrillic_font, 0xC0), glyph(cyrillic_font, 0xC1), 16), 0);  // А, Б
}

}  // namespace
