/*
 * Turns a typed line into tokens, gives the numeric ones values, and hands them on to be matched.
 * Results travel through globals: read_asm_tokens clears and refills asm_tokens, and assemble_line
 * calls match_instruction only if that succeeded. The number readers return -1 for text that is
 * not a number, which leaves the token a word, and ASM_NUMBER_TOO_LARGE for a value that rejects
 * the line.
 */
#include "monitor/assembler.h"

#include <algorithm>

AsmTokens asm_tokens;
AsmOutput asm_output;

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_separator(char c) {
    return c == '(' || c == ')' || c == '+' || c == ',' || c == '-';
}
bool is_word_char(char c) { return c == '#' || c == '\'' || is_digit(c) || is_letter(c); }

// Accumulates digits of one base, saturating at ASM_NUMBER_TOO_LARGE.
int32_t add_digit(int32_t value, int32_t base, int digit) {
    // The cap keeps the product at or below 65536 * 16 + 15, so no digit count can overflow, and a
    // capped value stays capped.
    return std::min(value * base + digit, ASM_NUMBER_TOO_LARGE);
}

// Hexadecimal digits only, at least one.
int32_t parse_hex_digits_only(const std::string& text) {
    int32_t value = parse_hex_operand(text);
    return value >= 0 && std::all_of(text.begin(), text.end(), [](char c) { return hex_digit(c) >= 0; })
               ? value
               : -1;
}

int32_t convert_token(const std::string& t) {
    if (t.empty()) return -1;
    if (t[0] == '#') return parse_hex_operand(t.substr(1));
    // "10H" gives 16; "PUSH" also ends in H, but P is no hexadecimal digit, so it stays a word.
    if (t.back() == 'H') return parse_hex_operand(t.substr(0, t.size() - 1));
    return parse_decimal_operand(t);
}

}  // namespace

int32_t parse_hex_operand(const std::string& text) {
    int32_t value = -1;
    for (char c : text) {
        int d = hex_digit(c);
        if (d < 0) break;
        // The first digit must start from 0, not from the -1 that means no digits yet: "1F" goes
        // 1, then 31.
        value = add_digit(std::max(value, 0), 16, d);
    }
    return value;
}

int32_t parse_decimal_operand(const std::string& text) {
    if (text.starts_with("X")) return parse_hex_digits_only(text.substr(1));
    if (text.starts_with("0X")) return parse_hex_digits_only(text.substr(2));
    if (text.empty() || !std::all_of(text.begin(), text.end(), is_digit)) return -1;
    int32_t value = 0;
    for (char c : text) value = add_digit(value, 10, c - '0');
    return value;
}

uint16_t add_signed_byte(uint16_t base, uint8_t offset) { return uint16_t(base + int8_t(offset)); }

bool read_asm_tokens(const std::string& source) {
    std::string line = source.substr(0, 255);
    for (char& c : line)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    // Text is appended below and kinds are set only for numbers, so leftovers from the previous
    // line would corrupt this one.
    asm_tokens = AsmTokens{};
    // One position past the end reads as a blank.
    auto at = [&](size_t i) { return i < line.size() ? line[i] : ' '; };

    // A blank, or a separator (itself a token), ends the token being
    // filled; a run of blanks ends it once.
    size_t i = 0;
    int k = 0;
    while (i < line.size() && k < ASM_MAX_TOKENS) {
        char c = line[i];
        bool ends = false;
        if (c == ' ') {
            ends = at(i + 1) != ' ';
            i++;
        } else if (is_word_char(c)) {
            asm_tokens.text[k] += c;
            i++;
            // Looks ahead without consuming, so the separator becomes its own token: "LD A,(HL)"
            // gives LD, A, comma, (, HL and ).
            ends = is_separator(at(i));
        } else if (is_separator(c)) {
            asm_tokens.text[k] += c;
            i++;
            ends = true;
        } else {
            asm_tokens.count = 0;
            return false;
        }
        if (ends) k++;
    }
    // k counts ended tokens only: for "NOP" it is still 0 here, and the step below makes the count
    // 1.
    asm_tokens.count = uint8_t(k);
    // The last word or number, ended by nothing; one ending in "#" or a
    // blank is not counted.
    if (i == line.size() && k < ASM_MAX_TOKENS && !line.empty() && line.back() != '#' &&
        is_word_char(line.back()))
        asm_tokens.count++;

    for (int t = 0; t < asm_tokens.count; t++) {
        const std::string& text = asm_tokens.text[t];
        if (text == "#" || text == "H") continue;  // H is the register
        int32_t value = convert_token(text);
        if (value < 0) continue;
        // Saturated values arrive as 65536 and stop here, before the narrowing to 16 bits could
        // turn them into 0.
        if (value > 65535) return false;
        asm_tokens.kind[t] = value <= 255 ? ASM_BYTE : ASM_WORD;
        asm_tokens.value[t] = uint16_t(value);
    }
    return true;
}

bool assemble_line(const std::string& line, uint16_t address) {
    return read_asm_tokens(line) && match_instruction(address);
}
