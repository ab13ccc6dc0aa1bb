// palette.cfg: the selector, the named block, the depth and the colour tags.
#include "frontend/palette_file.h"

#include "frontend/fatal_error.h"
#include "machine/video.h"

#include "support/test_support.h"

#include <array>

namespace {

// Writes small palette.cfg texts into a temporary directory, runs the reader on them, and checks
// either the global colour tables or the text of the error it throws. The fixture turns a thrown
// error into a string, so success and failure are both compared as text. The number parsing is
// also tested directly, without a file or the fixture. The colour names here and the table entries
// below run in parallel: one index picks a tag, its entry and its expected levels.
const char* const tags[15] = {"BLACK",      "BLUE",      "RED",           "MAGENTA",     "GREEN",
                              "CYAN",       "YELLOW",    "WHITE",         "BRIGHTBLUE",  "BRIGHTRED",
                              "BRIGHTMAGENTA", "BRIGHTGREEN", "BRIGHTCYAN", "BRIGHTYELLOW", "BRIGHTWHITE"};
// Tag index to palette entry. The two agree up to WHITE at 7, then part by one because no tag
// names entry 8: BRIGHTBLUE is index 8 but entry 9.
const int entries[15] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15};

// The 15 colour lines of a depth-6 block: colour i is (i, i + 20, i + 40) plus `offset`.
std::string colour_lines(int offset, const std::string& skip = "") {
    std::string s;
    for (int i = 0; i < 15; ++i) {
        if (skip == tags[i]) continue;
        s += std::string(tags[i]) + "=" + std::to_string(i + offset) + "," + std::to_string(i + 20 + offset) + "," +
             std::to_string(i + 40 + offset) + "\n";
    }
    return s;
}

class PaletteFile : public ::testing::Test {
protected:
    void SetUp() override {
        // 0xEE is 238, above the highest six-bit level of 63, so an entry still holding it was not
        // written by the reader.
        for (int i = 0; i < 256; ++i) palette_red[i] = palette_green[i] = palette_blue[i] = 0xEE;
    }
    std::string read(const std::string& text) {
        write_file_text(dir.file("palette.cfg"), text);
        return read_quietly();
    }
    // Also called without `read` when a test needs the file absent or under another name. An empty
    // result means the reader returned; an exception of another type is not caught here and fails
    // the test.
    std::string read_quietly() {
        try {
            read_palette_cfg();
        } catch (const FatalError& e) {
            return e.what();
        }
        return "";
    }
    // Must stay declared before `cwd`: members are built in order, and `cwd` takes its path from
    // here.
    TempDir dir;
    ScopedCwd cwd{dir.path()};
};

TEST_F(PaletteFile, ReadsTheSelectedBlockOnly) {
    std::string text = "; palettes\n"
                       "BLACK=1,1,1\n"                      // before the selector: ignored
                       "PALETTE=\"warm\"\n"
                       "PALNAME=\"cold\"\nDACBITS=6\n" + colour_lines(3) + "[PALEND]\n"
                       "PALNAME=\"warm\"\n"
                       "DACBITS=6\n"
                       "[a section line is skipped]\n"
                       "something else\n" + colour_lines(0) + "[PALEND]\n"
                       "PALNAME=\"warm\"\nDACBITS=6\n" + colour_lines(5) + "[PALEND]\n";
    ASSERT_EQ(read(text), "");
    // The offsets tell the blocks apart: for BRIGHTBLUE, index 8, red is 8 from the first "warm"
    // block, but would be 11 from "cold" and 13 from the second "warm".
    for (int i = 0; i < 15; ++i) {
        SCOPED_TRACE(tags[i]);
        EXPECT_EQ(palette_red[entries[i]], i);
        EXPECT_EQ(palette_green[entries[i]], i + 20);
        EXPECT_EQ(palette_blue[entries[i]], i + 40);
    }
    // There is no bright black: entry 8 repeats BLACK.
    EXPECT_EQ(palette_green[8], 20);
    // Entries from 16 up have no tag and keep the marker.
    EXPECT_EQ(palette_red[16], 0xEE);
}

TEST_F(PaletteFile, EightBitLevelsAreRoundedToSixBits) {
    ASSERT_EQ(read("PALETTE=\"p\"\nPALNAME=\"p\"\nDACBITS=8\n" + colour_lines(0, "WHITE") +
                   "WHITE=255,254,2\nBRIGHTWHITE=6,10,253\n"),
              "");
    // 255 / 4 is 63.75 and 254 / 4 is 63.5; both would round to 64, so the result is capped at 63.
    // The blue level, 2 / 4 = 0.5, goes to the even 0.
    EXPECT_EQ(palette_red[7], 63);
    EXPECT_EQ(palette_green[7], 63);
    EXPECT_EQ(palette_blue[7], 0);
    EXPECT_EQ(palette_red[15], 2);   // 1.5 rounds to 2
    EXPECT_EQ(palette_green[15], 2); // 2.5 rounds to 2
    EXPECT_EQ(palette_blue[15], 63); // 63.25
}

