// Small file and register helpers shared by the media loaders and writers.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cpu/registers.h"
#include "frontend/files.h"

// Reads up to `count` bytes; returns how many were there.
uint32_t read_bytes(DataFile& file, void* buffer, uint32_t count);
// Reads exactly `count` bytes; a file that ends first is reported with the
// length it needed.
void read_exact(DataFile& file, void* buffer, uint32_t count);
// Opens the file through open_file_or_fail and reads it whole.
std::vector<uint8_t> read_whole_file(const std::string& path);
// Replaces a user file with `data` through the temporary-and-rename save.
void write_whole_file(const std::string& path, const std::vector<uint8_t>& data);

// A register field of a snapshot layout: where it sits and what it holds.
// Pairs take two bytes, low byte first; the rest take one.
enum class Reg : uint8_t {
    A, F, A_ALT, F_ALT, B, C, D, E, H, L, B_ALT, C_ALT, D_ALT, E_ALT, H_ALT, L_ALT, I, R,
    BC, DE, HL, BC_ALT, DE_ALT, HL_ALT, IX, IY, SP, PC,
};
struct RegisterField {
    uint16_t offset;
    Reg reg;
};
// A layout's fields into a register file, and a register file into a
// layout; R as it stands (savers fold the M1 count first), and the main
// CPU's R loaded leaves no M1 cycles pending. One table per layout drives
// both directions.
void read_register_fields(const uint8_t* in, std::span<const RegisterField> layout, Z80Registers& regs = cpu);
void write_register_fields(uint8_t* out, std::span<const RegisterField> layout, const Z80Registers& regs = cpu);

// Little-endian fields of a byte buffer.
inline uint16_t get_le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t get_le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void put_le16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// num / den rounded to the nearest integer, halves to even.
uint64_t divide_round_even(uint64_t num, uint64_t den);
