// The accepted instruction forms, written as assembler lines with slots and
// the bytes they give, and parsed into token patterns at compile time.
//
// Pattern: upper-case words and the signs ( ) , + - are literal tokens;
// lower-case names are slots (the kinds below; a trailing digit tells two
// slots of one kind apart); "+-d" and "+-j" are a sign token and a number.
// Bytes: hexadecimal sums such as "46+8r" (eight times r's code), the index
// prefix "p", and slot names alone: n (the byte), nn (two bytes, low first),
// e (a relative jump's displacement), d and j (a signed displacement).
#include <array>
#include <string_view>

#include "monitor/assembler.h"

namespace {

enum SlotKind : uint8_t {
    SLOT_LITERAL,
    SLOT_R,         // B C D E H L A
    SLOT_RN,        // B C D E A: beside an index half
    SLOT_RR,        // BC DE HL SP
    SLOT_QQ,        // BC DE HL AF (PUSH, POP)
    SLOT_CC,        // NZ Z NC C PO PE P M
    SLOT_JC,        // NZ Z NC C (JR)
    SLOT_BIT,       // the one-character digits 0..7
    SLOT_ROT,       // RLC RRC RL RR SLA SRA SLL/SLI SRL
    SLOT_ALU,       // SUB AND XOR OR CP, written without "A,"
    SLOT_ADC,       // ADD ADC SBC, written with "A,"
    SLOT_INDEX,     // IX IY: sets the prefix
    SLOT_HALF,      // HX LX (DD), HY LY (FD): sets the prefix
    SLOT_N,         // a byte
    SLOT_NN,        // a byte or a word
    SLOT_E,         // the absolute target of a relative jump
    SLOT_DISP,      // "+" 0..127 or "-" 0..128, byte tokens only
    SLOT_JUMP,      // "+" 0..127 or "-" 0..128, any token's value
    SLOT_RESTART,   // any token whose value names a restart
    SLOT_IM,        // any token whose value is an interrupt mode
};

// Literals and slot names are places in the form's pattern, not pointers:
// a table without pointers needs no relocation at load, so its pages stay
// on disk until the assembler runs.
struct Element {
    SlotKind kind = SLOT_LITERAL;
    uint8_t at = 0, length = 0;  // the literal, or the slot's name in the bytes
};

// One emitted byte: (base + the sum of mult * code) modulo 256, or the
// prefix, or the two bytes of a word slot.
struct Term {
    uint8_t mult = 0;
    uint8_t element = 0;
};
struct ByteSpec {
    bool prefix = false;
    bool word = false;  // the word slot `terms[0].element`, low byte first
    uint8_t base = 0;
    uint8_t term_count = 0;
    Term terms[3];
};

struct Form {
    uint16_t spec = 0;  // FORM_SPECS index
    Element elements[ASM_MAX_TOKENS];
    uint8_t element_count = 0;
    uint8_t token_count = 0;
    ByteSpec bytes[5];
    uint8_t byte_count = 0;
};

constexpr bool is_upper(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '\''; }
constexpr bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool is_sign(char c) { return c == '(' || c == ')' || c == ',' || c == '+' || c == '-'; }

constexpr SlotKind slot_kind(std::string_view name) {
    while (!name.empty() && name.back() >= '2' && name.back() <= '9') name.remove_suffix(1);
    struct {
        std::string_view name;
        SlotKind kind;
    } constexpr kinds[] = {{"r", SLOT_R},     {"rn", SLOT_RN},     {"rr", SLOT_RR},   {"qq", SLOT_QQ},
                           {"cc", SLOT_CC},   {"jc", SLOT_JC},     {"b", SLOT_BIT},   {"rot", SLOT_ROT},
                           {"alu", SLOT_ALU}, {"adc", SLOT_ADC},   {"x", SLOT_INDEX}, {"h", SLOT_HALF},
                           {"n", SLOT_N},     {"nn", SLOT_NN},     {"e", SLOT_E},     {"rst", SLOT_RESTART},
                           {"im", SLOT_IM}};
    for (const auto& k : kinds)
        if (k.name == name) return k.kind;
    throw "unknown slot";
}

constexpr int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr Form parse_form(std::string_view pattern, std::string_view code) {
    if (pattern.size() > 255) throw "pattern too long";
    Form f;
    auto add = [&](Element e) {
        if (f.element_count == ASM_MAX_TOKENS) throw "too many elements";
        f.elements[f.element_count++] = e;
        f.token_count += e.kind == SLOT_DISP || e.kind == SLOT_JUMP ? 2 : 1;
    };
    for (size_t i = 0; i < pattern.size();) {
        char c = pattern[i];
        size_t start = i;
        if (c == ' ') {
            i++;
        } else if (c == '+' && i + 2 < pattern.size() && pattern[i + 1] == '-' && is_lower(pattern[i + 2])) {
            char name = pattern[i + 2];
            if (name != 'd' && name != 'j') throw "signed slot other than d or j";
            add({name == 'd' ? SLOT_DISP : SLOT_JUMP, uint8_t(i + 2), 1});
            i += 3;
        } else if (is_sign(c)) {
            add({SLOT_LITERAL, uint8_t(i), 1});
            i++;
        } else if (is_upper(c)) {
            while (i < pattern.size() && is_upper(pattern[i])) i++;
            add({SLOT_LITERAL, uint8_t(start), uint8_t(i - start)});
        } else if (is_lower(c)) {
            while (i < pattern.size() && (is_lower(pattern[i]) || (pattern[i] >= '2' && pattern[i] <= '9'))) i++;
            std::string_view name = pattern.substr(start, i - start);
            add({slot_kind(name), uint8_t(start), uint8_t(name.size())});
        } else {
            throw "bad character in pattern";
        }
    }
    if (f.token_count > ASM_MAX_TOKENS) throw "pattern longer than eleven tokens";

    auto element_named = [&](std::string_view name) -> uint8_t {
        for (uint8_t k = 0; k < f.element_count; k++)
            if (f.elements[k].kind != SLOT_LITERAL && pattern.substr(f.elements[k].at, f.elements[k].length) == name)
                return k;
        throw "bytes name a slot the pattern lacks";
    };
    int emitted = 0;
    for (size_t i = 0; i < code.size();) {
        if (code[i] == ' ') {
            i++;
            continue;
        }
        size_t end = code.find(' ', i);
        std::string_view item = code.substr(i, end == code.npos ? code.npos : end - i);
        i += item.size();
        ByteSpec b;
        if (item == "p") {
            b.prefix = true;
        } else if (item == "nn") {
            b.word = true;
            b.terms[b.term_count++] = {1, element_named("nn")};
        } else {
            // Terms joined by "+": a hexadecimal constant, or a multiplier
            // (hexadecimal, 1 when absent) and a slot name.
            for (size_t j = 0; j <= item.size();) {
                size_t plus = item.find('+', j);
                std::string_view term = item.substr(j, plus == item.npos ? item.npos : plus - j);
                j += term.size() + 1;
                int value = 0;
                size_t k = 0;
                for (; k < term.size() && hex_value(term[k]) >= 0; k++) value = value * 16 + hex_value(term[k]);
                if (term.empty()) throw "empty term";
                if (k == term.size()) {
                    b.base = uint8_t(b.base + value);
                } else {
                    if (b.term_count == 3) throw "too many terms";
                    b.terms[b.term_count++] = {uint8_t(k == 0 ? 1 : value), element_named(term.substr(k))};
                }
                if (plus == item.npos) break;
            }
        }
        if (f.byte_count == 5) throw "more than five bytes";
        f.bytes[f.byte_count++] = b;
        emitted += b.word ? 2 : 1;
    }
    if (emitted > 5) throw "more than five bytes";
    return f;
}

struct FormSpec {
    std::string_view pattern, code;
};

// By token count, as the forms are usually looked up.
constexpr FormSpec FORM_SPECS[] = {
    // One token.
    {"NOP", "00"}, {"RLCA", "07"}, {"RRCA", "0F"}, {"RLA", "17"}, {"RRA", "1F"},
    {"DAA", "27"}, {"CPL", "2F"}, {"SCF", "37"}, {"CCF", "3F"},
    {"HALT", "76"}, {"RET", "C9"}, {"EXX", "D9"}, {"DI", "F3"}, {"EI", "FB"},
    {"NEG", "ED 44"}, {"RETN", "ED 45"}, {"RETI", "ED 4D"}, {"RRD", "ED 67"}, {"RLD", "ED 6F"},
    {"LDI", "ED A0"}, {"CPI", "ED A1"}, {"INI", "ED A2"}, {"OUTI", "ED A3"},
    {"LDD", "ED A8"}, {"CPD", "ED A9"}, {"IND", "ED AA"}, {"OUTD", "ED AB"},
    {"LDIR", "ED B0"}, {"CPIR", "ED B1"}, {"INIR", "ED B2"}, {"OTIR", "ED B3"},
    {"LDDR", "ED B8"}, {"CPDR", "ED B9"}, {"INDR", "ED BA"}, {"OTDR", "ED BB"},
    {"IM0", "ED 46"}, {"IM1", "ED 56"}, {"IM2", "ED 5E"},
    {"RST0", "C7"}, {"RST8", "CF"}, {"RST10", "D7"}, {"RST18", "DF"},
    {"RST20", "E7"}, {"RST28", "EF"}, {"RST30", "F7"}, {"RST38", "FF"},
    // The General Sound card seen from the Spectrum: wait while the command
    // flag is set, until the data flag is set, while it is set; get data.
    {"WC", "DB BB 0F 38 FB"}, {"WN", "DB BB 07 30 FB"}, {"WD", "DB BB 07 38 FB"}, {"GD", "DB B3"},
    // Two tokens.
    {"INC r", "04+8r"}, {"DEC r", "05+8r"},
    {"INC rr", "03+10rr"}, {"DEC rr", "0B+10rr"},
    {"INC x", "p 23"}, {"DEC x", "p 2B"},
    {"INC h", "p 04+8h"}, {"DEC h", "p 05+8h"},
    {"alu r", "80+8alu+r"}, {"alu h", "p 80+8alu+h"}, {"alu n", "C6+8alu n"},
    {"rot r", "CB 8rot+r"},
    {"RET cc", "C0+8cc"},
    {"POP qq", "C1+10qq"}, {"PUSH qq", "C5+10qq"}, {"POP x", "p E1"}, {"PUSH x", "p E5"},
    {"JP nn", "C3 nn"}, {"CALL nn", "CD nn"},
    {"JR e", "18 e"}, {"DJNZ e", "10 e"},
    {"RST rst", "C7+8rst"}, {"IM im", "ED im"},
    {"SC n", "3E n D3 BB"}, {"SD n", "3E n D3 B3"}, {"GD DATA", "DB B3"},
    // Three tokens.
    {"JR +-j", "18 j"}, {"DJNZ +-j", "10 j"},
    // Four tokens.
    {"JR jc,e", "20+8jc e"},
    {"JP cc,nn", "C2+8cc nn"}, {"CALL cc,nn", "C4+8cc nn"},
    {"LD r,r2", "40+8r+r2"}, {"LD r,n", "06+8r n"},
    {"LD rr,nn", "01+10rr nn"}, {"LD x,nn", "p 21 nn"},
    {"LD h,n", "p 06+8h n"},
    {"LD rn,h", "p 40+8rn+h"}, {"LD h,rn", "p 40+8h+rn"}, {"LD h,h2", "p 40+8h+h2"},
    {"LD I,A", "ED 47"}, {"LD R,A", "ED 4F"}, {"LD A,I", "ED 57"}, {"LD A,R", "ED 5F"},
    {"LD SP,HL", "F9"}, {"LD SP,x", "p F9"},
    {"adc A,r", "80+8adc+r"}, {"adc A,h", "p 80+8adc+h"}, {"adc A,n", "C6+8adc n"},
    {"ADD HL,rr", "09+10rr"},
    {"ADD x,BC", "p 09"}, {"ADD x,DE", "p 19"}, {"ADD x,x2", "p 29"}, {"ADD x,SP", "p 39"},
    {"ADC HL,rr", "ED 4A+10rr"}, {"SBC HL,rr", "ED 42+10rr"},
    {"INC (HL)", "34"}, {"DEC (HL)", "35"},
    {"alu (HL)", "86+8alu"}, {"rot (HL)", "CB 06+8rot"},
    {"BIT b,r", "CB 40+8b+r"}, {"RES b,r", "CB 80+8b+r"}, {"SET b,r", "CB C0+8b+r"},
    {"JP (HL)", "E9"}, {"JP (x)", "p E9"},
    {"EX AF,AF'", "08"}, {"EX DE,HL", "EB"},
    {"IN (C)", "ED 70"},
    // Five tokens.
    {"JR jc,+-j", "20+8jc j"},
    // Six tokens.
    {"LD r,(HL)", "46+8r"}, {"LD (HL),r", "70+r"}, {"LD (HL),n", "36 n"},
    {"LD (BC),A", "02"}, {"LD (DE),A", "12"}, {"LD A,(BC)", "0A"}, {"LD A,(DE)", "1A"},
    {"LD (nn),HL", "22 nn"}, {"LD (nn),A", "32 nn"}, {"LD (nn),x", "p 22 nn"},
    {"LD (nn),BC", "ED 43 nn"}, {"LD (nn),DE", "ED 53 nn"}, {"LD (nn),SP", "ED 73 nn"},
    {"LD HL,(nn)", "2A nn"}, {"LD A,(nn)", "3A nn"}, {"LD x,(nn)", "p 2A nn"},
    {"LD BC,(nn)", "ED 4B nn"}, {"LD DE,(nn)", "ED 5B nn"}, {"LD SP,(nn)", "ED 7B nn"},
    {"adc A,(HL)", "86+8adc"},
    {"BIT b,(HL)", "CB 46+8b"}, {"RES b,(HL)", "CB 86+8b"}, {"SET b,(HL)", "CB C6+8b"},
    {"IN A,(n)", "DB n"}, {"OUT (n),A", "D3 n"},
    {"IN r,(C)", "ED 40+8r"}, {"OUT (C),r", "ED 41+8r"},
    {"IN F,(C)", "ED 70"}, {"OUT (C),0", "ED 71"},
    {"EX (SP),HL", "E3"}, {"EX (SP),x", "p E3"},
    {"INC (x+-d)", "p 34 d"}, {"DEC (x+-d)", "p 35 d"},
    {"alu (x+-d)", "p 86+8alu d"}, {"rot (x+-d)", "p CB d 06+8rot"},
    // Eight tokens.
    {"LD r,(x+-d)", "p 46+8r d"}, {"LD (x+-d),r", "p 70+r d"}, {"LD (x+-d),n", "p 36 d n"},
    {"adc A,(x+-d)", "p 86+8adc d"},
    {"BIT b,(x+-d)", "p CB d 46+8b"}, {"RES b,(x+-d)", "p CB d 86+8b"}, {"SET b,(x+-d)", "p CB d C6+8b"},
    // Nine tokens: the copying rotations.
    {"LD r,rot (x+-d)", "p CB d 8rot+r"},
    // Eleven tokens: the copying RES and SET, with "+" and any byte.
    {"LD r,RES b,(x+n)", "p CB n 80+8b+r"}, {"LD r,SET b,(x+n)", "p CB n C0+8b+r"},
};

constexpr auto FORMS = [] {
    std::array<Form, std::size(FORM_SPECS)> forms{};
    for (size_t i = 0; i < forms.size(); i++) {
        forms[i] = parse_form(FORM_SPECS[i].pattern, FORM_SPECS[i].code);
        forms[i].spec = uint16_t(i);
    }
    return forms;
}();

// Seven and ten tokens make no form.
static_assert([] {
    for (const Form& f : FORMS)
        if (f.token_count == 0 || f.token_count == 7 || f.token_count == 10) return false;
    return true;
}());

// Code of a word among a slot's names, -1 when it is none of them.
int code_in(std::string_view word, std::initializer_list<std::string_view> names,
            std::initializer_list<int> codes = {}) {
    int i = 0;
    for (std::string_view name : names) {
        if (name == word) return codes.size() ? codes.begin()[i] : i;
        i++;
    }
    return -1;
}

// A signed number: "+" and 0..127, or "-" and 0..128, as a byte.
int signed_code(std::string_view sign, int value) {
    if (sign == "+") return value <= 127 ? value : -1;
    if (sign == "-") return value <= 128 ? (0x100 - value) & 0xFF : -1;
    return -1;
}

int relative_code(uint16_t target, uint16_t address) {
    uint16_t t = uint16_t(target - uint16_t(address + 2));
    if (t <= 0x7F) return t;
    if (t >= 0xFF80) return t - 0xFF00;
    return -1;
}

int restart_code(int value) {
    // Each restart by its address and by that address's hexadecimal digits
    // read as decimal (RST 38 = RST 56).
    constexpr int by_address[8] = {0, 8, 16, 24, 32, 40, 48, 56};
    constexpr int by_digits[8] = {0, 8, 10, 18, 20, 28, 30, 38};
    for (int k = 0; k < 8; k++)
        if (value == by_address[k] || value == by_digits[k]) return k;
    return -1;
}

struct Match {
    int codes[ASM_MAX_TOKENS] = {};
    uint8_t prefix = 0;