TEST(PaletteRgb, Values) {
    struct Case {
        const char* text;
        int depth;
        bool valid;
        std::array<int, 3> rgb;
    } cases[] = {
        {"0,0,0", 6, true, {0, 0, 0}},
        {"0, 0, 42", 6, true, {0, 0, 42}},
        {" 63 ,1,2", 6, true, {63, 1, 2}},
        {"0,0", 6, false, {}},      // too short
        {"10,20", 6, false, {}},    // no third number
        {"1,2,3,4", 6, false, {}},  // a third comma
        {"64,0,0", 6, false, {}},
        {"255,254,2", 8, true, {63, 63, 0}},
        {"6,10,14", 8, true, {2, 2, 4}},  // ties go to the even level
        {"256,0,0", 8, false, {}},
        {"-1,0,0", 8, false, {}},
        {"1\t,2,3", 6, false, {}},
        {"11,,33", 6, false, {}},  // an empty number
        {"1a,2,3", 6, false, {}},
        {"65546,0,0", 8, false, {}},  // too big for 16 bits: not taken as 10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PaletteRgb rgb{};
        ASSERT_EQ(parse_palette_rgb(c.text, uint8_t(c.depth), rgb), c.valid);
        if (c.valid) {
            // The parentheses around the array keep the macro from splitting its braces at the
            // commas.
            EXPECT_EQ((std::array<int, 3>{rgb.red, rgb.green, rgb.blue}), c.rgb);
        }
    }
}

TEST(PaletteRgb, ParseDecimal) {
    EXPECT_EQ(parse_decimal(""), -1);
    EXPECT_EQ(parse_decimal("12"), 12);
    EXPECT_EQ(parse_decimal("1 2"), -1);
    // Large numbers stop at 32767 instead of wrapping, so 65546 stays above 255 and is refused;
    // cut to 16 bits it would be 10.
    EXPECT_EQ(parse_decimal("99999"), 32767);
}

TEST_F(PaletteFile, Messages) {
    const std::string block = "PALNAME=\"p\"\nDACBITS=6\n";
    // The cases also pin the order of the checks. After PALETTE the end of file is reported before
    // the missing quotes, but after DACBITS a bad value comes first: 5 on the last line is
    // incorrect, 8 there is an EOF. DACBITS has to follow PALNAME directly, and a malformed colour
    // line fails even when the same tag was already read correctly.
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {"nothing\n", "Palette.cfg : PALETTE tag not found"},
        {"", "Palette.cfg : PALETTE tag not found"},
        {"x\nPALETTE=\"p\"\n", "Palette.cfg : PALETTE tag found but EOF"},
        {"x\nPALETTE=p", "Palette.cfg : PALETTE tag found but EOF"},
        {"PALETTE=\"\n" + block + colour_lines(0), "Palette.cfg : PALETTE tag but no name assigned"},
        {"PALETTE=\"p\"\nPALNAME=\"q\"\nmore\n", "Palette.cfg : Palette \"p\" not found"},
        {"PALETTE=\"p\"\nmore\nPALNAME=\"p\"\n", "Palette.cfg : Palette \"p\" found but EOF"},
        {"PALETTE=\"p\"\nPALNAME=\"p\"\nDACBITS=7\n" + colour_lines(0), "Palette.cfg : DACBITS not found or incorrect value"},
        {"PALETTE=\"p\"\nPALNAME=\"p\"\ndacbits=6\n" + colour_lines(0), "Palette.cfg : DACBITS not found or incorrect value"},
        {"PALETTE=\"p\"\nPALNAME=\"p\"\n" + colour_lines(0), "Palette.cfg : DACBITS not found or incorrect value"},
        {"PALETTE=\"p\"\nPALNAME=\"p\"\nDACBITS=8", "Palette.cfg : DACBITS found but EOF"},
        {"PALETTE=\"p\"\nPALNAME=\"p\"\nDACBITS=5", "Palette.cfg : DACBITS not found or incorrect value"},
        {"PALETTE=\"p\"\n" + block + colour_lines(0) + "BRIGHTMAGENTA=1,2\n",
         "Palette.cfg : Incorrect values for BRIGHTMAGENTA"},
        {"PALETTE=\"p\"\n" + block + colour_lines(0, "YELLOW") + "[PALEND]\n", "Palette.cfg : YELLOW= color tag not found"},
        // The first missing colour in table order is the one reported.
        {"PALETTE=\"p\"\n" + block + "BRIGHTWHITE=1,2,3\nBLACK=0,0,0\n[PALEND]\n",
         "Palette.cfg : BLUE= color tag not found"},
        // A tag after the block end is not read.
        {"PALETTE=\"p\"\n" + block + colour_lines(0, "RED") + "[PALEND]\nRED=1,1,1\n",
         "Palette.cfg : RED= color tag not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read(c.text), c.message);
    }
}

// Nothing is written first, so the directory holds no palette.cfg; the message begins with a
// space.
TEST_F(PaletteFile, MissingFile) { EXPECT_EQ(read_quietly(), " Can't load palette.cfg"); }

TEST_F(PaletteFile, LenientForms) {
    // Depth by the first nine characters, no block end, a tag given twice
    // (the later wins), the file name in any case.
    write_file_text(dir.file("PALETTE.CFG"),
                    "PALETTE=\"p\" trailing\nPALNAME=\"p\"\nDACBITS=64\n" + colour_lines(0) + "BLUE=9,9,9");
    ASSERT_EQ(read_quietly(), "");
    // The second BLUE line is also the last of the file and has no newline, yet it counts.
    EXPECT_EQ(palette_red[1], 9);
    // 54 unscaled shows that "DACBITS=64" was taken as depth 6; at depth 8 it would be 13.5,
    // rounded to 14.
    EXPECT_EQ(palette_blue[15], 14 + 40);
}

}  // namespace
