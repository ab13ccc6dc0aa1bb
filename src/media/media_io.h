// Small file and register helpers shared by the media loaders and writers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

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

// Register bytes inside the packed AF slot.
uint8_t get_a();
uint8_t get_f();
uint8_t get_a_alt();
uint8_t get_f_alt();
void set_a(uint8_t v);
void set_f(uint8_t v);
void set_a_alt(uint8_t v);
void set_f_alt(uint8_t v);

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
