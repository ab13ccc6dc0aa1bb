#include "media/snapshots.h"

#include <cstring>
#include <vector>

#include "cpu/memory.h"
#include "cpu/registers.h"
#include "frontend/fatal_error.h"
#include "frontend/files.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "machine/paging.h"
#include "machine/ports.h"
#include "machine/ula.h"
#include "media/media_io.h"

std::string saved_file_name;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes load_exactly(const std::string& path, uint32_t size) {
    Bytes data = read_whole_file(path);
    if (data.size() < size) fail_short_file(path, size, data.size());
    return data;
}

uint8_t clamp_im(uint8_t mode) { return mode > 2 ? 2 : mode; }

void set_iffs(bool on) {
    cpu.iff1 = on ? 1 : 0;
    cpu.iff2 = cpu.iff1;
}

uint8_t* page_of(uint32_t page) { return memory + page * PAGE_SIZE; }

void put_memory_image(uint8_t* out) {
    for (uint32_t a = 0x4000; a < 0x10000; a++) out[a - 0x4000] = read_byte(a);
}

void write_memory_image(const uint8_t* in, uint32_t length = 0xC000, uint32_t start = 0x4000) {
    for (uint32_t i = 0; i < length; i++) write_byte(start + i, in[i]);
}

// The register fields of each layout; what a table cannot say (the
// interrupt state, the border, PRG's stack frame) the loader and the saver
// spell out beside it.

// SNA, the same header in every size; 19 interrupts, 25 mode, 26 border,
// then the 48 KB image from 0x4000 at 27.
constexpr uint32_t SNA_IFF = 19, SNA_IM = 25, SNA_BORDER = 26, SNA_IMAGE = 27;
constexpr RegisterField SNA_FIELDS[] = {
    {0, Reg::I},       {1, Reg::HL_ALT}, {3, Reg::DE_ALT}, {5, Reg::BC_ALT}, {7, Reg::F_ALT},
    {8, Reg::A_ALT},   {9, Reg::HL},     {11, Reg::DE},    {13, Reg::BC},    {15, Reg::IY},
    {17, Reg::IX},     {20, Reg::R},     {21, Reg::F},     {22, Reg::A},     {23, Reg::SP},
};
// After the image, in the 128K sizes: PC, #7FFD, then TR-DOS (the
// Scorpion's #1FFD) and the remaining banks.
constexpr uint32_t SNA_PC = 49179, SNA_7FFD = 49181, SNA_EXTRA = 49182, SNA_BANKS = 49183;

// SIT: 26 mode and interrupts, 27 border, the ROM at 28, the 48 KB image after it.
constexpr uint32_t SIT_STATE = 26, SIT_BORDER = 27, SIT_ROM = 28;
constexpr RegisterField SIT_FIELDS[] = {
    {0, Reg::BC},      {2, Reg::DE},      {4, Reg::HL},      {6, Reg::F},       {7, Reg::A},     {8, Reg::IX},
    {10, Reg::IY},     {12, Reg::SP},     {14, Reg::PC},     {16, Reg::R},      {17, Reg::I},    {18, Reg::BC_ALT},
    {20, Reg::DE_ALT}, {22, Reg::HL_ALT}, {24, Reg::F_ALT},  {25, Reg::A_ALT},
};

// ACH: registers spread over a 256-byte header (8-bit registers one byte
// each, four apart); 156 border, 164 mode, 191 interrupts; the ROM at 256,
// the 48 KB image after it.
constexpr uint32_t ACH_BORDER = 156, ACH_IM = 164, ACH_IFF = 191, ACH_ROM = 256;
constexpr RegisterField ACH_FIELDS[] = {
    {0, Reg::A},       {4, Reg::F},       {8, Reg::B},       {12, Reg::C},      {16, Reg::D},    {20, Reg::E},
    {24, Reg::H},      {28, Reg::L},      {32, Reg::PC},     {40, Reg::SP},     {148, Reg::R},   {190, Reg::I},
    {236, Reg::A_ALT}, {237, Reg::F_ALT}, {240, Reg::B_ALT}, {241, Reg::C_ALT}, {244, Reg::D_ALT},
    {245, Reg::E_ALT}, {246, Reg::H_ALT}, {247, Reg::L_ALT}, {248, Reg::IX},    {252, Reg::IY},
};

