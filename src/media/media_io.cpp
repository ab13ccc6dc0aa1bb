#include "media/media_io.h"

#include <cerrno>
#include <cstdio>

#include "cpu/registers.h"

uint32_t read_bytes(DataFile& file, void* buffer, uint32_t count) {
    uint32_t saved = file.record_size;
    file.record_size = 1;
    uint32_t done = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (done < count) {
        uint16_t chunk = uint16_t(count - done > 0x8000 ? 0x8000 : count - done);
        uint16_t got = read_block(file, out + done, chunk);
        done += got;
        if (got < chunk) break;
    }
    file.record_size = saved;
    return done;
}

void read_exact(DataFile& file, void* buffer, uint32_t count) {
    long at = file.handle ? std::ftell(file.handle) : 0;
    uint64_t start = at > 0 ? uint64_t(at) : 0;
    if (read_bytes(file, buffer, count) != count) fail_short_file(file.path, start + count, file_size(file));
}

std::vector<uint8_t> read_whole_file(const std::string& path) {
    DataFile file;
    file.path = path;
    open_file_or_fail(file, 1, path);
    uint64_t size = file_size(file);
    if (size > 0x7FFFFFFF) fail_io(file.path, EFBIG);
    std::vector<uint8_t> data(static_cast<size_t>(size));
    uint32_t got = read_bytes(file, data.data(), uint32_t(size));
    data.resize(got);
    close_file(file);
    return data;
}

void write_whole_file(const std::string& path, const std::vector<uint8_t>& data) {
    DataFile file;
    file.path = path;
    create_file(file, 1);
    write_block(file, data.data(), uint32_t(data.size()));
    close_file(file);
}

uint8_t get_a() { return uint8_t(cpu.af); }
uint8_t get_f() { return uint8_t(cpu.af >> 8); }
uint8_t get_a_alt() { return uint8_t(cpu.af >> 16); }
uint8_t get_f_alt() { return uint8_t(cpu.af >> 24); }
void set_a(uint8_t v) { cpu.af = (cpu.af & 0xFFFFFF00u) | v; }
void set_f(uint8_t v) { cpu.af = (cpu.af & 0xFFFF00FFu) | (uint32_t(v) << 8); }
void set_a_alt(uint8_t v) { cpu.af = (cpu.af & 0xFF00FFFFu) | (uint32_t(v) << 16); }
void set_f_alt(uint8_t v) { cpu.af = (cpu.af & 0x00FFFFFFu) | (uint32_t(v) << 24); }

uint64_t divide_round_even(uint64_t num, uint64_t den) {
    if (den == 0) return 0;
    uint64_t q = num / den, r = num % den;
    if (r * 2 > den || (r * 2 == den && (q & 1))) q++;
    return q;
}
