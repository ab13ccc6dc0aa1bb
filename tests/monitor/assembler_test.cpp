// The line assembler: tokens, numbers and the accepted forms.
#include <gtest/gtest.h>

#include "monitor/assembler.h"

namespace {

// Tokens as "text:kind:value" joined by blanks, or "rejected".
std::string tokens_of(const std::string& line) {
    if (!read_asm_tokens(line)) return "rejected";
    std::string s;
    for (int k = 0; k < asm_tokens.count; k++) {
        // The blank goes in before every token but the first, even an empty one. Empty tokens are
        // thus visible in the expected strings: "LD A, 5" gives two blanks after the comma, and "
        // NOP" begins with one.
        if (k) s += ' ';
        s += asm_tokens.text[k];
        if (asm_tokens.kind[k] != ASM_TEXT)
            s += (asm_tokens.kind[k] == ASM_BYTE ? ":b" : ":w") + std::to_string(asm_tokens.value[k]);
    }
    return s;
}

TEST(AsmTokens, Splitting) {
    struct {
        const char* line;
        const char* tokens;
    } cases[] = {
        {"ld a,5", "LD A , 5:b5"},
        {"LD A,(IX+5)", "LD A , ( IX + 5:b5 )"},
        {"LD  A,5", "LD A , 5:b5"},
        {"LD A ,5", "LD A , 5:b5"},
        // A blank after a separator is an empty token; so is a leading one.
        {"LD A, 5", "LD A ,  5:b5"},
        {" NOP", " NOP"},
        // The last word or number counts only when nothing follows it.
        {"NOP ", ""},
        {"JP (HL) ", "JP ( HL )"},
        {"LD A,#", "LD A ,"},
        {"EX AF,AF'", "EX AF , AF'"},
        {"LD\tA,5", "rejected"},
        {"LD A,$5", "rejected"},
        {"LD A,\"A\"", "rejected"},
        {"NOP.", "rejected"},
        {"LD A,\xC1", "rejected"},
        // Only the first eleven tokens are looked at.
        {"LD B,RES 0,(IX+5),A", "LD B , RES 0:b0 , ( IX + 5:b5 )"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(tokens_of(c.line), c.tokens) << c.line;
    // Tokens past the count stay empty words of value 0.
    read_asm_tokens("LD A,5");
    for (int k = 4; k < ASM_MAX_TOKENS; k++)
        EXPECT_TRUE(asm_tokens.text[k].empty() && asm_tokens.kind[k] == ASM_TEXT && asm_tokens.value[k] == 0);
    // The line is read up to 255 characters.
    EXPECT_EQ(tokens_of("NOP" + std::string(252, ' ') + "X"), "");
    EXPECT_EQ(tokens_of("NOP" + std::string(251, ' ') + "X"), "NOP X");
}

TEST(AsmTokens, Numbers) {
    // Values up to 255 are bytes and larger ones words, whatever the number of digits: 0010 is the
    // byte 10. With a # or a closing H, reading stops at the first character that is not a hex
    // digit, so #12G is 0x12 = 18, while 12G without either mark stays text. Values above 65535
    // reject the line, including 4294967296, which would wrap to 0 in 32 bits.
    struct {
        const char* token;
        const char* read;
    } cases[] = {
        {"255", "255:b255"},   {"#FF", "#FF:b255"},    {"FFH", "FFH:b255"},    {"0FFH", "0FFH:b255"},
        {"0XFF", "0XFF:b255"}, {"xff", "XFF:b255"},    {"256", "256:w256"},    {"0010", "0010:b10"},
        {"#5C00", "#5C00:w23552"}, {"5C00H", "5C00H:w23552"}, {"65535", "65535:w65535"},
        {"#12G", "#12G:b18"},  {"12GH", "12GH:b18"},   {"12G", "12G"},         {"H", "H"},
        {"# A", "# A"},        {"AF'", "AF'"},         {"X", "X"},             {"0X", "0X"},
        {"#G", "#G"},          {"PUSH", "PUSH"},       {"DE", "DE"},
        {"000000000000FFH", "000000000000FFH:b255"},
        {"65536", "rejected"}, {"#10000", "rejected"}, {"10000H", "rejected"}, {"12345678901", "rejected"},
        {"4294967296", "rejected"}, {"#100000000", "rejected"}, {"X10000", "rejected"},
    };
    for (const auto& c : cases) EXPECT_EQ(tokens_of(c.token), c.read) << c.token;
}

TEST(AsmTokens, OperandReaders) {
    struct {
        const char* text;
        // Each text goes through both readers; -1 means no number. The hex reader takes the digits
        // it finds and stops, so 12G gives 0x12 and 0X1F gives 0. The decimal reader wants the
        // whole text to fit, but accepts hex digits after X or 0X, so 0X1F gives 31. The text
        // 10000 is 65536 in hex, one too many, yet fine in decimal.
        int32_t hex, decimal;
    } cases[] = {
        {"", -1, -1},           {"G", -1, -1},         {"12G", 0x12, -1},           {"ff", 255, -1},
        {"FFFF", 65535, -1},    {"65535", ASM_NUMBER_TOO_LARGE, 65535},
        {"10000", ASM_NUMBER_TOO_LARGE, 10000},        {"65536", ASM_NUMBER_TOO_LARGE, ASM_NUMBER_TOO_LARGE},
        {"0000000000000001", 1, 1},                    {"FFFFFFFFFFFFFFFFFFFF", ASM_NUMBER_TOO_LARGE, -1},
        {"99999999999999999999", ASM_NUMBER_TOO_LARGE, ASM_NUMBER_TOO_LARGE},
        {"4294967297", ASM_NUMBER_TOO_LARGE, ASM_NUMBER_TOO_LARGE},  // 2^32 + 1 wraps to 1
        {"X1F", -1, 31},        {"0X1F", 0, 31},       {"X", -1, -1},               {"0X", 0, -1},
        {"00X1", 0, -1},        {"X1G", -1, -1},       {"-5", -1, -1},              {"+5", -1, -1},
        {"X10000", -1, ASM_NUMBER_TOO_LARGE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_hex_operand(c.text), c.hex) << c.text;
        EXPECT_EQ(parse_decimal_operand(c.text), c.decimal) << c.text;
    }
    // The second argument is a two's complement byte and the sum wraps at 16 bits: 0xFE is -2, so
    // 0x8000 becomes 0x7FFE, and 0x80 is -128, so 0x0000 becomes 0xFF80.
    EXPECT_EQ(add_signed_byte(0x8000, 0xFE), 0x7FFE);
    EXPECT_EQ(add_signed_byte(0xFFFF, 0x01), 0x0000);
    EXPECT_EQ(add_signed_byte(0x0000, 0x80), 0xFF80);
    EXPECT_EQ(add_signed_byte(0x1234, 0x7F), 0x12B3);
}

// The bytes of an assembled line as hex pairs, or "rejected".
std::string assemble(const std::string& line, uint16_t address = 0x8000) {
    if (!assemble_line(line, address)) {
        // A line turned down by the reader leaves asm_output as it was, so this holds only when
        // the previous call left it empty. In the table below, a line that the reader rejects must
        // therefore not come directly after one that assembles.
        EXPECT_EQ(asm_output.count, 0) << line;
        return "rejected";
    }
    std::string s;
    // Room for a blank, two hex digits and the closing zero.
    char hex[4];
    for (int i = 0; i < asm_output.count; i++) {
        std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", asm_output.bytes[i]);
        s += hex;
    }
    // Works on the tokens that assemble_line has just left behind. Exactly one form may match, so
    // the result does not depend on the order in which the forms are tried.
    EXPECT_EQ(count_matching_forms(address), 1) << line;
    return s;
}

TEST(AsmMatcher, Forms) {
    // Some accepted lines look odd. A word used where a number is wanted counts as 0, so RST HL
    // gives C7 and IM X gives ED 46. RST takes its operand in hex or decimal, which makes RST 10
    // and RST 16 the same D7. The bytes of WC, WN and WD end in a jump of -5 (FB), which leads
    // back to their own first byte.
    struct {
        const char* line;
        // Matters for JR and DJNZ with a target, where the displacement is target - (address + 2).
        // JR 32897 at 0x8000 gives 0x8081 - 0x8002 = 0x7F, the furthest reach forward. The
        // difference wraps at 16 bits, so JR 5 at 0xFFF0 gives 0x13.
        uint16_t address;
        // The copying indexed forms take an unsigned displacement, so 200 becomes C8, while the
        // plain ones stop at 127. LD B,RES 0,(IX+5),A assembles because its closing bracket is the
        // eleventh token and the rest is never seen. LD A,(IX+5),B has only ten tokens, so its
        // extra operand is seen and the line is rejected.
        const char* bytes;
    } cases[] = {
        // Relative jumps: the target is an address within reach.
        {"JR #8000", 0x8000, "18 FE"},      {"JR 32897", 0x8000, "18 7F"},     {"JR #8082", 0x8000, "rejected"},
        {"JR #7F82", 0x8000, "18 80"},      {"JR #7F81", 0x8000, "rejected"},  {"DJNZ #8002", 0x8000, "10 00"},
        {"JR 5", 0x0000, "18 03"},          {"JR 5", 0xFFF0, "18 13"},         {"JR NC,#FFF0", 0x0000, "30 EE"},
        {"JR HL", 0x8000, "rejected"},      {"JR PO,5", 0x8000, "rejected"},
        // Explicit displacements.
        {"JR -128", 0x8000, "18 80"},       {"DJNZ -128", 0x8000, "10 80"},    {"JR NZ,-128", 0x8000, "20 80"},
        {"JR +128", 0x8000, "rejected"},    {"JR +A", 0x8000, "18 00"},        {"JR -129", 0x8000, "rejected"},
        {"JR C,+127", 0x8000, "38 7F"},
        // Indexed operands.
        {"LD A,(IX+127)", 0, "DD 7E 7F"},   {"LD A,(IX+128)", 0, "rejected"},  {"LD A,(IX-128)", 0, "DD 7E 80"},
        {"LD A,(IX-0)", 0, "DD 7E 00"},     {"LD (IX-5),B", 0, "DD 70 FB"},    {"LD (IY-5),7", 0, "FD 36 FB 07"},
        {"LD (IX+5),256", 0, "rejected"},   {"LD A,(IX+#FF)", 0, "rejected"},  {"LD A,(IX)", 0, "rejected"},
        {"LD A,(IX+A)", 0, "rejected"},     {"JP (IX+5)", 0, "rejected"},      {"LD H,(IY+1)", 0, "FD 66 01"},
        {"INC (IX+1)", 0, "DD 34 01"},      {"CP (IY-1)", 0, "FD BE FF"},      {"SRL (IX+2)", 0, "DD CB 02 3E"},
        {"BIT 7,(IY+3)", 0, "FD CB 03 7E"}, {"ADC A,(IX+4)", 0, "DD 8E 04"},   {"LD (IX+1),#80", 0, "DD 36 01 80"},
        // The copying indexed forms.
        {"LD B,RLC (IY-2)", 0, "FD CB FE 00"}, {"LD H,SET 7,(IX+1)", 0, "DD CB 01 FC"},
        {"LD B,RES 0,(IX+200)", 0, "DD CB C8 80"}, {"LD B,RES 0,(IX-5)", 0, "rejected"},
        {"LD A,SLL (IX+0)", 0, "DD CB 00 37"}, {"LD B,RES 0,(IX+5),A", 0, "DD CB 05 80"},
        // Bits, modes, restarts.
        {"BIT 3,A", 0, "CB 5F"},           {"BIT #3,A", 0, "rejected"},       {"BIT 03,A", 0, "rejected"},
        {"BIT 8,A", 0, "rejected"},        {"SET 0,(HL)", 0, "CB C6"},        {"RES 7,H", 0, "CB BC"},
        {"OUT (C),0", 0, "ED 71"},         {"OUT (C),#0", 0, "rejected"},     {"IN (C)", 0, "ED 70"},
        {"IN F,(C)", 0, "ED 70"},          {"IN A,(C)", 0, "ED 78"},          {"OUT (C),H", 0, "ED 61"},
        {"SLI B", 0, "CB 30"},             {"SLL B", 0, "CB 30"},             {"RST 10", 0, "D7"},
        {"RST #10", 0, "D7"},              {"RST 10H", 0, "D7"},              {"RST 16", 0, "D7"},
        {"RST10", 0, "D7"},                {"RST HL", 0, "C7"},               {"RST 7", 0, "rejected"},
        {"RST 56", 0, "FF"},               {"RST 38H", 0, "FF"},              {"IM #2", 0, "ED 5E"},
        {"IM 1", 0, "ED 56"},              {"IM X", 0, "ED 46"},              {"IM 3", 0, "rejected"},
        {"IM2", 0, "ED 5E"},
        // Numbers and registers.
        {"LD A,256", 0, "rejected"},       {"LD BC,5", 0, "01 05 00"},        {"LD HL,#5C00", 0, "21 00 5C"},
        {"LD A,(#5C00)", 0, "3A 00 5C"},   {"LD (23552),A", 0, "32 00 5C"},   {"LD (0),SP", 0, "ED 73 00 00"},
        {"LD DE,(300)", 0, "ED 5B 2C 01"}, {"LD (1),HL", 0, "22 01 00"},      {"LD HL,(1)", 0, "2A 01 00"},
        {"LD IY,(1)", 0, "FD 2A 01 00"},   {"LD (1),IX", 0, "DD 22 01 00"},   {"LD SP,IY", 0, "FD F9"},
        {"LD HX,LX", 0, "DD 65"},          {"LD LY,5", 0, "FD 2E 05"},        {"LD A,HY", 0, "FD 7C"},
        {"LD HX,B", 0, "DD 60"},           {"LD HX,H", 0, "rejected"},        {"LD H,HX", 0, "rejected"},
        {"LD HX,LY", 0, "rejected"},       {"ADD IX,IY", 0, "rejected"},      {"ADD IY,IY", 0, "FD 29"},
        {"LD IXH,5", 0, "rejected"},       {"LD XH,5", 0, "rejected"},        {"EX HL,DE", 0, "rejected"},
        {"EX DE,HL", 0, "EB"},             {"EX AF,AF'", 0, "08"},            {"EX (SP),IY", 0, "FD E3"},
        {"PUSH AF", 0, "F5"},              {"POP IX", 0, "DD E1"},            {"PUSH SP", 0, "rejected"},
        {"LD B,B", 0, "40"},               {"LD (HL),(HL)", 0, "rejected"},   {"HALT", 0, "76"},
        {"DEC HY", 0, "FD 25"},            {"XOR LX", 0, "DD AD"},            {"SBC A,HX", 0, "DD 9C"},
        {"ADC HL,SP", 0, "ED 7A"},         {"SBC HL,BC", 0, "ED 42"},         {"JP (HL)", 0, "E9"},
        {"JP (IY)", 0, "FD E9"},           {"CALL PE,1", 0, "EC 01 00"},      {"RET M", 0, "F8"},
        // SUB, AND, XOR, OR, CP without "A,"; ADD, ADC, SBC with it.
        {"SUB A,5", 0, "rejected"},        {"SUB 5", 0, "D6 05"},             {"ADD A,5", 0, "C6 05"},
        {"ADD 5", 0, "rejected"},          {"CP A,B", 0, "rejected"},         {"SBC A,(HL)", 0, "9E"},
        {"AND (HL)", 0, "A6"},             {"ADC B", 0, "rejected"},
        // The General Sound shortcuts.
        {"WC", 0, "DB BB 0F 38 FB"},       {"WN", 0, "DB BB 07 30 FB"},       {"WD", 0, "DB BB 07 38 FB"},
        {"GD", 0, "DB B3"},                {"GD DATA", 0, "DB B3"},           {"SC 300", 0, "rejected"},
        {"SC 1", 0, "3E 01 D3 BB"},        {"SD #FF", 0, "3E FF D3 B3"},      {"WC 5", 0, "rejected"},
        // Lines the reader rejects, counts no form takes.
        {"LD A, 5", 0, "rejected"},        {" NOP", 0, "rejected"},           {"NOP ", 0, "rejected"},
        {"JP (HL) ", 0, "E9"},             {"ld a,5", 0, "3E 05"},            {"LD A ,5", 0, "3E 05"},
        {"LD A,B,C", 0, "rejected"},       {"LD A,(IX+5),B", 0, "rejected"},  {"LD A,65536", 0, "rejected"},
    };
    for (const auto& c : cases) EXPECT_EQ(assemble(c.line, c.address), c.bytes) << c.line;
}

// A line rejected by the reader leaves asm_output alone; the matcher
// clears it before it looks.
TEST(AsmMatcher, OutputOnRejection) {
    ASSERT_TRUE(assemble_line("LD BC,5", 0));
    EXPECT_FALSE(assemble_line("LD\tBC,5", 0));
    // The three bytes of LD BC,5 are still counted, because the tab stops the line in the reader
    // before the matcher runs.
    EXPECT_EQ(asm_output.count, 3);
    EXPECT_FALSE(assemble_line("LD BC,B", 0));
    EXPECT_EQ(asm_output.count, 0);
    // LD BC,B passes the reader and fits no form. The old bytes 01 05 00 must be gone as well as
    // the count; OR-ing them checks all three at once.
    EXPECT_EQ(asm_output.bytes[0] | asm_output.bytes[1] | asm_output.bytes[2], 0);
}

}  // namespace
