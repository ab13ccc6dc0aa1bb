// The disassembler's tables, one entry per opcode byte, generated at compile
// time from the opcode families (x = bits 7-6, y = bits 5-3, z = bits 2-0).
// The unprefixed table and the two index tables come from one generator, so
// an IX or IY form is the unprefixed form with HL, H, L and (HL) renamed.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

// A table text of at most 11 characters.
struct Mnemonic {
    char chars[11] = {};
    uint8_t size = 0;
    constexpr std::string_view view() const { return {chars, size}; }
};

// How a decoder completes the table text T; n and nn are the operand byte
// and word, d the displacement.
enum : uint8_t {
    OPERAND_NONE = 0,           // T
    OPERAND_WORD = 1,           // T + nn
    OPERAND_INDIRECT = 2,       // T + "(" + nn + ")"
    OPERAND_BYTE = 3,           // T + n
    OPERAND_STORE = 4,          // "LD (" + nn + ")," + T
    OPERAND_RELATIVE = 5,       // T + the jump target
    OPERAND_OUT = 6,            // "OUT (" + n + "),A"
    OPERAND_IN = 7,             // "IN A,(" + n + ")"
    OPERAND_UNDEFINED = 8,      // "*NOP": no such instruction (ED) or the prefix has no effect
    OPERAND_INDEXED = 9,        // T + "(IX" + d + ")"
    OPERAND_INDEXED_BYTE = 10,  // "LD (IX" + d + ")," + n
    OPERAND_INDEXED_STORE = 11, // "LD (IX" + d + ")," + T
};

// Lengths of the prefix entries of base_lengths; never instruction lengths.
constexpr uint8_t LENGTH_MARK_CB = 5, LENGTH_MARK_DD = 6, LENGTH_MARK_ED = 7, LENGTH_MARK_FD = 8;
// index_lengths entry of DD CB / FD CB, which the indexed-bit decoder takes.
constexpr uint8_t LENGTH_MARK_INDEX_CB = 9;

namespace disasm_gen {

using Table = std::array<Mnemonic, 256>;
using Bytes = std::array<uint8_t, 256>;

constexpr Mnemonic text(std::string_view a, std::string_view b = {}, std::string_view c = {},
                        std::string_view d = {}) {
    Mnemonic m;
    for (std::string_view part : {a, b, c, d})
        for (char ch : part) {
            if (m.size == sizeof m.chars) throw "table text longer than 11 characters";
            m.chars[m.size++] = ch;
        }
    return m;
}

constexpr std::string_view R8[8] = {"B", "C", "D", "E", "H", "L", "(HL)", "A"};
constexpr std::string_view CONDITIONS[8] = {"NZ", "Z", "NC", "C", "PO", "PE", "P", "M"};
constexpr std::string_view ALU[8] = {"ADD A,", "ADC A,", "SUB ", "SBC A,",
                                     "AND ",   "XOR ",   "OR ",  "CP "};
constexpr std::string_view ALU_IMMEDIATE[8] = {"ADD A,", "ADC A,", "SUB A,", "SBC A,",
                                               "AND ",   "XOR ",   "OR ",    "CP "};
constexpr std::string_view SHIFTS[8] = {"RLC", "RRC", "RL", "RR", "SLA", "SRA", "SLI", "SRL"};
constexpr std::string_view BITS[8] = {"0", "1", "2", "3", "4", "5", "6", "7"};
constexpr std::string_view PAIRS[4] = {"BC", "DE", "HL", "SP"};
constexpr std::string_view STACK_PAIRS[4] = {"BC", "DE", "HL", "AF"};
constexpr std::string_view RESTARTS[8] = {"RST 0",  "RST 8",  "RST 10", "RST 18",
                                          "RST 20", "RST 28", "RST 30", "RST 38"};
constexpr std::string_view ACCUMULATOR_OPS[8] = {"RLCA", "RRCA", "RLA", "RRA",
                                                 "DAA",  "CPL",  "SCF", "CCF"};

struct Entry {
    Mnemonic text;
    uint8_t kind = OPERAND_NONE;
    uint8_t length = 1;
};

// Which register HL's place names: HL itself, IX (DD) or IY (FD).
enum Index { INDEX_HL, INDEX_IX, INDEX_IY };

// Names the registers of one opcode under an index prefix and notes whether
// the prefix changed any of them (if not, the prefix has no effect).
struct Namer {
    Index index;
    bool renamed = false;

