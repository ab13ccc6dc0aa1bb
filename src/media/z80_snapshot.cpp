/*
 * Loads and saves machine snapshots and unpacks the extra levels of SLT files. load_z80 reads the
 * 30-byte header, whose PC field picks the layout: 0 for the later versions, 0xFFFF with a known
 * length word for the own layout, anything else for version 1. Memory then arrives as page blocks
 * that a placer function maps to RAM, followed by the SLT directory if slt_loaded was set
 * beforehand. save_z80 builds the same structure in one buffer and can append the old file's SLT
 * tail. The level tables filled at load time later serve trap_slt_level, which reopens slt_path
 * and expands one level into memory.
 */
#include "media/z80_snapshot.h"

#include <cstring>

#include "cpu/dispatch.h"
#include "cpu/memory.h"
#include "cpu/registers.h"
#include "frontend/fatal_error.h"
#include "frontend/files.h"
#include "frontend/settings.h"
#include "machine/devices.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "machine/paging.h"
#include "machine/ports.h"
#include "machine/startup.h"
#include "machine/ula.h"
#include "machine/video.h"
#include "media/media_io.h"
#include "monitor/monitor_state.h"
#include "platform/host_files.h"
#include "sound/gs/gs.h"
#include "sound/psg.h"

uint8_t slt_loaded;
std::string slt_path;
// Absolute offsets in the file at slt_path. A level the directory lacks is recognised by its zero
// length, not by its offset.
uint32_t slt_level_offsets[256];
uint32_t slt_level_lengths[256];
uint32_t slt_tail_position;
uint8_t z80_bank_mode;
uint8_t replay_ports_pending;
uint8_t own_layout_spare_bytes[2];

namespace {

using Bytes = std::vector<uint8_t>;

// A bounded cursor over the file's bytes: reads past the end deliver
// nothing (zeros for the fixed fields).
struct Input {
    // Held by reference: the vector must outlive the cursor and the pointers that take() returns.
    const Bytes& data;
    size_t pos = 0;

