/*
 * Moves whole files and exact byte counts between disk and memory, and copies Z80 registers to and
 * from snapshot headers. read_exact and read_whole_file both go through read_bytes, which alone
 * deals with block limits and short reads. The register functions walk a layout table and ask
 * place_of where each field lives, so one table serves loading and saving.
 */
#include "media/media_io.h"

#include <cerrno>
#include <cstdio>

#include "cpu/registers.h"

uint32_t read_bytes(DataFile& file, void* buffer, uint32_t count) {
    uint32_t saved = file.record_size;
    // With records of one byte, read_block's counts are bytes; the caller's record size is put
    // back before returning.
    file.record_size = 1;
    uint32_t done = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (done < count) {
        // The block count is 16 bits wide, so 70000 bytes are read as 32768, 32768 and 4464.
        uint16_t chunk = uint16_t(count - done > 0x8000 ? 0x8000 : count - done);
        uint16_t got = read_block(file, out + done, chunk);
        done += got;
        if (got < chunk) break;
    }
    file.record_size = saved;
    return done;
}

void read_exact(DataFile& file, void* buffer, uint32_t count) {
    // Taken before the read moves the position, as the length reported counts from the file's
    // start: 14 bytes wanted at offset 9 need 23.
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
    // The file may yield less than its measured size, so callers that need a minimum must check
    // the result's size.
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

namespace {

// The slot a field lies in and the shift of its byte; pairs fill the slot.
struct FieldPlace {
    uint32_t Z80Registers::*slot;
    uint32_t shift;
};

// The af slot packs four registers, with A in the lowest byte, then F, then the alternate pair; in
// the other pairs the high register is at shift 8.
FieldPlace place_of(Reg reg) {
    switch (reg) {
    case Reg::A: return {&Z80Registers::af, 0};
    case Reg::F: return {&Z80Registers::af, 8};
    case Reg::A_ALT: return {&Z80Registers::af, 16};
    case Reg::F_ALT: return {&Z80Registers::af, 24};
    case Reg::B: return {&Z80Registers::bc, 8};
    case Reg::C: return {&Z80Registers::bc, 0};
    case Reg::D: return {&Z80Registers::de, 8};
    case Reg::E: return {&Z80Registers::de, 0};
    case Reg::H: return {&Z80Registers::hl, 8};
    case Reg::L: return {&Z80Registers::hl, 0};
    case Reg::B_ALT: return {&Z80Registers::bc_alt, 8};
    case Reg::C_ALT: return {&Z80Registers::bc_alt, 0};
    case Reg::D_ALT: return {&Z80Registers::de_alt, 8};
    case Reg::E_ALT: return {&Z80Registers::de_alt, 0};
    case Reg::H_ALT: return {&Z80Registers::hl_alt, 8};
    case Reg::L_ALT: return {&Z80Registers::hl_alt, 0};
    case Reg::I: return {&Z80Registers::i, 0};
    case Reg::R: return {&Z80Registers::r, 0};
    case Reg::BC: return {&Z80Registers::bc, 0};
    case Reg::DE: return {&Z80Registers::de, 0};
    case Reg::HL: return {&Z80Registers::hl, 0};
    case Reg::BC_ALT: return {&Z80Registers::bc_alt, 0};
    case Reg::DE_ALT: return {&Z80Registers::de_alt, 0};
    case Reg::HL_ALT: return {&Z80Registers::hl_alt, 0};
    case Reg::IX: return {&Z80Registers::ix, 0};
    case Reg::IY: return {&Z80Registers::iy, 0};
    case Reg::SP: return {&Z80Registers::sp, 0};
    case Reg::PC: return {&Z80Registers::pc, 0};
    }
    return {&Z80Registers::pc, 0};
}

// Depends on the order of Reg: one-byte registers must stay before BC and pairs from BC on.
bool is_pair(Reg reg) { return reg >= Reg::BC; }

}  // namespace

void read_register_fields(const uint8_t* in, std::span<const RegisterField> layout, Z80Registers& regs) {
    for (const RegisterField& f : layout) {
        FieldPlace p = place_of(f.reg);
        uint32_t& slot = regs.*p.slot;
        // I, R and pairs replace the whole slot, other registers just their own byte: F, at shift
        // 8, loaded with 0xAB turns 0x11223344 into 0x1122AB44.
        if (f.reg == Reg::I || f.reg == Reg::R) slot = in[f.offset];
        else if (is_pair(f.reg)) slot = get_le16(in + f.offset);
        else slot = (slot & ~(0xFFu << p.shift)) | (uint32_t(in[f.offset]) << p.shift);
        if (f.reg == Reg::R && &regs == &cpu) m1_count = 0;
    }
}

void write_register_fields(uint8_t* out, std::span<const RegisterField> layout, const Z80Registers& regs) {
    for (const RegisterField& f : layout) {
        FieldPlace p = place_of(f.reg);
        uint32_t slot = regs.*p.slot;
        if (is_pair(f.reg)) put_le16(out + f.offset, slot);
        else out[f.offset] = uint8_t(slot >> p.shift);
    }
}

uint64_t divide_round_even(uint64_t num, uint64_t den) {
    if (den == 0) return 0;
    uint64_t q = num / den, r = num % den;
    // A tie goes up only from an odd quotient: 5 / 2 stays 2, while 7 / 2 becomes 4.
    if (r * 2 > den || (r * 2 == den && (q & 1))) q++;
    return q;
}