// PRG: the program name at 0-9, the signature 61 35 03 at 11; 238
// interrupts, 240 SP, pointing at IFF, R, F, A and PC on the stack; the 48 KB
// image at 256.
constexpr uint32_t PRG_SIGNATURE = 11, PRG_IFF = 238, PRG_SP = 240, PRG_IMAGE = 256;
constexpr uint8_t PRG_SIGNATURE_BYTES[3] = {0x61, 0x35, 0x03};
constexpr RegisterField PRG_FIELDS[] = {
    {220, Reg::IY},    {222, Reg::IX},    {224, Reg::DE_ALT}, {226, Reg::BC_ALT}, {228, Reg::HL_ALT},
    {230, Reg::F_ALT}, {231, Reg::A_ALT}, {232, Reg::DE},     {234, Reg::BC},     {236, Reg::HL},
    {239, Reg::I},
};

// SP: "SP" at 0, the image's length at 2 and start at 4; 34 border, 36 the
// status word (interrupts, mode); the image at 38.
constexpr uint32_t SP_LENGTH = 2, SP_START = 4, SP_BORDER = 34, SP_STATUS = 36, SP_IMAGE = 38;
constexpr RegisterField SP_FIELDS[] = {
    {6, Reg::BC},      {8, Reg::DE},      {10, Reg::HL},     {12, Reg::F},      {13, Reg::A},    {14, Reg::IX},
    {16, Reg::IY},     {18, Reg::BC_ALT}, {20, Reg::DE_ALT}, {22, Reg::HL_ALT}, {24, Reg::F_ALT}, {25, Reg::A_ALT},
    {26, Reg::R},      {27, Reg::I},      {28, Reg::SP},     {30, Reg::PC},
};

void read_sna_header(const uint8_t* h, bool scorpion_flags) {
    read_register_fields(h, SNA_FIELDS);
    if (scorpion_flags) {
        cpu.iff1 = h[SNA_IFF] & 1;
        cpu.iff2 = (h[SNA_IFF] >> 1) & 1;
    } else {
        set_iffs(h[SNA_IFF] != 0);
    }
    cpu.im = clamp_im(h[SNA_IM]);
    border_colour = h[SNA_BORDER] & 7;
}

void write_sna_header(uint8_t* h, uint8_t iff_byte) {
    write_register_fields(h, SNA_FIELDS);
    h[SNA_IFF] = iff_byte;
    h[SNA_IM] = cpu.im;
    h[SNA_BORDER] = border_colour & 7;
}

bool scorpion_large(uint32_t size) { return size > SNA_128K_SHARED_SIZE; }

// The pages of the banks an SNA stores after its 48 KB image, in ascending
// bank order: banks 8-15 are pages 13-20; 5, 2 and the page at 0xC000 are
// in the image already.
std::vector<uint32_t> remaining_sna_pages(uint32_t banks, uint32_t upper_page) {
    std::vector<uint32_t> pages;
    for (uint32_t bank = 0; bank < banks; bank++) {
        uint32_t page = bank < 8 ? bank : bank + 5;
        if (page != 5 && page != 2 && page != upper_page) pages.push_back(page);
    }
    return pages;
}

// These layouts describe a 48K machine: no extended paging stays in force.
void start_48k_map() {
    reset_extended_paging();
    reset_memory_map_48k();
}

}  // namespace

void load_sna(const std::string& path) {
    DataFile file;
    file.path = path;
    open_file_or_fail(file, 1, path);
    uint64_t size = file_size(file);
    close_file(file);
    if (size == SNA_48K_SIZE) return load_sna_48k(path);
    if (size == SNA_128K_SIZE || size == SNA_128K_SHARED_SIZE || size == SNA_SCORPION_SIZE ||
        size == SNA_SCORPION_SHARED_SIZE)
        return load_sna_128k(path, uint32_t(size));
    fatal_error("SNA file is corrupted");
}

void load_sna_48k(const std::string& path) {
    Bytes data = load_exactly(path, SNA_48K_SIZE);
    start_48k_map();
    read_sna_header(data.data(), false);
    std::memcpy(page_of(5), &data[SNA_IMAGE], PAGE_SIZE);
    std::memcpy(page_of(2), &data[SNA_IMAGE + PAGE_SIZE], PAGE_SIZE);
    std::memcpy(page_of(0), &data[SNA_IMAGE + 2 * PAGE_SIZE], PAGE_SIZE);
    cpu.pc = read_word(cpu.sp);
    cpu.sp = (cpu.sp + 2) & 0xFFFF;
    cpu.tstates = 0;
}

