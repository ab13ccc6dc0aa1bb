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

void set_r(uint8_t value) {
    cpu.r = value;
    m1_count = 0;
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

// SNA header, the same in every size.
void read_sna_header(const uint8_t* h, bool scorpion_flags) {
    cpu.i = h[0];
    cpu.hl_alt = get_le16(h + 1);
    cpu.de_alt = get_le16(h + 3);
    cpu.bc_alt = get_le16(h + 5);
    set_f_alt(h[7]);
    set_a_alt(h[8]);
    cpu.hl = get_le16(h + 9);
    cpu.de = get_le16(h + 11);
    cpu.bc = get_le16(h + 13);
    cpu.iy = get_le16(h + 15);
    cpu.ix = get_le16(h + 17);
    if (scorpion_flags) {
        cpu.iff1 = h[19] & 1;
        cpu.iff2 = (h[19] >> 1) & 1;
    } else {
        set_iffs(h[19] != 0);
    }
    set_r(h[20]);
    set_f(h[21]);
    set_a(h[22]);
    cpu.sp = get_le16(h + 23);
    cpu.im = clamp_im(h[25]);
    border_colour = h[26] & 7;
}

void write_sna_header(uint8_t* h, uint8_t iff_byte) {
    h[0] = uint8_t(cpu.i);
    put_le16(h + 1, cpu.hl_alt);
    put_le16(h + 3, cpu.de_alt);
    put_le16(h + 5, cpu.bc_alt);
    h[7] = get_f_alt();
    h[8] = get_a_alt();
    put_le16(h + 9, cpu.hl);
    put_le16(h + 11, cpu.de);
    put_le16(h + 13, cpu.bc);
    put_le16(h + 15, cpu.iy);
    put_le16(h + 17, cpu.ix);
    h[19] = iff_byte;
    h[20] = uint8_t(cpu.r);
    h[21] = get_f();
    h[22] = get_a();
    put_le16(h + 23, cpu.sp);
    h[25] = cpu.im;
    h[26] = border_colour & 7;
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
    std::memcpy(page_of(5), &data[27], PAGE_SIZE);
    std::memcpy(page_of(2), &data[27 + PAGE_SIZE], PAGE_SIZE);
    std::memcpy(page_of(0), &data[27 + 2 * PAGE_SIZE], PAGE_SIZE);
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
    cpu.pc = get_le16(&data[49179]);
    uint8_t value_7ffd = data[49181];
    uint8_t extra = data[49182];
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
    std::memcpy(page_of(5), &data[27], PAGE_SIZE);
    std::memcpy(page_of(2), &data[27 + PAGE_SIZE], PAGE_SIZE);
    if (upper_page != PAGE_ROM_SINK) std::memcpy(page_of(upper_page), &data[27 + 2 * PAGE_SIZE], PAGE_SIZE);
    // The remaining banks follow in ascending order for as long as the file
    // holds blocks, whatever the bank byte claims.
    uint32_t offset = 49183;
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
    Bytes out(49183 + rest.size() * PAGE_SIZE);
    uint8_t iff_byte = scorpion ? uint8_t(cpu.iff2 * 2 + cpu.iff1) : (cpu.iff1 ? 0xFF : 0);
    write_sna_header(out.data(), iff_byte);
    put_memory_image(&out[27]);
    put_le16(&out[49179], cpu.pc);
    out[49181] = port_7ffd;
    out[49182] = scorpion ? port_1ffd : (trdos_active ? 1 : 0);
    uint32_t offset = 49183;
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
    cpu.bc = get_le16(h + 0);
    cpu.de = get_le16(h + 2);
    cpu.hl = get_le16(h + 4);
    set_f(h[6]);
    set_a(h[7]);
    cpu.ix = get_le16(h + 8);
    cpu.iy = get_le16(h + 10);
    cpu.sp = get_le16(h + 12);
    cpu.pc = get_le16(h + 14);
    set_r(h[16]);
    cpu.i = h[17];
    cpu.bc_alt = get_le16(h + 18);
    cpu.de_alt = get_le16(h + 20);
    cpu.hl_alt = get_le16(h + 22);
    set_f_alt(h[24]);
    set_a_alt(h[25]);
    cpu.im = h[26] & 2;
    set_iffs(h[26] & 1);
    border_colour = h[27] & 7;
    set_border(border_colour);
    write_memory_image(h + 28 + PAGE_SIZE);
}

void save_sit(const std::string& path) {
    update_r_register();
    Bytes out(SIT_SIZE);
    uint8_t* h = out.data();
    put_le16(h + 0, cpu.bc);
    put_le16(h + 2, cpu.de);
    put_le16(h + 4, cpu.hl);
    h[6] = get_f();
    h[7] = get_a();
    put_le16(h + 8, cpu.ix);
    put_le16(h + 10, cpu.iy);
    put_le16(h + 12, cpu.sp);
    put_le16(h + 14, cpu.pc);
    h[16] = uint8_t(cpu.r);
    h[17] = uint8_t(cpu.i);
    put_le16(h + 18, cpu.bc_alt);
    put_le16(h + 20, cpu.de_alt);
    put_le16(h + 22, cpu.hl_alt);
    h[24] = get_f_alt();
    h[25] = get_a_alt();
    h[26] = uint8_t((cpu.im == 2 ? 2 : 0) + (cpu.iff2 ? 1 : 0));
    h[27] = border_colour & 7;
    std::memcpy(h + 28, page_of(PAGE_ROM_48), PAGE_SIZE);
    put_memory_image(h + 28 + PAGE_SIZE);
    write_whole_file(path, out);
}

void load_ach(const std::string& path) {
    Bytes data = load_exactly(path, ACH_SIZE);
    const uint8_t* h = data.data();
    start_48k_map();
    set_a(h[0]);
    set_f(h[4]);
    cpu.bc = uint32_t(h[8]) << 8 | h[12];
    cpu.de = uint32_t(h[16]) << 8 | h[20];
    cpu.hl = uint32_t(h[24]) << 8 | h[28];
    cpu.pc = get_le16(h + 32);
    cpu.sp = get_le16(h + 40);
    set_r(h[148]);
    cpu.im = clamp_im(h[164] & 3);
    cpu.i = h[190];
    set_iffs(h[191] != 0);
    set_a_alt(h[236]);
    set_f_alt(h[237]);
    cpu.bc_alt = uint32_t(h[240]) << 8 | h[241];
    cpu.de_alt = uint32_t(h[244]) << 8 | h[245];
    cpu.hl_alt = uint32_t(h[246]) << 8 | h[247];
    cpu.ix = get_le16(h + 248);
    cpu.iy = get_le16(h + 252);
    border_colour = h[156] & 7;
    set_border(border_colour);
    write_memory_image(h + 256 + PAGE_SIZE);
}

void save_ach(const std::string& path) {
    update_r_register();
    Bytes out(ACH_SIZE);
    uint8_t* h = out.data();
    h[0] = get_a();
    h[4] = get_f();
    h[8] = uint8_t(cpu.bc >> 8);
    h[12] = uint8_t(cpu.bc);
    h[16] = uint8_t(cpu.de >> 8);
    h[20] = uint8_t(cpu.de);
    h[24] = uint8_t(cpu.hl >> 8);
    h[28] = uint8_t(cpu.hl);
    put_le16(h + 32, cpu.pc);
    put_le16(h + 40, cpu.sp);
    h[148] = uint8_t(cpu.r);
    h[156] = border_colour & 7;
    h[164] = cpu.im;
    h[190] = uint8_t(cpu.i);
    h[191] = cpu.iff1 ? 0xFF : 0;
    h[236] = get_a_alt();
    h[237] = get_f_alt();
    h[240] = uint8_t(cpu.bc_alt >> 8);
    h[241] = uint8_t(cpu.bc_alt);
    h[244] = uint8_t(cpu.de_alt >> 8);
    h[245] = uint8_t(cpu.de_alt);
    h[246] = uint8_t(cpu.hl_alt >> 8);
    h[247] = uint8_t(cpu.hl_alt);
    put_le16(h + 248, cpu.ix);
    put_le16(h + 252, cpu.iy);
    std::memcpy(h + 256, page_of(PAGE_ROM_48), PAGE_SIZE);
    put_memory_image(h + 256 + PAGE_SIZE);
    write_whole_file(path, out);
}

void load_prg(const std::string& path) {
    Bytes data = read_whole_file(path);
    if (data.size() < 14 || data[11] != 0x61 || data[12] != 0x35 || data[13] != 0x03) return;
    if (data.size() < PRG_SIZE) fail_short_file(path, PRG_SIZE, data.size());
    const uint8_t* h = data.data();
    start_48k_map();
    cpu.iy = get_le16(h + 220);
    cpu.ix = get_le16(h + 222);
    cpu.de_alt = get_le16(h + 224);
    cpu.bc_alt = get_le16(h + 226);
    cpu.hl_alt = get_le16(h + 228);
    set_f_alt(h[230]);
    set_a_alt(h[231]);
    cpu.de = get_le16(h + 232);
    cpu.bc = get_le16(h + 234);
    cpu.hl = get_le16(h + 236);
    set_iffs(h[238] != 0);
    cpu.i = h[239];
    cpu.sp = get_le16(h + 240);
    write_memory_image(h + 256);
    cpu.tstates = 0;
    set_r(read_byte(cpu.sp + 1));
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
    h[11] = 0x61;
    h[12] = 0x35;
    h[13] = 0x03;
    put_le16(h + 220, cpu.iy);
    put_le16(h + 222, cpu.ix);
    put_le16(h + 224, cpu.de_alt);
    put_le16(h + 226, cpu.bc_alt);
    put_le16(h + 228, cpu.hl_alt);
    h[230] = get_f_alt();
    h[231] = get_a_alt();
    put_le16(h + 232, cpu.de);
    put_le16(h + 234, cpu.bc);
    put_le16(h + 236, cpu.hl);
    uint8_t iff = cpu.iff2 ? 4 : 0;
    h[238] = iff;
    h[239] = uint8_t(cpu.i);
    uint32_t stack = (cpu.sp - 6) & 0xFFFF;
    put_le16(h + 240, stack);
    put_memory_image(h + 256);
    const uint8_t frame[6] = {iff, uint8_t(cpu.r), get_f(), get_a(), uint8_t(cpu.pc), uint8_t(cpu.pc >> 8)};
    // Only the stack bytes that fall inside the saved 0x4000-0xFFFF image.
    for (uint32_t i = 0; i < 6; i++) {
        uint32_t address = (stack + i) & 0xFFFF;
        if (address >= 0x4000) h[256 + address - 0x4000] = frame[i];
    }
    write_whole_file(path, out);
}

void load_sp(const std::string& path) {
    Bytes data = read_whole_file(path);
    if (data.size() < 2 || data[0] != 'S' || data[1] != 'P') return;
    if (data.size() < 38) fail_short_file(path, 38, data.size());
    const uint8_t* h = data.data();
    start_48k_map();
    cpu.bc = get_le16(h + 6);
    cpu.de = get_le16(h + 8);
    cpu.hl = get_le16(h + 10);
    set_f(h[12]);
    set_a(h[13]);
    cpu.ix = get_le16(h + 14);
    cpu.iy = get_le16(h + 16);
    cpu.bc_alt = get_le16(h + 18);
    cpu.de_alt = get_le16(h + 20);
    cpu.hl_alt = get_le16(h + 22);
    set_f_alt(h[24]);
    set_a_alt(h[25]);
    set_r(h[26]);
    cpu.i = h[27];
    cpu.sp = get_le16(h + 28);
    cpu.pc = get_le16(h + 30);
    border_colour = h[34] & 7;
    set_border(border_colour);
    uint16_t status = get_le16(h + 36);
    set_iffs(status & 1);
    cpu.im = (status & 2) ? 2 : 1;
    if (status & 8) cpu.im = 0;
    uint32_t length = get_le16(h + 2);
    uint32_t available = uint32_t(data.size()) - 38;
    if (length > available) length = available;
    write_memory_image(h + 38, length, get_le16(h + 4));
    cpu.tstates = 0;
}

void save_sp(const std::string& path) {
    update_r_register();
    Bytes out(SP_SIZE);
    uint8_t* h = out.data();
    h[0] = 'S';
    h[1] = 'P';
    put_le16(h + 2, 0xC000);
    put_le16(h + 4, 0x4000);
    put_le16(h + 6, cpu.bc);
    put_le16(h + 8, cpu.de);
    put_le16(h + 10, cpu.hl);
    h[12] = get_f();
    h[13] = get_a();
    put_le16(h + 14, cpu.ix);
    put_le16(h + 16, cpu.iy);
    put_le16(h + 18, cpu.bc_alt);
    put_le16(h + 20, cpu.de_alt);
    put_le16(h + 22, cpu.hl_alt);
    h[24] = get_f_alt();
    h[25] = get_a_alt();
    h[26] = uint8_t(cpu.r);
    h[27] = uint8_t(cpu.i);
    put_le16(h + 28, cpu.sp);
    put_le16(h + 30, cpu.pc);
    h[34] = border_colour & 7;
    h[36] = uint8_t((cpu.iff1 ? 5 : 0) + (cpu.im == 2 ? 2 : 0));
    put_memory_image(h + 38);
    write_whole_file(path, out);
}
