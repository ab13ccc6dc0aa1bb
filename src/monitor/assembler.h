// The monitor's one-line Z80 assembler. A line is split into at most eleven
// tokens, the tokens that are numbers get values, and the matcher looks the
// tokens up among the accepted instruction forms. Both monitors share it; it
// never touches memory or the CPU.
#pragma once
#include <cstdint>
#include <string>

enum : uint8_t {
    ASM_TEXT = 0,  // a word: any token that is not a number
    ASM_BYTE = 1,  // a number 0..255
    ASM_WORD = 2,  // a number 256..65535
};
constexpr int ASM_MAX_TOKENS = 11;

// Tokens past `count` are empty words of value 0; a word's value is always 0;
// a number keeps the text it was written with (upper-cased).
struct AsmTokens {
    std::string text[ASM_MAX_TOKENS];
    uint8_t count;
    uint8_t kind[ASM_MAX_TOKENS];
    uint16_t value[ASM_MAX_TOKENS];
};
extern AsmTokens asm_tokens;

// The accepted instruction's bytes in memory order.
struct AsmOutput {
    uint8_t count;  // 1..5
    uint8_t bytes[5];
};
extern AsmOutput asm_output;

// The third outcome of the two number readers: a value above 65535, however
// many digits it has.
constexpr int32_t ASM_NUMBER_TOO_LARGE = 65536;
// Value of the leading run of hexadecimal digits; -1 when there is none.
int32_t parse_hex_operand(const std::string& text);
// The whole text as decimal digits, or "X" / "0X" and hexadecimal digits;
// -1 for anything else.
int32_t parse_decimal_operand(const std::string& text);
// base + offset read as -128..127, modulo 65,536.
uint16_t add_signed_byte(uint16_t base, uint8_t offset);

// Splits the line into asm_tokens and gives the numbers their values; false
// when a character or a number rejects the line.
bool read_asm_tokens(const std::string& line);
// The whole line for an instruction stored at `address` (it matters for
// relative jumps); true with the bytes in asm_output.
bool assemble_line(const std::string& line, uint16_t address);
// The tokens in asm_tokens against the accepted forms.
bool match_instruction(uint16_t address);
// How many forms accept asm_tokens: 0 or 1, since no two forms accept the
// same tokens.
int count_matching_forms(uint16_t address);
