// The monitor's Z80 disassembler: one instruction as one line of text, in
// hexadecimal or decimal by number_base. It exists twice with the same
// tables and rules: the main copy reads the Spectrum's memory at
// disasm_address, the General Sound copy the card's memory at
// gs_disasm_address; only the byte reader differs.
#pragma once
#include <cstdint>
#include <string>

// Reads one byte of the disassembled memory; words are two reads, low byte
// first, the address wrapping from 0xFFFF to 0x0000.
using ByteReader = uint8_t (*)(uint16_t address);

// The decoders over any memory. `address` is the instruction's first byte
// (its prefix byte for prefixed instructions).
std::string decode_base(ByteReader read, uint16_t address);
std::string decode_cb(ByteReader read, uint16_t address);
std::string decode_ddcb(ByteReader read, uint16_t address);
std::string decode_fdcb(ByteReader read, uint16_t address);
std::string decode_dd(ByteReader read, uint16_t address);
std::string decode_fd(ByteReader read, uint16_t address);
std::string decode_ed(ByteReader read, uint16_t address);

// A displacement byte: "+05" / "-80", or "+5" / "-128" in decimal.
std::string format_disp_hex(uint8_t displacement);
std::string format_disp_decimal(uint8_t displacement);

struct DisasmLine {
    std::string text;
    uint8_t length;  // 1-4 bytes
};
// The decoder chosen by the first byte (and for DD/FD the second), and the
// instruction's length: a DD or FD that has no effect is a one-byte "*NOP"
// line, an undefined ED code a two-byte one.
DisasmLine disassemble(ByteReader read, uint16_t address);

// The main copy, at disasm_address through read_byte.
std::string disasm_base();
std::string disasm_cb();
std::string disasm_ddcb();
std::string disasm_fdcb();
std::string disasm_dd();
std::string disasm_fd();
std::string disasm_ed();
DisasmLine disasm_instruction();
uint8_t read_main_memory(uint16_t address);

// The General Sound copy, at gs_disasm_address through the card's reader.
std::string gs_disasm_base();
std::string gs_disasm_cb();
std::string gs_disasm_ddcb();
std::string gs_disasm_fdcb();
std::string gs_disasm_dd();
std::string gs_disasm_fd();
std::string gs_disasm_ed();
DisasmLine gs_disasm_instruction();
uint8_t read_gs_memory(uint16_t address);
