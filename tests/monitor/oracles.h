// The disassembler oracles, libz80ex's z80ex_dasm and Debian's z80dasm, with
// their syntax brought to the monitor's: upper case, hexadecimal without
// prefix or suffix, the monitor's names (HX, SLI, "SUB A,n", "RST 38",
// "JP (IX)", "*NOP", "IM 0/1", RETN), signed displacements, absolute jump
// targets.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "monitor/disassembler.h"

// A 64 KB memory for the tests' own bytes, read by read_test_memory.
extern uint8_t test_memory[65536];
uint8_t read_test_memory(uint16_t address);
// Puts bytes at an address (wrapping) and returns the address.
uint16_t put_bytes(uint16_t address, const std::vector<uint8_t>& bytes);

struct OracleLine {
    std::string text;  // normalised
    int length = 0;
};

// z80ex_dasm over test_memory, in hexadecimal or decimal.
OracleLine z80ex_line(uint16_t address, bool decimal);

// z80dasm over an image loaded at `origin`: each line by its address. The
// instruction at an address is `bytes`' first bytes there. Empty when the
// program is missing.
std::map<uint16_t, OracleLine> z80dasm_lines(const std::vector<uint8_t>& image, uint16_t origin);
bool z80dasm_present();

// z80dasm's "defb" line for what it cannot decode: an ED code it does not
// know (one byte), a prefix without effect (with the next two bytes).
bool is_z80dasm_illegal(const std::string& text);
// The undocumented ED codes z80dasm lists as illegal: the NEG, RETN and IM
// duplicates, the second LD (nn),HL and LD HL,(nn), and OUT (C),0.
bool z80dasm_lacks_ed(uint8_t op);
