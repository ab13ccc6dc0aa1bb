/*
 * Runs two independent Z80 disassemblers and rewrites their output into the monitor's syntax, so
 * that tests can compare plain strings. One is called as a library and reads test_memory through a
 * callback; the other runs as a process on an image file, and its listing is parsed into a map by
 * address. Both paths put the text in upper case first, then apply regular expressions in a fixed
 * order, and end with the shared register and opcode names. ED names are corrected from the bytes
 * in test_memory, so these must be in place before z80ex_line is called.
 */
#include "oracles.h"

#include <z80ex_dasm.h>

#include <regex>
#include <sstream>

#include "cpu/helpers.h"
#include "support/test_support.h"

uint8_t test_memory[65536];
uint8_t read_test_memory(uint16_t address) { return test_memory[address]; }
uint16_t put_bytes(uint16_t address, const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); i++) test_memory[uint16_t(address + i)] = bytes[i];
    return address;
}

namespace {

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}
// Building a regex is slow and the same patterns run for thousands of lines, so each is compiled
// once. The returned reference stays valid because std::map does not move its elements on
// insertion.
const std::regex& compiled(const std::string& re) {
    static std::map<std::string, std::regex> cache;
    auto it = cache.find(re);
    if (it == cache.end()) it = cache.emplace(re, std::regex(re)).first;
    return it->second;
}
std::string replace(const std::string& s, const std::string& re, const std::string& with) {
    return std::regex_replace(s, compiled(re), with);
}

// The names both oracles share with each other but not with the monitor.
std::string common_names(std::string s) {
    s = replace(s, "\\bIX([HL])\\b", "$1X");
    s = replace(s, "\\bIY([HL])\\b", "$1Y");
    s = replace(s, "\\bSLL\\b", "SLI");
    return s;
}

// The ED codes whose second name the monitor uses: RETN for every ED x5 and
// ED xD but 4D, "IM 0/1" for the two undocumented IM codes.
std::string ed_names(std::string s, uint16_t address) {
    if (test_memory[address] != 0xED) return s;
    uint8_t op = test_memory[uint16_t(address + 1)];
    // The mask picks 45, 4D, 55, 5D and so on to 7D; 4D alone stays RETI.
    if ((op & 0xC7) == 0x45 && op != 0x4D) s = replace(s, "^RETI$", "RETN");
    if (op == 0x4E || op == 0x6E) s = "IM 0/1";
    return s;
}

uint8_t z80ex_read(Z80EX_WORD address, void*) { return test_memory[address]; }

}  // namespace

OracleLine z80ex_line(uint16_t address, bool decimal) {
    char buffer[128];
    int t, t2;
    int length = z80ex_dasm(buffer, sizeof buffer, decimal ? WORDS_DEC | BYTES_DEC : 0, &t, &t2, z80ex_read,
                            address, nullptr);
    std::string s = upper(buffer);
    // Immediate operands are recognised by the # here or by a leading digit in decimal, so this
    // must run before the # is stripped. SUB B and SUB (HL) stay unchanged.
    s = replace(s, "^SUB #", "SUB A,#");
    s = replace(s, "^SUB ([0-9])", "SUB A,$1");
    // Negative displacements come out as "+#FFFFFFFE" or "+-2".
    std::smatch m;
    // The low byte is negated: FE gives 256 - 254 = 2, so the text becomes "-02", and 80 becomes
    // "-80".
    if (std::regex_search(s, m, compiled("\\+#FFFFFF([0-9A-F]{2})")))
        s = m.prefix().str() + "-" + format_hex_byte(uint8_t(256 - std::stoi(m[1], nullptr, 16))) + m.suffix().str();
    s = replace(s, "\\+-", "-");
    s = replace(s, "#", "");
    s = replace(s, "^RST 0X0?([0-9A-F]+)$", "RST $1");
    s = replace(s, "^JP (HL|IX|IY)$", "JP ($1)");
    s = replace(s, "^LD_([AIR])_([AIR])$", "LD $1,$2");
    s = replace(s, "^IN_F \\(C\\)$", "IN (C)");
    s = replace(s, "^NOP\\*$", "*NOP");
    s = ed_names(common_names(s), address);
    return {s, length};
}