    size_t left() const { return pos < data.size() ? data.size() - pos : 0; }
    // The position moves on even past the end, so it may exceed the size; left() then stays 0.
    uint8_t byte() { return left() ? data[pos++] : (pos++, uint8_t(0)); }
    uint16_t word() {
        // The low byte is read in a statement of its own because C++ does not fix the order of two
        // calls within one expression.
        uint8_t lo = byte();
        return uint16_t(lo | (byte() << 8));
    }
    // Up to n bytes from here; `got` says how many were there.
    const uint8_t* take(size_t n, size_t& got) {
        // A short read still moves the cursor by the full n, and the pointer is null when nothing
        // was there, so callers must go by `got`.
        got = n < left() ? n : left();
        const uint8_t* p = got ? data.data() + pos : nullptr;
        pos += n;
        return p;
    }
};

// Both flags are false when the end marker stopped the expansion.
struct ExpandResult {
    bool input_used;  // every input byte was consumed
    bool overflow;    // the output had no room for everything
};

// Expands the page compression into `put`, which returns false when the
// output is full. With `marker`, 00 ED ED 00 ends the data.
template <typename Put>
ExpandResult expand(const uint8_t* in, size_t length, bool marker, Put put) {
    size_t i = 0;
    while (i < length) {
        // Tested before the escape: otherwise the 00 would be put out as data and the ED ED 00
        // after it would be read as the start of a run of 256.
        if (marker && i + 4 <= length && in[i] == 0 && in[i + 1] == 0xED && in[i + 2] == 0xED && in[i + 3] == 0)
            return {false, false};
        // ED ED count value is a run, so ED ED 05 00 gives five zeros. A lone ED, or one in the
        // last position, is an ordinary byte.
        if (in[i] == 0xED && i + 1 < length && in[i + 1] == 0xED) {
            if (i + 4 > length) return {true, false};  // cut-off escape: nothing more
            // A count byte of 0 stands for 256.
            uint32_t count = in[i + 2] ? in[i + 2] : 256;
            uint8_t value = in[i + 3];
            for (uint32_t k = 0; k < count; k++)
                if (!put(value)) return {false, true};
            i += 4;
            continue;
        }
        if (!put(in[i])) return {false, true};
        i++;
    }
    return {true, false};
}

// One page into a 16 KB destination; true when it fitted exactly its input.
bool expand_page(const uint8_t* in, size_t length, uint8_t* dest) {
    // Output beyond 16 KB fails the page, though the bytes before it are already stored. A page
    // that comes out short passes and leaves the rest of the destination as it was.
    uint32_t out = 0;
    ExpandResult r = expand(in, length, false, [&](uint8_t v) {
        if (out >= PAGE_SIZE) return false;
        dest[out++] = v;
        return true;
    });
    return r.input_used && !r.overflow;
}

// Where a page block goes: a pointer to 16 KB, or null to skip it.
using PagePlacer = uint8_t* (*)(uint8_t number);

// Blocks 8, 4 and 5 are the RAM at 0x4000, 0x8000 and 0xC000, held in pages 5, 2 and 0. Other
// numbers are skipped.
uint8_t* place_48k_page(uint8_t number) {
    switch (number) {
    case 8: return memory + 5 * PAGE_SIZE;
    case 4: return memory + 2 * PAGE_SIZE;
    case 5: return memory + 0 * PAGE_SIZE;
    default: return nullptr;
    }
}

// Blocks 3 to 10 are RAM pages 0 to 7. Block 8 is page 5 as in the 48K table, but block 4 is page
// 1 here and page 2 there.
uint8_t* place_128k_page(uint8_t number) {
    if (number < 3 || number > 10) return nullptr;
    return memory + uint32_t(number - 3) * PAGE_SIZE;
}

uint8_t* place_own_ram_page(uint8_t number) {
    return number < MEMORY_PAGES ? memory + uint32_t(number) * PAGE_SIZE : nullptr;
}

uint8_t* place_own_gs_page(uint8_t number) {
    return number < GS_MEMORY_PAGES ? gs_memory + uint32_t(number) * PAGE_SIZE : nullptr;
}

enum class PageResult { OK, FAILED, END };

// One page block: length, page number, data. A length of 0xFFFF marks
// 16,384 raw bytes. END: the file ended inside the block.
PageResult load_z80_page(Input& in, PagePlacer place) {
    // Three bytes are the block's own header; with fewer left there is no block to read.
    if (in.left() < 3) return PageResult::END;
    uint32_t length = in.word();
    uint8_t number = in.byte();
    bool raw = length == 0xFFFF;
    if (raw) length = PAGE_SIZE;
    size_t got;
    const uint8_t* body = in.take(length, got);
    // The body has been taken already, so a block without a destination is still passed over and
    // the cursor stands at the next one.
    uint8_t* dest = place(number);
    bool ok = true;
    if (dest) {
        if (raw) {
            std::memcpy(dest, body, got);
        } else {
            ok = expand_page(body, got, dest);
        }
    }
    // Checked after the copy: whatever a cut-off block did contain is in memory by now.
    if (got < length) return PageResult::END;
    return ok ? PageResult::OK : PageResult::FAILED;
}

void skip_z80_page(Input& in) {
    size_t got;
    uint32_t length = in.word();
    in.byte();
    in.take(length == 0xFFFF ? PAGE_SIZE : length, got);
}

// `count` page blocks; with `keep_going` a failed page does not stop the rest.
bool load_pages(Input& in, int count, PagePlacer place, bool keep_going) {
    for (int k = 0; k < count; k++) {
        PageResult r = load_z80_page(in, place);
        // The end of the file stops the loop even with `keep_going`, which forgives only pages
        // that fail to expand.
        if (r == PageResult::END) return false;
        if (r == PageResult::FAILED && !keep_going) return false;
    }
    return true;
}

void clear_level_tables() {
    std::memset(slt_level_offsets, 0, sizeof slt_level_offsets);
    std::memset(slt_level_lengths, 0, sizeof slt_level_lengths);
}

void read_slt_directory(Input& in) {
    // Noted before the directory's first six bytes, because save_z80 copies the tail from here,
    // directory included.
    slt_tail_position = uint32_t(in.pos);
    size_t got;
    in.take(6, got);
    clear_level_tables();
    uint64_t running = 0;
    // An entry is eight bytes: type, level and a 32-bit length, low word first. An entry of zeros
    // ends the list.
    for (uint32_t n = 0; n < SLT_MAX_ENTRIES && in.left() >= 8; n++) {
        uint16_t type = in.word();
        uint16_t level = in.word();
        uint32_t length = in.word();
        length |= uint32_t(in.word()) << 16;
        if (type == 0 && level == 0 && length == 0) break;
        if (type == 1 && level < 256) {
            slt_level_offsets[level] = uint32_t(running);
            slt_level_lengths[level] = length;
        }
        // Data of every entry lies in directory order, so other types advance the offset too. The
        // sum sticks at the 32-bit limit instead of wrapping round to a false offset.
        running += length;
        if (running > 0xFFFFFFFFu) running = 0xFFFFFFFFu;
    }
    // The data starts where the directory ends, known only now, so the relative offsets are
    // shifted here. Lengths 100 and 50 give 0 and 100, which become 5000 and 5100 if the directory
    // ends at 5000.
    uint64_t base = in.pos < in.data.size() ? in.pos : in.data.size();
    for (uint32_t k = 0; k < 256; k++) {
        uint64_t absolute = base + slt_level_offsets[k];
        slt_level_offsets[k] = absolute > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(absolute);
    }
}

void read_directory_if_slt(Input& in) {
    if (slt_loaded) read_slt_directory(in);
}

struct ExtraHeader {
    uint16_t pc;
    uint8_t hardware;
    uint8_t value_7ffd;
    uint8_t flags;
};

// Takes exactly 23 bytes, the whole extra header of version 2. The longer layouts continue from
// there.
ExtraHeader read_extra_fields(Input& in) {
    ExtraHeader h;
    h.pc = in.word();
    h.hardware = in.byte();
    h.value_7ffd = in.byte();
    h.flags = in.byte();
    in.byte();
    psg_selected_register = in.byte();
    for (int k = 0; k < 16; k++) psg_port_regs[k] = in.byte();
    // Replaces the layout marker that the base header left in cpu.pc with the real address.
    cpu.pc = h.pc;
    port_7ffd = h.value_7ffd;
    return h;
}

void load_48k_pages(Input& in) {
    // On a 128K machine 0x30 selects bank 0 and the 48K BASIC ROM and locks further paging.
    write_port(0x7FFD, 0x30);
    load_pages(in, 3, place_48k_page, true);
}

bool load_128k_pages(Input& in, uint8_t value_7ffd) {
    z80_bank_mode = 1;
    paging_enabled = 1;
    bool ok = load_pages(in, 8, place_128k_page, false);
    // Written even after a failed page, so the paging gets the snapshot's value in either case;
    // the caller learns of the failure from the result.
    write_port(0x7FFD, value_7ffd);
    return ok;
}

void load_z80_v3(Input& in, uint32_t length) {
    if (length != 54) return;
    ExtraHeader h = read_extra_fields(in);
    size_t got;
    // 54 bytes less the 23 already read.
    in.take(31, got);
    z80_bank_mode = 0;
    if (h.hardware <= 6) reset_extended_paging();
    // The numbers differ from version 2: here 3 is still a 48K machine and 128K starts at 4, while
    // load_v2_hardware treats 3 as 128K.
    if (h.hardware <= 3) {
        write_port(0x7FFD, 0x30);
        if (!load_pages(in, 3, place_48k_page, false)) return;
    } else if (h.hardware <= 6) {
        if (!load_128k_pages(in, h.value_7ffd)) return;
    } else {
        return;
    }
    read_directory_if_slt(in);
}

// Version 2 hardware 0-4 (also used by the own layout for the Sinclair values).
void load_v2_hardware(Input& in, const ExtraHeader& h) {
    z80_bank_mode = 0;
    if (h.hardware <= 4) reset_extended_paging();
    switch (h.hardware) {
    case 0:
    case 1: load_48k_pages(in); break;
    // Five blocks in file order: two are loaded, two passed over unread, and the last one loaded.
    case 2:
        write_port(0x7FFD, 0x30);
        if (!load_pages(in, 2, place_48k_page, false)) return;
        skip_z80_page(in);
        skip_z80_page(in);
        if (!load_pages(in, 1, place_48k_page, false)) return;
        write_port(0x7FFC, 0x30);
        break;
    case 3:
    case 4:
        if (!load_128k_pages(in, h.value_7ffd)) return;
        break;
    default: return;
    }
    read_directory_if_slt(in);
}

void load_z80_v2(Input& in) {
    uint32_t length = in.word();
    if (length != 23) return load_z80_v3(in, length);
    ExtraHeader h = read_extra_fields(in);
    load_v2_hardware(in, h);
}

// ---- the own layout's machine-state block ----

constexpr uint32_t BLOCK_GS_PORTS = 29;
// 32 entries of four bytes each: 41 + 128 = 169 for the write table, and 169 + 128 = 297 for the
// latches, which take 32 bytes up to 329. gs_ports has the 12 bytes from 29 to 41.
constexpr uint32_t BLOCK_READ_TABLE = 41;
constexpr uint32_t BLOCK_WRITE_TABLE = 169;
constexpr uint32_t BLOCK_LATCHES = 297;
// In the block's zero tail: the card's DAC samples and its T-state within
// the interrupt period, marked present so that older files leave them be.
constexpr uint32_t BLOCK_GS_DAC = 329;
constexpr uint32_t BLOCK_GS_TSTATES = 333;
constexpr uint32_t BLOCK_GS_TIMING = 335;

// The pages a write entry may name: the model's RAM and the sink that
// takes writes to ROM. Never a ROM, the ROM disk or the shared empty page.
bool is_writable_page(uint32_t page, bool pentagon_512) {
    // The order of the tests matters: each one relies on the page ranges that those above have
    // settled. The model is the one running now, not one named in the file.
    if (page < 8 || page == PAGE_ROM_SINK) return true;
    if (page < PAGE_ROM_SINK) return false;             // ROM 0, ROM 1, TR-DOS
    if (machine_model == MODEL_SINCLAIR) return false;  // 12 and 13 are +3 ROMs
    if (page == PAGE_ROM_EXTRA) return machine_model == MODEL_PENTAGON && pentagon_512;
    if (page == 37) return false;  // the ROM disk
    return page < PAGE_EMPTY;      // extended RAM and the Pentagon cache
}

bool valid_page_table(const uint8_t* table, bool writes, bool pentagon_512) {
    // One entry for each 2 KB of the 64 KB address space, holding a byte offset into `memory`. For
    // example 0x14800 is page 5, second 2 KB. Offsets off that grid or beyond the memory reject
    // the whole table.
    for (int k = 0; k < 32; k++) {
        uint32_t offset = get_le32(table + 4 * k);
        if (offset % 0x800 != 0 || offset >= MEMORY_PAGES * PAGE_SIZE) return false;
        if (writes && !is_writable_page(offset / PAGE_SIZE, pentagon_512)) return false;
    }
    return true;
}

// Latch bytes at BLOCK_LATCHES.. and the bits each may have set.
struct LatchField {
    uint8_t* target;
    uint8_t bits;
};

// The order is the file format: entry k is byte 297 + k of the block. There must be exactly 32
// entries, and LATCH_CACHE_SIZE and LATCH_PROFI_SLOT have to follow if an entry moves.
void latch_fields(LatchField (&fields)[32]) {
    int n = 0;
    auto add = [&](uint8_t* target, uint8_t bits) { fields[n++] = {target, bits}; };
    add(&own_layout_spare_bytes[0], 0xFF);
    add(&special_paging, 1);
    add(&scorpion_service_rom, 1);
    add(&scorpion_rom_bit, 1);
    add(&reset_held, 1);
    add(&own_layout_spare_bytes[1], 0xFF);
    add(&nmi_kind, 1);
    add(&kay_rom_select, 4);
    add(&kay_rom_bit, 2);
    add(&scorpion_rom_index, 3);
    add(&nmi_request, 1);
    add(&nmi_request_age, 3);
    add(&cache_enabled, 1);
    add(&cache_paged, 1);
    add(&cache_size, 0x3E);
    add(&reset_requested, 1);
    add(&profi_ram_at_0000, 1);
    add(&profi_bank_slot, 3);
    for (int g = 0; g < 8; g++) add(&profi_banks[g], 1);
    add(&prof512, 1);
    add(&line_attribute_mode, 1);
    add(&port_1ffd, 0xFF);
    add(&port_dffd, 0xFF);
    add(&port_eff7, 0xFF);
    add(&plus3_rom_high, 1);
}

constexpr uint32_t LATCH_PROFI_SLOT = 17;
constexpr uint32_t LATCH_CACHE_SIZE = 14;

bool valid_latches(const uint8_t* bytes) {
    LatchField fields[32];
    latch_fields(fields);
    for (uint32_t k = 0; k < 32; k++)
        if (bytes[k] & ~fields[k].bits) return false;
    // The bit masks alone would let through a slot of 0 or 2 and cache sizes such as 6, so these
    // two are also checked by value. A block of zeros therefore fails here.
    uint8_t slot = bytes[LATCH_PROFI_SLOT];
    if (slot != 1 && slot != 3) return false;
    uint8_t cache = bytes[LATCH_CACHE_SIZE];
    if (cache != 2 && cache != 4 && cache != 8 && cache != 16 && cache != 32) return false;
    return true;
}

// The card CPU's registers at the start of the block; 26 and 27 its
// interrupt flip-flops, 28 its interrupt mode.
constexpr uint32_t BLOCK_GS_IFF1 = 26, BLOCK_GS_IFF2 = 27, BLOCK_GS_IM = 28;
constexpr RegisterField GS_REGISTER_FIELDS[] = {
    {0, Reg::A},       {1, Reg::F},       {2, Reg::BC},      {4, Reg::HL},      {6, Reg::PC},
    {8, Reg::SP},      {10, Reg::I},      {11, Reg::R},      {12, Reg::DE},     {14, Reg::BC_ALT},
    {16, Reg::DE_ALT}, {18, Reg::HL_ALT}, {20, Reg::A_ALT},  {21, Reg::F_ALT},  {22, Reg::IY},
    {24, Reg::IX},
};

void put_gs_registers(uint8_t* b) {
    // Must come before the fields are copied, so that the stored R is current.
    gs_update_r_register();
    const Z80Registers& g = gs_cpu;
    write_register_fields(b, GS_REGISTER_FIELDS, g);
    b[BLOCK_GS_IFF1] = g.iff1;
    b[BLOCK_GS_IFF2] = g.iff2;
    b[BLOCK_GS_IM] = g.im;
    std::memcpy(b + BLOCK_GS_DAC, gs_dac, sizeof gs_dac);
    // A count that does not fit 16 bits is stored as 0; the cast makes negative ones large, so
    // they end up there too.
    put_le16(b + BLOCK_GS_TSTATES, uint32_t(g.tstates) > 0xFFFF ? 0 : uint32_t(g.tstates));
    b[BLOCK_GS_TIMING] = 1;
}

void get_gs_registers(const uint8_t* b) {
    Z80Registers& g = gs_cpu;
    read_register_fields(b, GS_REGISTER_FIELDS, g);
    g.iff1 = b[BLOCK_GS_IFF1] & 1;
    g.iff2 = b[BLOCK_GS_IFF2] & 1;
    // The field can hold 3, which is not an interrupt mode, and is read as 2.
    g.im = b[BLOCK_GS_IM] > 2 ? 2 : b[BLOCK_GS_IM];
    // R reads back as stored.
    gs_m1_count = 0;
    if (b[BLOCK_GS_TIMING] == 1) {
        std::memcpy(gs_dac, b + BLOCK_GS_DAC, sizeof gs_dac);
        g.tstates = int32_t(get_le16(b + BLOCK_GS_TSTATES));
    }
}

void fill_machine_state_block(uint8_t* b) {
    put_gs_registers(b);
    std::memcpy(b + BLOCK_GS_PORTS, &gs_ports, sizeof gs_ports);
    for (int k = 0; k < 32; k++) {
        uint32_t r = read_page_table[k], w = write_page_table[k];
        // Stored low byte first whatever the host's byte order, to match get_le32 on loading.
        for (int j = 0; j < 4; j++) {
            b[BLOCK_READ_TABLE + 4 * k + j] = uint8_t(r >> (8 * j));
            b[BLOCK_WRITE_TABLE + 4 * k + j] = uint8_t(w >> (8 * j));
        }
    }
    LatchField fields[32];
    latch_fields(fields);
    for (int k = 0; k < 32; k++) b[BLOCK_LATCHES + k] = *fields[k].target;
}

// Applies the block when every table entry and latch is sound; otherwise
// the block is ignored. Either way the caller rebuilds the map.
void apply_machine_state_block(const uint8_t* b, bool pentagon_512) {
    // Everything is checked before the first assignment, so a block is applied whole or not at
    // all.
    if (!valid_page_table(b + BLOCK_READ_TABLE, false, pentagon_512) ||
        !valid_page_table(b + BLOCK_WRITE_TABLE, true, pentagon_512) || !valid_latches(b + BLOCK_LATCHES))
        return;
    get_gs_registers(b);
    std::memcpy(&gs_ports, b + BLOCK_GS_PORTS, sizeof gs_ports);
    for (uint8_t& v : gs_ports.gs_volumes) v &= 0x3F;
    // Copying the structure does not run the port's own handling, so the page number is also sent
    // through the port.
    gs_write_port(0, gs_ports.gs_page);
    for (int k = 0; k < 32; k++) {
        read_page_table[k] = get_le32(b + BLOCK_READ_TABLE + 4 * k);
        write_page_table[k] = get_le32(b + BLOCK_WRITE_TABLE + 4 * k);
    }
    LatchField fields[32];
    latch_fields(fields);
    for (int k = 0; k < 32; k++) *fields[k].target = b[BLOCK_LATCHES + k];
}

void load_z80_own(Input& in) {
    uint32_t length = in.word();
    // 128 marks the own layout rather than giving a byte count: the fields and the block that
    // follow take 23 + 512 bytes.
    if (length != Z80_OWN_EXTRA_LENGTH) return load_z80_v3(in, length);
    ExtraHeader h = read_extra_fields(in);
    uint8_t block[MACHINE_STATE_BLOCK_SIZE] = {};
    // Read even if the flags announce no sound card, since the file has the block in either case
    // and the pages start after it.
    for (uint8_t& v : block) v = in.byte();
    z80_bank_mode = 0;
    if (h.hardware <= 4) return load_v2_hardware(in, h);
    if (h.hardware != Z80_HARDWARE_OWN) return;
    z80_bank_mode = 1;
    paging_enabled = 1;
    // The flag bits are those save_z80 writes: bit 0 for TR-DOS, bit 1 for the card's block and
    // pages, bit 2 for pent_512. The last must be set before the block is checked.
    trdos_active = h.flags & 1;
    pent_512 = (h.flags >> 2) & 1;
    bool pages_ok = load_pages(in, int(MEMORY_PAGES), place_own_ram_page, false);
    write_port(0x7FFD, h.value_7ffd);
    if (!pages_ok) return;
    if (h.flags & 2) {
        if (!load_pages(in, int(GS_MEMORY_PAGES), place_own_gs_page, false)) return;
        apply_machine_state_block(block, pent_512);
        // Set even when the block was rejected, as the map has to be rebuilt then too.
        replay_ports_pending = 1;
    }
    read_directory_if_slt(in);
}

void load_z80_v1_body(Input& in) {
    size_t got;
    const uint8_t* body = in.take(0x10000, got);
    write_port(0x7FFD, 0x30);
    uint32_t address = 0x4000;
    // Stops at the end marker, at the end of the input or at the wrap.
    expand(body, got, true, [&](uint8_t v) {
        if (address > 0xFFFF) return false;
        static const uint8_t pages[4] = {0, 5, 2, 0};
        // The top two address bits choose the page: 0x8123 goes to page 2, offset 0x0123. The
        // first table entry is never used, as the address starts at 0x4000.
        memory[pages[address >> 14] * PAGE_SIZE + (address & 0x3FFF)] = v;
        address++;
        return true;
    });
}

// The version 1 header. PC (6) is 0 in the later versions, which keep it
// in the extra header; 11 is R's bits 0-6, 12 the flags byte (bit 0 R's
// bit 7, bits 1-3 the border, bit 5 a compressed version 1 body; 0xFF reads
// as 1); 27 and 28 the interrupt flip-flops; 29 the mode, the Issue 2
// keyboard (bit 2) and the joystick (bits 6-7).
constexpr uint32_t Z80_HEADER_SIZE = 30;
constexpr uint32_t Z80_PC = 6, Z80_R = 11, Z80_FLAGS = 12, Z80_IFF1 = 27, Z80_IFF2 = 28, Z80_MODE = 29;
constexpr uint8_t Z80_FLAG_COMPRESSED = 0x20;
constexpr RegisterField Z80_FIELDS[] = {
    {0, Reg::A},       {1, Reg::F},       {2, Reg::BC},      {4, Reg::HL},      {8, Reg::SP},
    {10, Reg::I},      {13, Reg::DE},     {15, Reg::BC_ALT}, {17, Reg::DE_ALT}, {19, Reg::HL_ALT},
    {21, Reg::A_ALT},  {22, Reg::F_ALT},  {23, Reg::IY},     {25, Reg::IX},
};

uint8_t z80_header_flags(uint8_t stored) { return stored == 0xFF ? 1 : stored; }

void read_base_header(Input& in) {
    uint8_t h[Z80_HEADER_SIZE];
    // Bytes missing from a short file read as zero. An empty file thus has PC 0, goes down the
    // version 2 path with length 0 and loads no pages.
    for (uint8_t& b : h) b = in.byte();
    read_register_fields(h, Z80_FIELDS);
    cpu.pc = get_le16(h + Z80_PC);
    uint8_t flags = z80_header_flags(h[Z80_FLAGS]);
    // R is split across two bytes: 0x05 with flag bit 0 set becomes 0x85.
    set_r_register(uint8_t((h[Z80_R] & 0x7F) | ((flags & 1) << 7)));
    border_colour = (flags >> 1) & 7;
    cpu.iff1 = h[Z80_IFF1] ? 1 : 0;
    cpu.iff2 = h[Z80_IFF2] ? 1 : 0;
    uint8_t mode = h[Z80_MODE];
    cpu.im = (mode & 3) > 2 ? 2 : (mode & 3);
    issue2_keyboard = (mode >> 2) & 1;
    joystick_type = mode >> 6;
}

void write_base_header(uint8_t* h, bool sinclair) {
    write_register_fields(h, Z80_FIELDS);
    // The later versions' marker: 0 for the Sinclair layouts, 0xFFFF for ours.
    put_le16(h + Z80_PC, sinclair ? 0 : 0xFFFF);
    h[Z80_R] = uint8_t(cpu.r);
    // Border 2 with R's bit 7 set gives 4 + 32 + 1 = 37. Only version 1 loading looks at the
    // compressed bit.
    h[Z80_FLAGS] = uint8_t((border_colour & 7) * 2 + Z80_FLAG_COMPRESSED + ((cpu.r >> 7) & 1));
    h[Z80_IFF1] = cpu.iff1 ? 1 : 0;
    h[Z80_IFF2] = cpu.iff2 ? 1 : 0;
    h[Z80_MODE] = uint8_t((cpu.im & 3) + 4 * (issue2_keyboard & 1) + 64 * (joystick_type & 3));
}

// Tells the own layout from a version 1 file whose program counter really is 0xFFFF.
bool known_extra_length(uint32_t length) { return length == 23 || length == 54 || length == 55 || length == 128; }

// ---- writing ----

void put_page_block(Bytes& out, const uint8_t* page, uint8_t number) {
    Bytes packed = compress_z80_page(page);
    // Packing at most doubles a page, when a pair of ED turns into four bytes, so the length fits
    // the word and never equals the raw mark 0xFFFF.
    out.push_back(uint8_t(packed.size()));
    out.push_back(uint8_t(packed.size() >> 8));
    out.push_back(number);
    out.insert(out.end(), packed.begin(), packed.end());
}

bool saves_as_48k() {
    return machine_submodel == SUBMODEL_48K || machine_submodel == SUBMODEL_16K || machine_submodel == SUBMODEL_KOM;
}

bool same_file(const std::string& a, const std::string& b) {
    return resolve_host_path(a) == resolve_host_path(b);
}

}  // namespace