void load_sna_128k(const std::string& path, uint32_t size) {
    Bytes data = load_exactly(path, size);
    bool large = scorpion_large(size);
    bool scorpion = machine_model == MODEL_SCORPION && large;
    reset_extended_paging();
    reset_memory_map_128k();
    read_sna_header(data.data(), scorpion);
    cpu.pc = get_le16(&data[SNA_PC]);
    uint8_t value_7ffd = data[SNA_7FFD];
    uint8_t extra = data[SNA_EXTRA];
    write_port(0x7FFD, value_7ffd);
    if (scorpion) {
        write_port(0x1FFD, extra);
    } else if (machine_model != MODEL_SINCLAIR) {
        if (extra) map_read_bank(0, PAGE_ROM_TRDOS);
        trdos_active = extra ? 1 : 0;
    }
    // The third block is the bank the CPU sees at 0xC000 after those writes:
    // one of banks 8-15 with the Scorpion's #1FFD bit 4, on the Pentagon 512
    // maybe a bank beyond the 128K set.
    uint32_t upper_page = write_page_table[24] / PAGE_SIZE;
    std::memcpy(page_of(5), &data[SNA_IMAGE], PAGE_SIZE);
    std::memcpy(page_of(2), &data[SNA_IMAGE + PAGE_SIZE], PAGE_SIZE);
    if (upper_page != PAGE_ROM_SINK) std::memcpy(page_of(upper_page), &data[SNA_IMAGE + 2 * PAGE_SIZE], PAGE_SIZE);
    // The remaining banks follow in ascending order for as long as the file
    // holds blocks, whatever the bank byte claims.
    uint32_t offset = SNA_BANKS;
    for (uint32_t page : remaining_sna_pages(large ? 16 : 8, upper_page)) {
        if (offset + PAGE_SIZE > size) break;
        std::memcpy(page_of(page), &data[offset], PAGE_SIZE);
        offset += PAGE_SIZE;
    }
}

void save_sna(const std::string& path) {
    update_r_register();
    bool scorpion = machine_model == MODEL_SCORPION;
    // What is mapped at 0xC000 is in the 48 KB image; a bank beyond the
    // file's set (the Pentagon 512's) leaves all six others to follow.
    std::vector<uint32_t> rest = remaining_sna_pages(scorpion ? 16 : 8, read_page_table[24] / PAGE_SIZE);
    Bytes out(SNA_BANKS + rest.size() * PAGE_SIZE);
    uint8_t iff_byte = scorpion ? uint8_t(cpu.iff2 * 2 + cpu.iff1) : (cpu.iff1 ? 0xFF : 0);
    write_sna_header(out.data(), iff_byte);
    put_memory_image(&out[SNA_IMAGE]);
    put_le16(&out[SNA_PC], cpu.pc);
    out[SNA_7FFD] = port_7ffd;
    out[SNA_EXTRA] = scorpion ? port_1ffd : (trdos_active ? 1 : 0);
    uint32_t offset = SNA_BANKS;
    for (uint32_t page : rest) {
        std::memcpy(&out[offset], page_of(page), PAGE_SIZE);
        offset += PAGE_SIZE;
    }
    write_whole_file(path, out);
}

void load_sit(const std::string& path) {
    Bytes data = load_exactly(path, SIT_SIZE);
    const uint8_t* h = data.data();
    start_48k_map();
    read_register_fields(h, SIT_FIELDS);
    cpu.im = h[SIT_STATE] & 2;
    set_iffs(h[SIT_STATE] & 1);
    border_colour = h[SIT_BORDER] & 7;
    set_border(border_colour);
    write_memory_image(h + SIT_ROM + PAGE_SIZE);
}

void save_sit(const std::string& path) {
    update_r_register();
    Bytes out(SIT_SIZE);
    uint8_t* h = out.data();
    write_register_fields(h, SIT_FIELDS);
    h[SIT_STATE] = uint8_t((cpu.im == 2 ? 2 : 0) + (cpu.iff2 ? 1 : 0));
    h[SIT_BORDER] = border_colour & 7;
    std::memcpy(h + SIT_ROM, page_of(PAGE_ROM_48), PAGE_SIZE);
    put_memory_image(h + SIT_ROM + PAGE_SIZE);
    write_whole_file(path, out);
}

void load_ach(const std::string& path) {
    Bytes data = load_exactly(path, ACH_SIZE);
    const uint8_t* h = data.data();
    start_48k_map();
    read_register_fields(h, ACH_FIELDS);
    cpu.im = clamp_im(h[ACH_IM] & 3);
    set_iffs(h[ACH_IFF] != 0);
    border_colour = h[ACH_BORDER] & 7;
    set_border(border_colour);
    write_memory_image(h + ACH_ROM + PAGE_SIZE);
}

