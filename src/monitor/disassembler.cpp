/*
 * Turns the bytes at an address into one line of Z80 text and a length. disassemble picks a
 * decoder from the first byte, and for DD and FD from the second as well; that decoder looks its
 * opcode up in a mnemonic table, and most also consult a table of operand kinds that says how
 * operand bytes join the text. Memory is reached only through the ByteReader passed in, so the
 * same rules serve different memories. The disasm_ functions at the end bind the decoders to main
 * memory and to disasm_address, which must be set before the call.
 */
#include "monitor/disassembler.h"

#include "cpu/helpers.h"
#include "cpu/memory.h"
#include "monitor/disasm_tables.h"
#include "monitor/monitor_state.h"

namespace {

// Offsets count from the instruction's first byte, prefix included. The cast wraps the sum to 16
// bits, so offset 1 at address 0xFFFF reads 0x0000.
struct Instruction {
    ByteReader read;
    uint16_t address;

    uint8_t byte(int offset) const { return read(uint16_t(address + offset)); }
    uint16_t word(int offset) const { return make_word(byte(offset), byte(offset + 1)); }
};

// The argument's type picks the overload and with it the hexadecimal width, so operands must stay
// uint8_t or uint16_t up to this call.
std::string number(uint8_t value) {
    return number_base == 0 ? format_hex_byte(value) : std::to_string(value);
}
std::string number(uint16_t value) {
    return number_base == 0 ? format_hex_word(value) : std::to_string(value);
}
std::string displacement(uint8_t d) {
    return number_base == 0 ? format_disp_hex(d) : format_disp_decimal(d);
}
std::string str(const Mnemonic& m) { return std::string(m.view()); }

// The operand kinds shared by the unprefixed, index and ED decoders; the
// operands start at `at`.
std::string complete(const Instruction& in, uint8_t kind, const Mnemonic& t, int at) {
    // For OPERAND_STORE the table entry is the source written after the address, not the start of
    // the line; in the other cases that use it, the entry comes first.
    switch (kind) {
    case OPERAND_WORD: return str(t) + number(in.word(at));
    case OPERAND_INDIRECT: return str(t) + "(" + number(in.word(at)) + ")";
    case OPERAND_BYTE: return str(t) + number(in.byte(at));
    case OPERAND_STORE: return "LD (" + number(in.word(at)) + ")," + str(t);
    case OPERAND_UNDEFINED: return "*NOP";
    default: return str(t);
    }
}

std::string decode_index(const Instruction& in, const disasm_gen::Table& mnemonics,
                         const char* reg) {
    // Byte 0 is the prefix, so the opcode is byte 1 and a displacement byte 2. An immediate after
    // a displacement is therefore byte 3, while operands without a displacement start at 2.
    uint8_t op = in.byte(1);
    const Mnemonic& t = mnemonics[op];
    auto operand = [&] { return std::string("(") + reg + displacement(in.byte(2)) + ")"; };
    switch (index_operand_kinds[op]) {
    case OPERAND_INDEXED: return str(t) + operand();
    case OPERAND_INDEXED_BYTE: return "LD " + operand() + "," + number(in.byte(3));
    case OPERAND_INDEXED_STORE: return "LD " + operand() + "," + str(t);
    default: return complete(in, index_operand_kinds[op], t, 2);
    }
}

std::string decode_indexed_bit(const Instruction& in, const char* reg) {
    // Here the displacement comes before the opcode: prefix, CB, displacement, opcode. That is why
    // byte 3 selects the mnemonic.
    return str(xxcb_mnemonics[in.byte(3)]) + "(" + reg + displacement(in.byte(2)) + ")";
}

}  // namespace