std::vector<uint8_t> compress_z80_page(const uint8_t* page) {
    Bytes out;
    bool after_single_ed = false;
    uint32_t i = 0;
    while (i < PAGE_SIZE) {
        uint8_t b = page[i];
        uint32_t run = 1;
        while (i + run < PAGE_SIZE && run < 255 && page[i + run] == b) run++;
        // Two ED bytes must always be coded, even though that is longer, because as plain bytes
        // they would read as an escape.
        if (run >= 5 || (run >= 2 && b == 0xED)) {
            // The first byte after a lone ED stays plain. ED and five zeros become ED 00 ED ED 04
            // 00; without this, ED ED ED 05 00 would be read as 237 bytes of 05.
            if (after_single_ed) {
                out.push_back(b);
                i++;
                run--;
            }
            out.insert(out.end(), {0xED, 0xED, uint8_t(run), b});
            i += run;
            after_single_ed = false;
        } else {
            out.push_back(b);
            i++;
            after_single_ed = b == 0xED;
        }
    }
    return out;
}

void load_z80(const std::string& path) {
    pentagon_bank_bits = 0;
    Bytes data = read_whole_file(path);
    // Done before any layout is chosen, so a load that stops before the directory leaves no levels
    // of the previous file behind.
    clear_level_tables();
    Input in{data};
    read_base_header(in);
    if (cpu.pc == 0) {
        load_z80_v2(in);
    } else if (cpu.pc == 0xFFFF && data.size() >= 32 && known_extra_length(get_le16(&data[30]))) {
        load_z80_own(in);
    } else {
        reset_extended_paging();
        uint8_t flags = z80_header_flags(data.size() > Z80_FLAGS ? data[Z80_FLAGS] : 0);
        if (flags & Z80_FLAG_COMPRESSED) {
            load_z80_v1_body(in);
        } else {
            write_port(0x7FFD, 0x30);
            // An uncompressed body is the RAM in address order, 0x4000 to 0xFFFF. A short file
            // leaves the remainder untouched.
            static const uint8_t pages[3] = {5, 2, 0};
            for (uint8_t page : pages) {
                size_t got;
                const uint8_t* block = in.take(PAGE_SIZE, got);
                if (got) std::memcpy(memory + page * PAGE_SIZE, block, got);
            }
        }
    }
    write_port(0xFE, border_colour);
}