    constexpr std::string_view pair(int p) {
        if (p != 2 || index == INDEX_HL) return PAIRS[p];
        renamed = true;
        return index == INDEX_IX ? "IX" : "IY";
    }
    constexpr std::string_view stack_pair(int p) { return p == 2 ? pair(2) : STACK_PAIRS[p]; }
    // B..A with H and L renamed; r = 6 is handled by the callers.
    constexpr std::string_view reg(int r) {
        if ((r != 4 && r != 5) || index == INDEX_HL) return R8[r];
        renamed = true;
        if (index == INDEX_IX) return r == 4 ? "HX" : "LX";
        return r == 4 ? "HY" : "LY";
    }
};

// An instruction whose only memory operand is (HL): unprefixed it reads
// T + "(HL)"; indexed, the displacement follows the opcode.
constexpr Entry memory_operand(Index index, std::string_view before, std::string_view after = {}) {
    if (index == INDEX_HL) return {text(before, "(HL)", after)};
    return {text(before), OPERAND_INDEXED, 2};
}

constexpr Entry base_or_index_entry(int op, Index index) {
    const int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
    Namer n{index};
    Entry e;
    bool memory = false;  // forms with (HL) set their own kind and length
    switch (x) {
    case 0:
        switch (z) {
        case 0:
            if (y == 0) e = {text("NOP")};
            else if (y == 1) e = {text("EX AF,AF'")};
            else if (y == 2) e = {text("DJNZ "), OPERAND_RELATIVE, 2};
            else if (y == 3) e = {text("JR "), OPERAND_RELATIVE, 2};
            else e = {text("JR ", CONDITIONS[y - 4], ","), OPERAND_RELATIVE, 2};
            break;
        case 1:
            if (q == 0) e = {text("LD ", n.pair(p), ","), OPERAND_WORD, 3};
            else e = {text("ADD ", n.pair(2), ",", n.pair(p))};
            break;
        case 2:
            if (p < 2) {
                std::string_view mem = p == 0 ? "(BC)" : "(DE)";
                e = q == 0 ? Entry{text("LD ", mem, ",A")} : Entry{text("LD A,", mem)};
            } else {
                std::string_view reg = p == 2 ? n.pair(2) : "A";
                e = q == 0 ? Entry{text(reg), OPERAND_STORE, 3}
                           : Entry{text("LD ", reg, ","), OPERAND_INDIRECT, 3};
            }
            break;
        case 3: e = {text(q == 0 ? "INC " : "DEC ", n.pair(p))}; break;
        case 4:
        case 5: {
            std::string_view op_text = z == 4 ? "INC " : "DEC ";
            if (y == 6) {
                e = memory_operand(index, op_text);
                memory = true;
            } else {
                e = {text(op_text, n.reg(y))};
            }
            break;
        }
        case 6:
            if (y == 6) {
                e = index == INDEX_HL ? Entry{text("LD (HL),"), OPERAND_BYTE, 2}
                                      : Entry{text(""), OPERAND_INDEXED_BYTE, 3};
                memory = true;
            } else {
                e = {text("LD ", n.reg(y), ","), OPERAND_BYTE, 2};
            }
            break;
        default: e = {text(ACCUMULATOR_OPS[y])}; break;
        }
        break;
    case 1:
        // Beside (HL), H and L keep their names: LD H,(IX+d), LD (IX+d),L.
        if (op == 0x76) e = {text("HALT")};
        else if (y == 6) {
            e = index == INDEX_HL ? Entry{text("LD (HL),", R8[z])}
                                  : Entry{text(R8[z]), OPERAND_INDEXED_STORE, 2};
            memory = true;
        } else if (z == 6) {
            e = memory_operand(index, text("LD ", R8[y], ",").view());
            memory = true;
        } else {
            e = {text("LD ", n.reg(y), ",", n.reg(z))};
        }
        break;
    case 2:
        if (z == 6) {
            e = memory_operand(index, ALU[y]);
            memory = true;
        } else {
            e = {text(ALU[y], n.reg(z))};
        }
        break;
    default:
        switch (z) {
        case 0: e = {text("RET ", CONDITIONS[y])}; break;
        case 1:
            if (q == 0) e = {text("POP ", n.stack_pair(p))};
            else if (p == 0) e = {text("RET")};
            else if (p == 1) e = {text("EXX")};
            else if (p == 2) e = {text("JP (", n.pair(2), ")")};
            else e = {text("LD SP,", n.pair(2))};
            break;
        case 2: e = {text("JP ", CONDITIONS[y], ","), OPERAND_WORD, 3}; break;
        case 3:
            switch (y) {
            case 0: e = {text("JP "), OPERAND_WORD, 3}; break;
            case 1:
                if (index != INDEX_HL) return {text(""), OPERAND_UNDEFINED, LENGTH_MARK_INDEX_CB};
                e = {text(""), OPERAND_NONE, LENGTH_MARK_CB};
                break;
            case 2: e = {text(""), OPERAND_OUT, 2}; break;
            case 3: e = {text(""), OPERAND_IN, 2}; break;
            case 4: e = {text("EX (SP),", n.pair(2))}; break;
            case 5: e = {text("EX DE,HL")}; break;  // never renamed
            case 6: e = {text("DI")}; break;
            default: e = {text("EI")}; break;
            }
            break;
        case 4: e = {text("CALL ", CONDITIONS[y], ","), OPERAND_WORD, 3}; break;
        case 5:
            if (q == 0) e = {text("PUSH ", n.stack_pair(p))};
            else if (p == 0) e = {text("CALL "), OPERAND_WORD, 3};
            else {
                constexpr uint8_t marks[4] = {0, LENGTH_MARK_DD, LENGTH_MARK_ED, LENGTH_MARK_FD};
                e = {text(""), OPERAND_NONE, marks[p]};
            }
            break;
        case 6: e = {text(ALU_IMMEDIATE[y]), OPERAND_BYTE, 2}; break;
        default: e = {text(RESTARTS[y])}; break;
        }
        break;
    }
    if (index != INDEX_HL && !memory && !n.renamed) return {text(""), OPERAND_UNDEFINED, 0};
    return e;
}

constexpr Entry ed_entry(int op) {
    const int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
    constexpr Entry undefined{text(""), OPERAND_UNDEFINED, 0};
    if (x == 1) {
        switch (z) {
        case 0: return {y == 6 ? text("IN (C)") : text("IN ", R8[y], ",(C)")};
        case 1: return {y == 6 ? text("OUT (C),0") : text("OUT (C),", R8[y])};
        case 2: return {text(q == 0 ? "SBC HL," : "ADC HL,", PAIRS[p])};
        case 3:
            return q == 0 ? Entry{text(PAIRS[p]), OPERAND_STORE, 3}
                          : Entry{text("LD ", PAIRS[p], ","), OPERAND_INDIRECT, 3};
        case 4: return {text("NEG")};
        case 5: return {text(op == 0x4D ? "RETI" : "RETN")};
        case 6: {
            constexpr std::string_view modes[4] = {"IM 0", "IM 0/1", "IM 1", "IM 2"};
            return {text(modes[y & 3])};
        }
        default: {
            constexpr std::string_view specials[6] = {"LD I,A", "LD R,A", "LD A,I",
                                                      "LD A,R", "RRD",    "RLD"};
            return y < 6 ? Entry{text(specials[y])} : undefined;
        }
        }
    }
    if (x == 2 && y >= 4 && z <= 3) {
        constexpr std::string_view block[4][4] = {{"LDI", "CPI", "INI", "OUTI"},
                                                  {"LDD", "CPD", "IND", "OUTD"},
                                                  {"LDIR", "CPIR", "INIR", "OTIR"},
                                                  {"LDDR", "CPDR", "INDR", "OTDR"}};
        return {text(block[y - 4][z])};
    }
    return undefined;
}

constexpr Mnemonic cb_text(int op) {
    const int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    constexpr std::string_view ops[4] = {"", "BIT ", "RES ", "SET "};
    if (x == 0) return text(SHIFTS[y], " ", R8[z]);
    return text(ops[x], BITS[y], ",", R8[z]);
}

// The text before "(IX+d)": the operation, preceded by the register load of
// the undocumented copying forms (BIT never copies).
constexpr Mnemonic xxcb_text(int op) {
    const int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    constexpr std::string_view ops[4] = {"", "BIT ", "RES ", "SET "};
    Mnemonic operation = x == 0 ? text(SHIFTS[y], " ") : text(ops[x], BITS[y], ",");
    if (z == 6 || x == 1) return operation;
    return text("LD ", R8[z], ",", operation.view());
}

template <class F>
constexpr auto make_table(F f) {
    std::array<decltype(f(0)), 256> t{};
    for (int op = 0; op < 256; op++) t[size_t(op)] = f(op);
    return t;
}
using Entries = std::array<Entry, 256>;
constexpr Table texts(const Entries& e) { return make_table([&](int op) { return e[size_t(op)].text; }); }
constexpr Bytes kinds(const Entries& e) { return make_table([&](int op) { return e[size_t(op)].kind; }); }
constexpr Bytes lengths(const Entries& e) { return make_table([&](int op) { return e[size_t(op)].length; }); }

constexpr Entries BASE = make_table([](int op) { return base_or_index_entry(op, INDEX_HL); });
constexpr Entries IX = make_table([](int op) { return base_or_index_entry(op, INDEX_IX); });
constexpr Entries IY = make_table([](int op) { return base_or_index_entry(op, INDEX_IY); });
constexpr Entries ED = make_table(ed_entry);

}  // namespace disasm_gen