bool z80dasm_present() { return run_process({"sh", "-c", "command -v z80dasm"}).exit_code == 0; }

std::map<uint16_t, OracleLine> z80dasm_lines(const std::vector<uint8_t>& image, uint16_t origin) {
    std::map<uint16_t, OracleLine> lines;
    TempDir dir;
    write_file_bytes(dir.file("image.bin"), image);
    ProcessResult r = run_process({"z80dasm", "-u", "-a", "-g", std::to_string(origin), dir.file("image.bin")});
    if (r.exit_code != 0) return lines;
    std::istringstream in(r.out);
    std::string line;
    const std::regex listed("^\\t(.*?)\\t+;([0-9a-f]{4})$");
    uint16_t previous = 0;
    bool first = true;
    while (std::getline(in, line)) {
        std::smatch m;
        if (!std::regex_match(line, m, listed)) continue;
        uint16_t address = uint16_t(std::stoi(m[2], nullptr, 16));
        std::string s = upper(m[1]);
        // A line's length is known only when the next one arrives, as the distance between their
        // addresses. DEFB lines take part too, so this comes before their early exit.
        if (!first) lines[previous].length = uint16_t(address - previous);
        first = false;
        previous = address;
        if (s.starts_with("DEFB")) {
            lines[address] = {s};
            continue;
        }
        s = replace(s, "\\s+$", "");
        // Numbers: "034H", "08734H", "38H" (z80dasm pads a leading zero).
        s = replace(s, "\\b0?([0-9A-F]{2}|[0-9A-F]{4})H\\b", "$1");
        // A relative target is written as an offset from the instruction's own address: "$-2" at
        // 0010 becomes 000E, wrapping at 16 bits.
        std::smatch rel;
        if (std::regex_search(s, rel, compiled("\\$([+-][0-9]+)")))
            s = rel.prefix().str() + format_hex_word(uint16_t(address + std::stoi(rel[1]))) + rel.suffix().str();
        s = replace(s, "^SUB ([0-9A-F]{2})$", "SUB A,$1");
        s = replace(s, "^IN F,\\(C\\)$", "IN (C)");
        // The copying DD CB forms: "RLC (IX+D) & LD E,(IX+D)"; BIT copies nothing.
        s = replace(s, "^(BIT [0-7],\\(I[XY][^)]*\\)) & LD .*$", "$1");
        // "RLC (IX+05) & LD E,(IX+05)" becomes "LD E,RLC (IX+05)". RES and SET have a comma before
        // the bracket instead of a space, so they need the next pattern.
        s = replace(s, "^(.*) (\\(I[XY][^)]*\\)) & LD ([A-L]),.*$", "LD $3,$1 $2");
        s = replace(s, "^((RES|SET) [0-7],)(\\(I[XY][^)]*\\)) & LD ([A-L]),.*$", "LD $4,$1$3");
        lines[address] = {common_names(s)};
    }
    // The last line has no successor, so the end of the image closes it.
    if (!first) lines[previous].length = int(origin + image.size()) - previous;
    return lines;
}

bool is_z80dasm_illegal(const std::string& text) { return text.starts_with("DEFB"); }

// Each mask matches a column of eight codes, from which the ones z80dasm does know are taken out:
// 44 for NEG, 45 and 4D for the returns, 46, 56 and 5E for IM.
bool z80dasm_lacks_ed(uint8_t op) {
    bool neg = (op & 0xC7) == 0x44 && op != 0x44;
    bool retn = (op & 0xC7) == 0x45 && op != 0x45 && op != 0x4D;
    bool im = (op & 0xC7) == 0x46 && op != 0x46 && op != 0x56 && op != 0x5E;
    return neg || retn || im || op == 0x63 || op == 0x6B || op == 0x71;
}
