// Byte, word and number-text helpers.
#include <gtest/gtest.h>

#include "cpu/helpers.h"

namespace {

// Parsing stops at the first character that is not a hex digit and takes no more than eight
// digits. Without a leading digit the result is -1.
TEST(Helpers, ParseHex) {
    struct {
        const char* text;
        int32_t value;
    } cases[] = {{"1F", 31},         {"ff", 255},       {"12G4", 0x12},           {"G1", -1},
                 {"", -1},           {"7FFFFFFF", 0x7FFFFFFF}, {"123456789", 0x12345678}, {"0", 0}};
    for (const auto& c : cases) EXPECT_EQ(parse_hex(c.text), c.value) << c.text;
}

// Unlike the hex parser, trailing characters reject the whole text. The -1 for bad or overflowing
// text is an ordinary number too, so callers cannot tell it from a converted minus one.
TEST(Helpers, ConvertDecimalText) {
    struct {
        const char* text;
        int32_t value;
    } cases[] = {{"123", 123}, {"-7", -7}, {"+5", 5}, {"12a", -1}, {"1 2", -1}, {"", -1},
                 {"1*2", -1},  {"1.5", -1}, {"-", -1}, {"99999999999", -1}, {"2147483647", 2147483647}};
    for (const auto& c : cases) EXPECT_EQ(convert_decimal_text(c.text), c.value) << c.text;
}

TEST(Helpers, FormatsAndWords) {
    EXPECT_EQ(format_hex_word(0x0A3F), "0A3F");
    EXPECT_EQ(format_hex_byte(0), "00");
    EXPECT_EQ(format_hex_byte(0xC4), "C4");
    // The text runs from bit 0 to bit 7, so 0x82 has its ones at positions 1 and 7.
    EXPECT_EQ(format_binary_byte(0x01), "10000000");
    EXPECT_EQ(format_binary_byte(0x82), "01000001");
    // The displacement is a signed byte, 0xFE being -2, and the sum wraps at 16 bits.
    EXPECT_EQ(add_displacement(0x0000, 0xFE), 0xFFFE);
    EXPECT_EQ(add_displacement(0xFFFF, 0x01), 0x0000);
    // The low byte comes first.
    EXPECT_EQ(make_word(0x34, 0x12), 0x1234);
    EXPECT_EQ(get_high_byte(0x1234), 0x12);
    EXPECT_EQ(get_low_byte(0x1234), 0x34);
    EXPECT_EQ(inc_word(0xFFFF), 0);
    EXPECT_EQ(dec_word(0), 0xFFFF);
    EXPECT_EQ(inc_word_by_two(0xFFFF), 1);
    EXPECT_EQ(dec_word_by_two(1), 0xFFFF);
    EXPECT_EQ(inc_word_by_three(0xFFFE), 1);
}

}  // namespace