void save_z80(const std::string& path, bool with_slt) {
    // The header takes R from cpu.r, so it has to be brought up to date first.
    update_r_register();
    bool sinclair = machine_model == MODEL_SINCLAIR;
    bool with_gs = gs_enabled && !gs_hle;
    Bytes out;
    out.reserve(0x20000);
    auto put8 = [&](uint32_t v) { out.push_back(uint8_t(v)); };
    auto put16 = [&](uint32_t v) {
        put8(v);
        put8(v >> 8);
    };
    uint8_t header[Z80_HEADER_SIZE] = {};
    write_base_header(header, sinclair);
    out.insert(out.end(), header, header + sizeof header);
    put16(sinclair ? 23 : Z80_OWN_EXTRA_LENGTH);
    put16(cpu.pc);
    // The Sinclair layouts follow the sub-model, not the paging lock.
    uint8_t hardware = sinclair ? (saves_as_48k() ? 0 : 3) : Z80_HARDWARE_OWN;
    put8(hardware);
    put8(port_7ffd);
    put8((trdos_active ? 1 : 0) | (with_gs ? 2 : 0) | (pent_512 ? 4 : 0));
    put8(3);
    put8(psg_selected_register);
    for (int k = 0; k < 16; k++) put8(psg_port_regs[k]);
    if (!sinclair) {
        uint8_t block[MACHINE_STATE_BLOCK_SIZE] = {};
        // Without the card the block stays zero but is still written, because the loader expects
        // its 512 bytes.
        if (with_gs) fill_machine_state_block(block);
        out.insert(out.end(), block, block + sizeof block);
        for (uint32_t p = 0; p < MEMORY_PAGES; p++) put_page_block(out, memory + p * PAGE_SIZE, uint8_t(p));
        if (with_gs)
            for (uint32_t p = 0; p < GS_MEMORY_PAGES; p++) put_page_block(out, gs_memory + p * PAGE_SIZE, uint8_t(p));
    } else if (hardware == 3) {
        for (uint32_t p = 0; p < 8; p++) put_page_block(out, memory + p * PAGE_SIZE, uint8_t(p + 3));
    } else {
        put_page_block(out, memory + 2 * PAGE_SIZE, 4);
        put_page_block(out, memory + 0 * PAGE_SIZE, 5);
        put_page_block(out, memory + 5 * PAGE_SIZE, 8);
    }

    DataFile source;
    // The old file is opened before the new one is created, so a failure to open it comes before
    // anything is written. slt_path and slt_tail_position must be those of the loaded SLT file.
    if (with_slt) {
        source.path = slt_path;
        open_file_or_fail(source, 1, slt_path);
    }
    DataFile file;
    file.path = path;
    create_file(file, 1);
    write_block(file, out.data(), uint32_t(out.size()));
    uint32_t tail_at = uint32_t(out.size());
    if (with_slt) {
        // The old file stays in place until the new one is renamed over it,
        // so its tail can be copied even when both names are the same.
        seek_file_byte(source, int32_t(slt_tail_position));
        uint8_t chunk[0x8000];
        uint32_t got;
        while ((got = read_bytes(source, chunk, sizeof chunk)) > 0) write_block(file, chunk, got);
        close_file(source);
    }
    close_file(file);
    // Saving over the loaded SLT file may move its tail, so the offsets are read again from the
    // new file, starting where the snapshot part ended.
    if (with_slt && slt_loaded && same_file(path, slt_path)) {
        Bytes saved = read_whole_file(path);
        Input in{saved};
        in.pos = tail_at;
        read_slt_directory(in);
    }
}

