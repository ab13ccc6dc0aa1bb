// Shared set-up of the media tests.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Settings to their defaults, memory and CPU cleared, the standard 48K map
// (ROM page 9 at 0000, RAM pages 5, 2, 0) in both page tables.
void reset_media_state();
// Maps RAM page `page_c000` at 0xC000 on top of the standard layout.
void map_standard_pages(uint8_t page_c000 = 0);
// Fills a 16 KB memory page with bytes from a seeded generator.
void fill_page(uint32_t page, uint32_t seed);
std::vector<uint8_t> random_bytes(size_t count, uint32_t seed);
// The blocks of a TAP file, without their length words.
std::vector<std::vector<uint8_t>> tap_blocks(const std::vector<uint8_t>& tap);

std::string sha1_hex(const uint8_t* data, size_t length);
std::string page_sha1(uint32_t page);

// snapdump's view of a snapshot: register lines ("PC" -> 0x1234, ...) and
// RAM page hashes by bank number.
struct SnapDump {
    std::map<std::string, uint32_t> regs;
    std::map<int, std::string> ram_pages;
    std::string machine;
};
SnapDump run_snapdump(const std::string& path);
