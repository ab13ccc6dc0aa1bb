// Every opcode of the seven decoders in both number bases against libz80ex's
// disassembler, and in hexadecimal against z80dasm.
#include <gtest/gtest.h>

#include <functional>

#include "monitor/disassembler.h"
#include "monitor/monitor_state.h"
#include "oracles.h"

namespace {

// The three fields are all that instruction() needs to build a byte sequence. For the two indexed
// bit tables the opcode is the fourth byte, so DD CB 85 46 is opcode 46 with displacement 85.
struct Table {
    const char* name;
    std::vector<uint8_t> prefix;  // the bytes before the opcode
    bool opcode_last;             // DD CB d op: the displacement comes first
};
const Table TABLES[] = {{"base", {}, false},         {"CB", {0xCB}, false},       {"ED", {0xED}, false},
                        {"DD", {0xDD}, false},        {"FD", {0xFD}, false},       {"DD CB", {0xDD, 0xCB}, true},
                        {"FD CB", {0xFD, 0xCB}, true}};

// Operand bytes after the opcode: negative and positive displacements and
// jumps, words with either half above 0x7F. Each is a one-byte opcode, so a
// listing falls back into step after the instruction.
const std::vector<uint8_t> OPERANDS[] = {{0x85, 0x34, 0x87}, {0x05, 0x12, 0x3C}, {0x80, 0x7F, 0x00}};

// Only operands[0] is used when the opcode comes last, which gives four bytes. Otherwise all three
// operand bytes follow, even for an opcode that takes none: base opcode 00 gives 00 85 34 87, and
// a prefixed table gives five bytes.
std::vector<uint8_t> instruction(const Table& t, int op, const std::vector<uint8_t>& operands) {
    std::vector<uint8_t> bytes = t.prefix;
    if (t.opcode_last) {
        bytes.push_back(operands[0]);
        bytes.push_back(uint8_t(op));
    } else {
        bytes.push_back(uint8_t(op));
        bytes.insert(bytes.end(), operands.begin(), operands.end());
    }
    return bytes;
}

// The cast makes the second byte of a sequence at FFFF come from 0000 rather than from past the
// array.
bool is_indexed_bit(uint16_t a) {
    return (test_memory[a] == 0xDD || test_memory[a] == 0xFD) && test_memory[uint16_t(a + 1)] == 0xCB;
}

// The disassembler under test decides whether the prefix stands alone. A following DD, FD or ED is
// left out, so there the oracle must itself report the same one-byte line. DD CB never gets here
// because it decodes as four bytes.
bool prefix_without_effect(uint16_t a) {
    uint8_t b0 = test_memory[a], b1 = test_memory[uint16_t(a + 1)];
    return (b0 == 0xDD || b0 == 0xFD) && disassemble(read_test_memory, a).length == 1 &&
           b1 != 0xDD && b1 != 0xFD && b1 != 0xED;
}

std::string format_address(uint16_t a) {
    char s[24];
    std::snprintf(s, sizeof s, "%04X %02X %02X %02X %02X", a, test_memory[a], test_memory[uint16_t(a + 1)],
                  test_memory[uint16_t(a + 2)], test_memory[uint16_t(a + 3)]);
    return s;
}

// number_base is a global shared by the tests, so the destructor puts hexadecimal back at the end
// of each pass, however the scope is left.
struct NumberBase {
    explicit NumberBase(uint8_t base) { number_base = base; }
    ~NumberBase() { number_base = 0; }
};

TEST(DisassemblerOracle, EveryOpcodeAgreesWithLibz80ex) {
    const uint16_t A = 0x8000;
    int compared = 0;
    std::vector<std::string> faults;
    for (bool decimal : {false, true}) {
        NumberBase base(decimal);
        for (const Table& t : TABLES)
            for (const auto& operands : OPERANDS)
                for (int op = 0; op < 256; op++) {
                    put_bytes(A, instruction(t, op, operands));
                    // The longest sequence, one prefix, the opcode and three operands, ends at A +
                    // 4, so these zeros start right after it.
                    put_bytes(uint16_t(A + 5), {0, 0, 0});
                    DisasmLine ours = disassemble(read_test_memory, A);
                    OracleLine oracle = z80ex_line(A, decimal);
                    int expected_length = oracle.length;
                    if (prefix_without_effect(A)) {
                        // libz80ex reads the prefix and the instruction as one;
                        // here the prefix is a line of its own and the next line
                        // is the instruction.
                        DisasmLine next = disassemble(read_test_memory, A + 1);
                        // The oracle's text belongs to the second line and its length to both
                        // lines together: DD C3 nn nn is 1 + 3 here against 4 there.
                        if (ours.text != "*NOP" || ours.length != 1 || next.text != oracle.text ||
                            next.length + 1 != oracle.length)
                            faults.push_back(std::string(t.name) + " " + std::to_string(op) + ": " + ours.text +
                                             " then " + next.text + " / " + oracle.text);
                        // Counted here as well because the continue skips the count below; the
                        // total after the loops needs one count per sequence.
                        compared++;
                        continue;
                    }
                    // libz80ex counts five bytes for DD CB d op.
                    if (is_indexed_bit(A)) expected_length = 4;
                    if (ours.text != oracle.text || ours.length != expected_length) {
                        char line[160];
                        std::snprintf(line, sizeof line, "%s %02X %s: \"%s\" %d, libz80ex \"%s\" %d", t.name, op,
                                      decimal ? "dec" : "hex", ours.text.c_str(), ours.length,
                                      oracle.text.c_str(), oracle.length);
                        faults.push_back(line);
                    }
                    compared++;
                }
    }
    // Two bases, seven tables, three operand sets and 256 opcodes make 10752, so a loop that
    // silently skips cases fails here.
    EXPECT_EQ(compared, 2 * 7 * 3 * 256);
    // At most 40 faults are printed, but the size check below still fails the test and shows the
    // full number.
    for (size_t i = 0; i < faults.size() && i < 40; i++) ADD_FAILURE() << faults[i];
    EXPECT_EQ(faults.size(), 0u);
}

}  // namespace