std::string format_disp_hex(uint8_t d) {
    std::string s(1, d < 0x80 ? '+' : '-');
    // From 0x80 up the byte is negative and its magnitude is 256 - d: 0xFB gives 5, shown as
    // "-05", and 0x80 gives 128, which still fits the byte.
    return s += format_hex_byte(d < 0x80 ? d : uint8_t(256 - d));
}
std::string format_disp_decimal(uint8_t d) {
    std::string s(1, d < 0x80 ? '+' : '-');
    return s += std::to_string(d < 0x80 ? d : 256 - d);
}

std::string decode_base(ByteReader read, uint16_t address) {
    Instruction in{read, address};
    uint8_t op = in.byte(0);
    const Mnemonic& t = base_mnemonics[op];
    switch (base_operand_kinds[op]) {
    // The displacement counts from the next instruction, two bytes on: at 0x8000 a displacement of
    // 5 shows the target 0x8007.
    case OPERAND_RELATIVE: return str(t) + number(add_displacement(uint16_t(address + 2), in.byte(1)));
    case OPERAND_OUT: return "OUT (" + number(in.byte(1)) + "),A";
    case OPERAND_IN: return "IN A,(" + number(in.byte(1)) + ")";
    default: return complete(in, base_operand_kinds[op], t, 1);
    }
}
std::string decode_cb(ByteReader read, uint16_t address) {
    return str(cb_mnemonics[read(uint16_t(address + 1))]);
}
std::string decode_ddcb(ByteReader read, uint16_t address) {
    return decode_indexed_bit({read, address}, "IX");
}
std::string decode_fdcb(ByteReader read, uint16_t address) {
    return decode_indexed_bit({read, address}, "IY");
}
std::string decode_dd(ByteReader read, uint16_t address) {
    return decode_index({read, address}, dd_mnemonics, "IX");
}
std::string decode_fd(ByteReader read, uint16_t address) {
    return decode_index({read, address}, fd_mnemonics, "IY");
}
std::string decode_ed(ByteReader read, uint16_t address) {
    Instruction in{read, address};
    uint8_t op = in.byte(1);
    return complete(in, ed_operand_kinds[op], ed_mnemonics[op], 2);
}

DisasmLine disassemble(ByteReader read, uint16_t address) {
    // Both bytes are read whatever the first one is, so even a one-byte instruction makes the
    // reader fetch the address after it.
    uint8_t b0 = read(address), b1 = read(uint16_t(address + 1));
    switch (b0) {
    case 0xCB: return {decode_cb(read, address), 2};
    case 0xDD:
    case 0xFD: {
        bool ix = b0 == 0xDD;
        if (b1 == 0xCB) return {ix ? decode_ddcb(read, address) : decode_fdcb(read, address), 4};
        std::string text = ix ? decode_dd(read, address) : decode_fd(read, address);
        // index_lengths leaves out the prefix, hence the 1 added; an entry of 0 gives the one-byte
        // line of a prefix without effect.
        return {text, uint8_t(index_lengths[b1] + 1)};
    }
    // A zero in ed_lengths marks an undefined code, which still takes up the prefix and the code
    // byte.
    case 0xED: return {decode_ed(read, address), uint8_t(ed_lengths[b1] ? ed_lengths[b1] + 1 : 2)};
    default: return {decode_base(read, address), base_lengths[b0]};
    }
}

uint8_t read_main_memory(uint16_t address) { return read_byte(address); }

namespace {
uint16_t main_address() { return uint16_t(disasm_address); }
}  // namespace

std::string disasm_base() { return decode_base(read_main_memory, main_address()); }
std::string disasm_cb() { return decode_cb(read_main_memory, main_address()); }
std::string disasm_ddcb() { return decode_ddcb(read_main_memory, main_address()); }
std::string disasm_fdcb() { return decode_fdcb(read_main_memory, main_address()); }
std::string disasm_dd() { return decode_dd(read_main_memory, main_address()); }
std::string disasm_fd() { return decode_fd(read_main_memory, main_address()); }
std::string disasm_ed() { return decode_ed(read_main_memory, main_address()); }
DisasmLine disasm_instruction() { return disassemble(read_main_memory, main_address()); }
