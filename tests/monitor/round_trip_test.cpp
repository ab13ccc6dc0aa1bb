// Every opcode disassembled in decimal and assembled again at its address
// gives its own bytes, through the monitor's assembler and through pasmo,
// except for the aliases and exclusions listed here.
#include <gtest/gtest.h>

#include <regex>

#include "monitor/assembler.h"
#include "monitor/disasm_tables.h"
#include "monitor/disassembler.h"
#include "monitor/monitor_state.h"
#include "oracles.h"
#include "support/test_support.h"

namespace {

// The disassembler's spellings that the assembler takes in another one.
struct Alias {
    const char* pattern;
    const char* replacement;
    const char* reason;
};
const Alias ALIASES[] = {
    {"^SUB A,", "SUB ", "SUB takes its operand without \"A,\""},
    // Only "+" and a byte: (IX-5) is (IX+251).
    {"^(LD [A-L],(RES|SET) [0-7],\\(I[XY])-([0-9]+)\\)$", "", "the copying RES and SET take only \"+\""},
};

std::string apply_alias(const std::string& text) {
    std::smatch m;
    if (std::regex_match(text, m, std::regex(ALIASES[1].pattern)))
        return m[1].str() + "+" + std::to_string(256 - std::stoi(m[3])) + ")";
    return std::regex_replace(text, std::regex(ALIASES[0].pattern), ALIASES[0].replacement);
}

// Undocumented duplicates: their text assembles to the documented code.
std::vector<uint8_t> documented_code(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> b = bytes;
    if (b[0] == 0xED) {
        uint8_t op = b[1];
        if ((op & 0xC7) == 0x44) b[1] = 0x44;                               // NEG
        else if ((op & 0xC7) == 0x45 && op != 0x4D) b[1] = 0x45;           // RETN
        else if (op == 0x66) b[1] = 0x46;                                   // IM 0
        else if (op == 0x76 || op == 0x7E) b[1] = uint8_t(op - 0x20);      // IM 1, IM 2
        else if (op == 0x63 || op == 0x6B) b = {uint8_t(op - 0x41), b[2], b[3]};  // LD (nn),HL; LD HL,(nn)
    } else if ((b[0] == 0xDD || b[0] == 0xFD) && b[1] == 0xCB && (b[3] & 0xC0) == 0x40) {
        b[3] = uint8_t((b[3] & 0xF8) | 6);  // BIT has no register field
    }
    return b;
}

enum Outcome { SAME, ALIAS, DUPLICATE, NO_INSTRUCTION, NO_FORM, FAULT };

struct Result {
    Outcome outcome;
    std::string source;  // the line that assembled
};

// The undocumented ED interrupt mode has no source form.
bool has_no_form(const std::string& text) { return text == "IM 0/1"; }

Result round_trip(uint16_t a, const std::vector<uint8_t>& bytes, const DisasmLine& line) {
    if (line.text == "*NOP") return {NO_INSTRUCTION, ""};
    if (has_no_form(line.text)) return {NO_FORM, ""};
    auto assembled = [&](const std::string& text, const std::vector<uint8_t>& want) {
        return assemble_line(text, a) && asm_output.count == want.size() &&
               std::equal(want.begin(), want.end(), asm_output.bytes);
    };
    std::vector<uint8_t> own(bytes.begin(), bytes.begin() + line.length);
    if (assembled(line.text, own)) return {SAME, line.text};
    std::string alias = apply_alias(line.text);
    if (alias != line.text && assembled(alias, own)) return {ALIAS, alias};
    std::vector<uint8_t> documented = documented_code(own);
    if (documented != own && assembled(line.text, documented)) return {DUPLICATE, line.text};
    return {FAULT, line.text};
}

struct Record {
    uint16_t address;
    std::vector<uint8_t> bytes;  // the instruction's own
    std::vector<uint8_t> want;   // what its source line gives
    std::string source;
};

// The opcodes of all seven tables, each with three sets of operand bytes.
std::vector<std::vector<uint8_t>> every_instruction() {
    const std::vector<uint8_t> prefixes[] = {{}, {0xCB}, {0xED}, {0xDD}, {0xFD}, {0xDD, 0xCB}, {0xFD, 0xCB}};
    const std::vector<uint8_t> operands[] = {{0x85, 0x34, 0x87}, {0x05, 0x12, 0x3C}, {0x80, 0x7F, 0x00}};
    std::vector<std::vector<uint8_t>> all;
    for (const auto& p : prefixes)
        for (const auto& o : operands)
            for (int op = 0; op < 256; op++) {
                std::vector<uint8_t> b = p;
                if (p.size() == 2) b.insert(b.end(), {o[0], uint8_t(op)});
                else {
                    b.push_back(uint8_t(op));
                    b.insert(b.end(), o.begin(), o.end());
                }
                all.push_back(b);
            }
    return all;
}

// Each instruction at its own address, 8 bytes apart, so that relative
// targets and wrap-around vary.
std::vector<Record> round_trip_all(int counts[FAULT + 1], std::vector<std::string>& faults) {
    std::vector<Record> records;
    number_base = 1;
    uint16_t a = 0;
    for (const auto& bytes : every_instruction()) {
        put_bytes(a, bytes);
        DisasmLine line = disassemble(read_test_memory, a);
        Result r = round_trip(a, bytes, line);
        counts[r.outcome]++;
        if (r.outcome == FAULT) faults.push_back(line.text);
        // No two forms take the same tokens.
        if (r.outcome <= DUPLICATE && count_matching_forms(a) != 1) faults.push_back("ambiguous: " + r.source);
        if (r.outcome <= DUPLICATE)
            records.push_back({a, {bytes.begin(), bytes.begin() + line.length},
                               {asm_output.bytes, asm_output.bytes + asm_output.count}, r.source});
        a = uint16_t(a + 8);
    }
    number_base = 0;
    return records;
}

TEST(RoundTrip, EveryOpcodeAssemblesToItsBytes) {
    int counts[FAULT + 1] = {};
    std::vector<std::string> faults;
    std::vector<Record> records = round_trip_all(counts, faults);
    for (size_t i = 0; i < faults.size() && i < 40; i++) ADD_FAILURE() << "round trip: " << faults[i];
    EXPECT_EQ(counts[FAULT], 0);
    std::printf("%d same, %d by alias, %d duplicates giving the documented code, %d without instruction, "
                "%d without source form\n",
                counts[SAME], counts[ALIAS], counts[DUPLICATE], counts[NO_INSTRUCTION], counts[NO_FORM]);
    // Per operand set: the 7 ED NEG, 6 RETN and 3 IM duplicates, the two
    // second HL loads and the 56 copying BITs of each index register; and
    // the copying BIT that DD CB 80 7F / FD CB 80 7F read through the DD
    // and FD tables give.
    EXPECT_EQ(counts[DUPLICATE], 3 * (7 + 6 + 3 + 2 + 2 * 56) + 2);
    EXPECT_EQ(counts[NO_FORM], 3 * 2);
    // SUB A,n in each set; the copying RES and SET (2 registers, 16
    // operations, 7 register fields) in the two sets with a negative
    // displacement.
    EXPECT_EQ(counts[ALIAS], 3 + 2 * (2 * 16 * 7));
}

// pasmo's names for what the monitor writes otherwise; the forms pasmo
// does not know are left out.
std::string to_pasmo(std::string s) {
    s = std::regex_replace(s, std::regex("\\b([HL])([XY])\\b"), "I$2$1");
    s = std::regex_replace(s, std::regex("\\bSLI\\b"), "SLL");
    s = std::regex_replace(s, std::regex("^RST ([0-9]+)$"), "RST $1H");
    return s;
}
bool pasmo_lacks(const std::string& source) {
    // IN (C), OUT (C),0 and the copying DD CB / FD CB forms.
    static const std::regex copying("^LD [A-L],(RLC|RRC|RL|RR|SLA|SRA|SLI|SRL|RES|SET) .*");
    return source == "IN (C)" || source == "OUT (C),0" || std::regex_match(source, copying);
}

TEST(RoundTrip, PasmoAssemblesTheSameLines) {
    if (run_process({"sh", "-c", "command -v pasmo"}).exit_code != 0) GTEST_SKIP() << "skipped: pasmo not found";
    int counts[FAULT + 1] = {};
    std::vector<std::string> faults;
    std::vector<Record> records = round_trip_all(counts, faults);
    std::string source;
    std::vector<const Record*> assembled;
    for (const Record& r : records) {
        if (pasmo_lacks(r.source)) continue;
        source += "\tORG " + std::to_string(r.address) + "\n\t" + to_pasmo(r.source) + "\n";
        assembled.push_back(&r);
    }
    TempDir dir;
    write_file_text(dir.file("lines.asm"), source);
    ProcessResult p = run_process({"pasmo", "--bin", dir.file("lines.asm"), dir.file("lines.bin")});
    ASSERT_EQ(p.exit_code, 0) << p.out << p.err;
    std::vector<uint8_t> bin = read_file_bytes(dir.file("lines.bin"));
    int same = 0;
    for (const Record* r : assembled) {
        std::vector<uint8_t> got(bin.begin() + r->address, bin.begin() + r->address + r->want.size());
        if (got == r->want) same++;
        else ADD_FAILURE() << r->source << " -> " << to_pasmo(r->source);
    }
    EXPECT_EQ(same, int(assembled.size()));
    // IN (C) and OUT (C),0 in each set; the copying forms of both index
    // registers (8 rotations and 16 RES and SET, 7 register fields) in each
    // set, and the two copying rotations among the DD CB / FD CB read
    // through the DD and FD tables.
    EXPECT_EQ(records.size() - assembled.size(), size_t(3 * 2 + 3 * 2 * 24 * 7 + 2 * 2));
    std::printf("pasmo: %d lines give the same bytes, %zu it cannot assemble\n", same,
                records.size() - assembled.size());
}

}  // namespace