inline constexpr disasm_gen::Table base_mnemonics = disasm_gen::texts(disasm_gen::BASE);
inline constexpr disasm_gen::Bytes base_operand_kinds = disasm_gen::kinds(disasm_gen::BASE);
inline constexpr disasm_gen::Bytes base_lengths = disasm_gen::lengths(disasm_gen::BASE);

inline constexpr disasm_gen::Table cb_mnemonics = disasm_gen::make_table(disasm_gen::cb_text);
inline constexpr disasm_gen::Table xxcb_mnemonics = disasm_gen::make_table(disasm_gen::xxcb_text);

inline constexpr disasm_gen::Table ed_mnemonics = disasm_gen::texts(disasm_gen::ED);
inline constexpr disasm_gen::Bytes ed_operand_kinds = disasm_gen::kinds(disasm_gen::ED);
// Bytes after the ED prefix; 0 for an undefined code.
inline constexpr disasm_gen::Bytes ed_lengths = disasm_gen::lengths(disasm_gen::ED);

inline constexpr disasm_gen::Table dd_mnemonics = disasm_gen::texts(disasm_gen::IX);
inline constexpr disasm_gen::Table fd_mnemonics = disasm_gen::texts(disasm_gen::IY);
// Shared by DD and FD: the two differ only in the register names.
inline constexpr disasm_gen::Bytes index_operand_kinds = disasm_gen::kinds(disasm_gen::IX);
// Bytes after the DD/FD prefix; 0 where the prefix has no effect.
inline constexpr disasm_gen::Bytes index_lengths = disasm_gen::lengths(disasm_gen::IX);
static_assert(disasm_gen::kinds(disasm_gen::IY) == index_operand_kinds &&
              disasm_gen::lengths(disasm_gen::IY) == index_lengths);

namespace disasm_gen {
constexpr size_t longest(const Table& t) {
    size_t n = 0;
    for (const Mnemonic& m : t) n = m.size > n ? m.size : n;
    return n;
}
}  // namespace disasm_gen
static_assert(disasm_gen::longest(base_mnemonics) <= 10 && disasm_gen::longest(cb_mnemonics) <= 10 &&
              disasm_gen::longest(xxcb_mnemonics) <= 11 && disasm_gen::longest(ed_mnemonics) <= 9 &&
              disasm_gen::longest(dd_mnemonics) <= 10 && disasm_gen::longest(fd_mnemonics) <= 10);