void save_ach(const std::string& path) {
    update_r_register();
    Bytes out(ACH_SIZE);
    uint8_t* h = out.data();
    write_register_fields(h, ACH_FIELDS);
    h[ACH_BORDER] = border_colour & 7;
    h[ACH_IM] = cpu.im;
    h[ACH_IFF] = cpu.iff1 ? 0xFF : 0;
    std::memcpy(h + ACH_ROM, page_of(PAGE_ROM_48), PAGE_SIZE);
    put_memory_image(h + ACH_ROM + PAGE_SIZE);
    write_whole_file(path, out);
}

void load_prg(const std::string& path) {
    Bytes data = read_whole_file(path);
    if (data.size() < PRG_SIGNATURE + 3 ||
        std::memcmp(&data[PRG_SIGNATURE], PRG_SIGNATURE_BYTES, sizeof PRG_SIGNATURE_BYTES) != 0)
        return;
    if (data.size() < PRG_SIZE) fail_short_file(path, PRG_SIZE, data.size());
    const uint8_t* h = data.data();
    start_48k_map();
    read_register_fields(h, PRG_FIELDS);
    set_iffs(h[PRG_IFF] != 0);
    cpu.sp = get_le16(h + PRG_SP);
    write_memory_image(h + PRG_IMAGE);
    cpu.tstates = 0;
    set_r_register(read_byte(cpu.sp + 1));
    set_f(read_byte(cpu.sp + 2));
    set_a(read_byte(cpu.sp + 3));
    cpu.pc = read_word(cpu.sp + 4);
    cpu.sp = (cpu.sp + 6) & 0xFFFF;
    cpu.im = cpu.pc < 0x4000 ? 1 : 2;
}

void save_prg(const std::string& path) {
    update_r_register();
    Bytes out(PRG_SIZE);
    uint8_t* h = out.data();
    for (size_t i = 0; i < 10 && i < saved_file_name.size(); i++) h[i] = uint8_t(saved_file_name[i]);
    std::memcpy(h + PRG_SIGNATURE, PRG_SIGNATURE_BYTES, sizeof PRG_SIGNATURE_BYTES);
    write_register_fields(h, PRG_FIELDS);
    uint8_t iff = cpu.iff2 ? 4 : 0;
    h[PRG_IFF] = iff;
    uint32_t stack = (cpu.sp - 6) & 0xFFFF;
    put_le16(h + PRG_SP, stack);
    put_memory_image(h + PRG_IMAGE);
    const uint8_t frame[6] = {iff, uint8_t(cpu.r), get_f(), get_a(), uint8_t(cpu.pc), uint8_t(cpu.pc >> 8)};
    // Only the stack bytes that fall inside the saved 0x4000-0xFFFF image.
    for (uint32_t i = 0; i < 6; i++) {
        uint32_t address = (stack + i) & 0xFFFF;
        if (address >= 0x4000) h[PRG_IMAGE + address - 0x4000] = frame[i];
    }
    write_whole_file(path, out);
}

void load_sp(const std::string& path) {
    Bytes data = read_whole_file(path);
    if (data.size() < 2 || data[0] != 'S' || data[1] != 'P') return;
    if (data.size() < SP_IMAGE) fail_short_file(path, SP_IMAGE, data.size());
    const uint8_t* h = data.data();
    start_48k_map();
    read_register_fields(h, SP_FIELDS);
    border_colour = h[SP_BORDER] & 7;
    set_border(border_colour);
    uint16_t status = get_le16(h + SP_STATUS);
    set_iffs(status & 1);
    cpu.im = (status & 2) ? 2 : 1;
    if (status & 8) cpu.im = 0;
    uint32_t length = get_le16(h + SP_LENGTH);
    uint32_t available = uint32_t(data.size()) - SP_IMAGE;
    if (length > available) length = available;
    write_memory_image(h + SP_IMAGE, length, get_le16(h + SP_START));
    cpu.tstates = 0;
}

void save_sp(const std::string& path) {
    update_r_register();
    Bytes out(SP_SIZE);
    uint8_t* h = out.data();
    h[0] = 'S';
    h[1] = 'P';
    put_le16(h + SP_LENGTH, 0xC000);
    put_le16(h + SP_START, 0x4000);
    write_register_fields(h, SP_FIELDS);
    h[SP_BORDER] = border_colour & 7;
    h[SP_STATUS] = uint8_t((cpu.iff1 ? 5 : 0) + (cpu.im == 2 ? 2 : 0));
    put_memory_image(h + SP_IMAGE);
    write_whole_file(path, out);
}