namespace {

TEST(DisassemblerOracle, EveryOpcodeAgreesWithZ80dasm) {
    if (!z80dasm_present()) GTEST_SKIP() << "skipped: z80dasm not found";
    const uint16_t origin = 0x0000, record = 8;
    std::vector<uint8_t> image;
    for (const Table& t : TABLES)
        for (const auto& operands : OPERANDS)
            for (int op = 0; op < 256; op++) {
                std::vector<uint8_t> bytes = instruction(t, op, operands);
                // The longest sequence is five bytes, so each record ends in at least three zero
                // bytes. These decode as one-byte NOPs, which lets the listing fall back into step
                // before the next record starts.
                bytes.resize(record, 0x00);
                image.insert(image.end(), bytes.begin(), bytes.end());
            }
    // The image is 7 * 3 * 256 * 8 = 43008 bytes, which fits the 64 KB that both put_bytes and the
    // listing's 16-bit addresses can hold.
    ASSERT_LE(image.size(), 0x10000u);
    put_bytes(origin, image);
    auto lines = z80dasm_lines(image, origin);
    ASSERT_FALSE(lines.empty());

    std::vector<std::string> faults;
    int compared = 0, unknown = 0;
    for (uint32_t a = origin; a < origin + image.size(); a += record) {
        DisasmLine ours = disassemble(read_test_memory, uint16_t(a));
        auto it = lines.find(uint16_t(a));
        std::string where = format_address(uint16_t(a));
        // A record start without a line means the listing ran across the boundary, so there is
        // nothing to compare.
        if (it == lines.end()) {
            faults.push_back(where + ": no z80dasm line");
            continue;
        }
        const OracleLine& theirs = it->second;
        if (is_z80dasm_illegal(theirs.text)) {
            // An ED code from the known gap may have a real name here. Anything else z80dasm gives
            // up on must be *NOP, and its length is not compared, since a DEFB line may cover a
            // different number of bytes.
            bool ed_gap = test_memory[a] == 0xED && z80dasm_lacks_ed(test_memory[a + 1]);
            if (ours.text != "*NOP" && !ed_gap) faults.push_back(where + ": " + ours.text + " / " + theirs.text);
            unknown++;
            continue;
        }
        if (ours.text != theirs.text || ours.length != theirs.length)
            faults.push_back(where + ": \"" + ours.text + "\" " + std::to_string(ours.length) + ", z80dasm \"" +
                             theirs.text + "\" " + std::to_string(theirs.length));
        compared++;
    }
    std::printf("z80dasm: %d lines agree, %d it cannot decode\n", compared, unknown);
    for (size_t i = 0; i < faults.size() && i < 40; i++) ADD_FAILURE() << faults[i];
    EXPECT_EQ(faults.size(), 0u);
}

}  // namespace
