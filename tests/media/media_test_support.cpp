/*
 * Gives the media tests a known machine, repeatable bytes and a way to compare memory with an
 * outside tool. reset_media_state brings the global machine state to a plain 128K Pentagon and
 * finishes with map_standard_pages, which tests can also call alone to restore the paging. Pages
 * filled from a seed can be recognised later by their SHA-1, and page_sha1 gives it in the form in
 * which run_snapdump collects the hashes printed by snapdump.
 */
#include "machine/ports.h"
#include "media_test_support.h"

#include <cstring>
#include <random>
#include <sstream>

#include "cpu/memory.h"
#include "cpu/registers.h"
#include "frontend/settings.h"
#include "machine/machine_state.h"
#include "machine/paging.h"
#include "support/test_support.h"

// The 64 KB address space is 32 windows of 0x800 bytes, eight to a page. Window 25, address
// 0xC800, thus maps to offset 0x800 of page_c000. Only the two tables change; the port values and
// upper_ram_bank stay as they are.
void map_standard_pages(uint8_t page_c000) {
    const uint32_t pages[4] = {PAGE_ROM_48, 5, 2, page_c000};
    for (int k = 0; k < 32; k++) {
        uint32_t base = pages[k / 8] * PAGE_SIZE + (k % 8) * 0x800;
        read_page_table[k] = base;
        // Writes below 0x4000 go to a sink page, so a program cannot change the ROM that it reads
        // there.
        write_page_table[k] = k < 8 ? PAGE_ROM_SINK * PAGE_SIZE + (k % 8) * 0x800 : base;
    }
}

void reset_media_state() {
    set_default_settings();
    // Clears the ROM pages too, as they lie in the same array; a test that needs ROM contents must
    // put them in afterwards.
    std::memset(memory, 0, sizeof memory);
    cpu = Z80Registers{};
    m1_count = 0;
    machine_model = MODEL_PENTAGON;
    machine_submodel = SUBMODEL_128K;
    select_port_decoders();
    frame_length = 71680;
    port_7ffd = port_1ffd = port_dffd = port_eff7 = 0;
    paging_enabled = 1;
    upper_ram_bank = 0;
    normal_screen = 1;
    map_standard_pages(0);
}

// The standard fixes the output of mt19937, so a seed gives the same bytes on each platform, and a
// shorter request is the start of a longer one.
std::vector<uint8_t> random_bytes(size_t count, uint32_t seed) {
    std::mt19937 gen(seed);
    std::vector<uint8_t> out(count);
    for (auto& b : out) b = uint8_t(gen());
    return out;
}

// Drops the two length bytes and keeps flag and checksum in each block. The lengths are used as
// they stand, so tap must be a complete TAP file.
std::vector<std::vector<uint8_t>> tap_blocks(const std::vector<uint8_t>& tap) {
    std::vector<std::vector<uint8_t>> blocks;
    for (size_t at = 0; at + 2 <= tap.size();) {
        size_t length = tap[at] | tap[at + 1] << 8;
        blocks.emplace_back(tap.begin() + at + 2, tap.begin() + at + 2 + length);
        at += 2 + length;
    }
    return blocks;
}

void fill_page(uint32_t page, uint32_t seed) {
    auto bytes = random_bytes(PAGE_SIZE, seed);
    std::memcpy(memory + page * PAGE_SIZE, bytes.data(), PAGE_SIZE);
}

namespace {

// n must be 1 to 31: with 0 the right shift would be by 32, which is undefined.
uint32_t rotl(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

}  // namespace

std::string sha1_hex(const uint8_t* data, size_t length) {
    uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::vector<uint8_t> msg(data, data + length);
    uint64_t bits = uint64_t(length) * 8;
    // Padding: 0x80, zeros up to 56 modulo 64, then the bit count in 8 bytes, high byte first. 55
    // bytes of data still fit one chunk, 56 need two.
    msg.push_back(0x80);
    while (msg.size() % 64 != 56) msg.push_back(0);
    for (int i = 7; i >= 0; i--) msg.push_back(uint8_t(bits >> (8 * i)));
    for (size_t chunk = 0; chunk < msg.size(); chunk += 64) {
        uint32_t w[80];
        for (int i = 0; i < 16; i++)
            w[i] = uint32_t(msg[chunk + 4 * i]) << 24 | uint32_t(msg[chunk + 4 * i + 1]) << 16 |
                   uint32_t(msg[chunk + 4 * i + 2]) << 8 | msg[chunk + 4 * i + 3];
        for (int i = 16; i < 80; i++) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; i++) {
            uint32_t f, k;
            if (i < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999;
            } else if (i < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1;
            } else if (i < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6;
            }
            uint32_t t = rotl(a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = rotl(b, 30);
            b = a;
            a = t;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }
    char out[41];
    // Each call writes 8 digits and a terminator, which the next one overwrites; the last lands in
    // out[40].
    for (int i = 0; i < 5; i++) std::snprintf(out + 8 * i, 9, "%08x", h[i]);
    return out;
}

std::string page_sha1(uint32_t page) { return sha1_hex(memory + page * PAGE_SIZE, PAGE_SIZE); }

SnapDump run_snapdump(const std::string& path) {
    ProcessResult r = run_process({"snapdump", path});
    SnapDump dump;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        // Without a continue, this line goes on to the number parsing below, where a value that is
        // no number is dropped.
        if (line.rfind("machine: ", 0) == 0) dump.machine = line.substr(9);
        if (line.rfind("ram_page_", 0) == 0) {
            int bank = std::stoi(line.substr(9));
            auto at = line.find("sha1: ");
            if (at != std::string::npos) dump.ram_pages[bank] = line.substr(at + 6);
            continue;
        }
        auto colon = line.find(':');
        // A key of more than 12 characters is not taken as a register.
        if (colon == std::string::npos || colon > 12) continue;
        std::string key = line.substr(0, colon);
        std::string value = line.substr(colon + 1);
        auto start = value.find_first_not_of(' ');
        if (start == std::string::npos) continue;
        value = value.substr(start);
        try {
            // Base 0 reads both 0x-prefixed and decimal values.
            dump.regs[key] = uint32_t(std::stoul(value, nullptr, 0));
        } catch (...) {
        }
    }
    return dump;
}
