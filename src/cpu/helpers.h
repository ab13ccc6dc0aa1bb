// Byte, word and number-text helpers. Texts are std::string (this system's
// length-prefixed strings of at most 255 characters).
#pragma once
#include <cstdint>
#include <string>

inline uint16_t make_word(uint8_t low, uint8_t high) { return uint16_t(high * 256 + low); }
inline uint8_t get_high_byte(uint16_t word) { return uint8_t(word >> 8); }
inline uint8_t get_low_byte(uint16_t word) { return uint8_t(word & 0xFF); }
inline uint16_t inc_word(uint16_t word) { return uint16_t(word + 1); }
inline uint16_t dec_word(uint16_t word) { return uint16_t(word - 1); }
inline uint16_t inc_word_by_two(uint16_t word) { return uint16_t(word + 2); }
inline uint16_t dec_word_by_two(uint16_t word) { return uint16_t(word - 2); }
inline uint16_t inc_word_by_three(uint16_t word) { return uint16_t(word + 3); }
// The byte read as signed (-128..127).
inline uint16_t add_displacement(uint16_t word, uint8_t displacement) {
    return uint16_t(word + int8_t(displacement));
}

std::string format_hex_byte(uint8_t value);   // "0F"
std::string format_hex_word(uint16_t value);  // "C000"
std::string format_binary_byte(uint8_t value);  // bit 0 first
// Value of the leading run of hexadecimal digits (at most 8 are taken);
// -1 when the text does not start with one.
int32_t parse_hex(const std::string& text);
// Signed decimal value of the whole text; -1 when empty, when a character
// lies outside '*'..'?', or when it does not convert.
int32_t convert_decimal_text(const std::string& text);