void expand_slt_block() {
    uint8_t level = get_a();
    uint32_t length = slt_level_lengths[level] & 0xFFFF;
    DataFile file;
    file.path = slt_path;
    open_file_or_fail(file, 1, slt_path);
    if (length) {
        Bytes data(length);
        uint32_t got = 0;
        // The seek takes a signed 32-bit position. A larger offset, such as the capped 0xFFFFFFFF,
        // reads nothing and so expands nothing.
        if (slt_level_offsets[level] <= 0x7FFFFFFFu) {
            seek_file_byte(file, int32_t(slt_level_offsets[level]));
            got = read_bytes(file, data.data(), length);
        }
        uint32_t address = cpu.hl & 0xFFFF;
        // Goes through write_byte with CPU addresses from HL upwards, not into fixed pages. It
        // ends at the marker, at the end of the data or after 0xFFFF, without wrapping to 0.
        expand(data.data(), got, true, [&](uint8_t v) {
            if (address > 0xFFFF) return false;
            write_byte(address++, v);
            return true;
        });
    }
    close_file(file);
}

void trap_slt_level() {
    // Code running below 0x4000 does not trigger a load. In either case the opcode then completes
    // as an ED no-operation.
    if (slt_loaded && cpu.pc > 0x3FFF) expand_slt_block();
    exec_ed_nop();
}

void init_snapshot_unit() { replay_ports_pending = 0; }