    // The index slots of one form all name the same register.
    bool set_prefix(uint8_t p) {
        if (prefix && prefix != p) return false;
        prefix = p;
        return true;
    }
};

bool match_form(const Form& f, uint16_t address, Match& m) {
    if (f.token_count != asm_tokens.count) return false;
    int t = 0;
    for (int k = 0; k < f.element_count; k++) {
        const Element& e = f.elements[k];
        const std::string& word = asm_tokens.text[t];
        uint8_t kind = asm_tokens.kind[t];
        int value = asm_tokens.value[t];
        bool number = kind != ASM_TEXT;
        int code = -1;
        switch (e.kind) {
        case SLOT_LITERAL: code = word == FORM_SPECS[f.spec].pattern.substr(e.at, e.length) ? 0 : -1; break;
        case SLOT_R: code = code_in(word, {"B", "C", "D", "E", "H", "L", "A"}, {0, 1, 2, 3, 4, 5, 7}); break;
        case SLOT_RN: code = code_in(word, {"B", "C", "D", "E", "A"}, {0, 1, 2, 3, 7}); break;
        case SLOT_RR: code = code_in(word, {"BC", "DE", "HL", "SP"}); break;
        case SLOT_QQ: code = code_in(word, {"BC", "DE", "HL", "AF"}); break;
        case SLOT_CC: code = code_in(word, {"NZ", "Z", "NC", "C", "PO", "PE", "P", "M"}); break;
        case SLOT_JC: code = code_in(word, {"NZ", "Z", "NC", "C"}); break;
        case SLOT_BIT: code = code_in(word, {"0", "1", "2", "3", "4", "5", "6", "7"}); break;
        case SLOT_ROT:
            code = code_in(word, {"RLC", "RRC", "RL", "RR", "SLA", "SRA", "SLL", "SLI", "SRL"},
                           {0, 1, 2, 3, 4, 5, 6, 6, 7});
            break;
        case SLOT_ALU: code = code_in(word, {"SUB", "AND", "XOR", "OR", "CP"}, {2, 4, 5, 6, 7}); break;
        case SLOT_ADC: code = code_in(word, {"ADD", "ADC", "SBC"}, {0, 1, 3}); break;
        case SLOT_INDEX: {
            int i = code_in(word, {"IX", "IY"});
            code = i >= 0 && m.set_prefix(i == 0 ? 0xDD : 0xFD) ? 0 : -1;
            break;
        }
        case SLOT_HALF: {
            int i = code_in(word, {"HX", "LX", "HY", "LY"});
            code = i >= 0 && m.set_prefix(i < 2 ? 0xDD : 0xFD) ? 4 + (i & 1) : -1;
            break;
        }
        case SLOT_N: code = kind == ASM_BYTE ? value : -1; break;
        case SLOT_NN: code = number ? value : -1; break;
        case SLOT_E: code = number ? relative_code(uint16_t(value), address) : -1; break;
        case SLOT_DISP:
        case SLOT_JUMP: {
            const AsmTokens& a = asm_tokens;
            bool byte_only = e.kind == SLOT_DISP;
            code = byte_only && a.kind[t + 1] != ASM_BYTE ? -1 : signed_code(word, a.value[t + 1]);
            t++;  // the number after the sign
            break;
        }
        case SLOT_RESTART: code = restart_code(value); break;
        case SLOT_IM: {
            constexpr int modes[3] = {0x46, 0x56, 0x5E};
            code = value <= 2 ? modes[value] : -1;
            break;
        }
        }
        if (code < 0) return false;
        m.codes[k] = code;
        t++;
    }
    return true;
}

void emit(const Form& f, const Match& m) {
    auto put = [](int byte) {
        if (asm_output.count < sizeof asm_output.bytes) asm_output.bytes[asm_output.count++] = uint8_t(byte);
    };
    for (int i = 0; i < f.byte_count; i++) {
        const ByteSpec& b = f.bytes[i];
        if (b.prefix) {
            put(m.prefix);
        } else if (b.word) {
            int word = m.codes[b.terms[0].element];
            put(word & 0xFF);
            put(word >> 8);
        } else {
            int byte = b.base;
            for (int k = 0; k < b.term_count; k++) byte += b.terms[k].mult * m.codes[b.terms[k].element];
            put(byte & 0xFF);
        }
    }
}

}  // namespace

bool match_instruction(uint16_t address) {
    asm_output = AsmOutput{};
    for (const Form& f : FORMS) {
        Match m;
        if (match_form(f, address, m)) {
            emit(f, m);
            return true;
        }
    }
    return false;
}

int count_matching_forms(uint16_t address) {
    int n = 0;
    for (const Form& f : FORMS) {
        Match m;
        n += match_form(f, address, m);
    }
    return n;
}
