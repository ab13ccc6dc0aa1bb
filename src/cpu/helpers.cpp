/*
 * Converts bytes and words to hexadecimal or binary text, and text back to numbers. The parsers
 * report failure by returning -1 and throw nothing of their own; parse_hex accepts trailing text,
 * while convert_decimal_text needs the whole text to be a number.
 */
#include "cpu/helpers.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {
const char HEX_DIGITS[] = "0123456789ABCDEF";

int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

std::string format_hex_byte(uint8_t value) {
    return std::string{HEX_DIGITS[value >> 4], HEX_DIGITS[value & 0x0F]};
}
std::string format_hex_word(uint16_t value) {
    return format_hex_byte(uint8_t(value >> 8)) + format_hex_byte(uint8_t(value));
}
std::string format_binary_byte(uint8_t value) {
    std::string s(8, '0');
    for (int bit = 0; bit < 8; bit++)
        if (value & (1 << bit)) s[size_t(bit)] = '1';
    return s;
}

// Stops at the first character that is not a digit: "1Fz" gives 0x1F, or 31.
int32_t parse_hex(const std::string& text) {
    // Unsigned accumulation, at most 8 digits: a ninth would overflow.
    uint32_t value = 0;
    size_t digits = 0;
    while (digits < text.size() && digits < 8) {
        int d = hex_digit_value(text[digits]);
        if (d < 0) break;
        value = (value << 4) | uint32_t(d);
        digits++;
    }
    if (digits == 0) return -1;
    return int32_t(value);
}

int32_t convert_decimal_text(const std::string& text) {
    if (text.empty()) return -1;
    for (char c : text)
        if (c < 0x2A || c > 0x3F) return -1;
    size_t i = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == text.size()) return -1;
    int64_t value = 0;
    for (; i < text.size(); i++) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
        // One past INT32_MAX must get through here, or "-2147483648" would fail; without a minus
        // sign the range check below rejects it. Stopping at once also keeps long texts from
        // overflowing the 64-bit value.
        if (value > int64_t(INT32_MAX) + 1) return -1;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return -1;
    return int32_t(value);
}
