/*
 * Saves and loads snapshots in several formats and compares the global CPU, port and memory state
 * with what went in. Two kinds of evidence are used: the external snapconv and snapdump tools
 * check the SNA and Z80 code independently, and round trips check that each tested format restores
 * what it saved. A round trip fills pages and registers from seeds, copies the state, saves,
 * clears the machine, loads and compares. The clearing matters, because values left in the globals
 * would otherwise hide a loader that restores nothing.
 */
#include <cstring>
#include <string>
#include <vector>

#include "cpu/memory.h"
#include "cpu/registers.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "frontend/settings.h"
#include "machine/paging.h"
#include "machine/ports.h"
#include "machine/ula.h"
#include "media/media_io.h"
#include "media/snapshots.h"
#include "media/z80_snapshot.h"
#include "media_test_support.h"
#include "support/test_support.h"

namespace {

class SnapshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_media_state();
        slt_loaded = 0;
    }
    TempDir dir;
};

// Built from the accessors because cpu.af packs both AF pairs into 32 bits and cannot be compared
// with a single 16-bit value.
uint16_t af() { return uint16_t(get_a() << 8 | get_f()); }
uint16_t af_alt() { return uint16_t(get_a_alt() << 8 | get_f_alt()); }

// Fills the registers from 32 seeded bytes, so the same seed gives the same state. The interrupt
// mode is a parameter because some formats cannot give back what they were given.
void randomize_registers(uint32_t seed, uint8_t im = 1) {
    auto r = random_bytes(32, seed);
    auto w = [&](int i) { return uint32_t(r[i] | r[i + 1] << 8); };
    // One AF pair goes in the low half and the other in the high half. The lambda returns
    // uint32_t, so the shift by 16 keeps its bits.
    cpu.af = w(0) | w(2) << 16;
    cpu.bc = w(4);
    cpu.de = w(6);
    cpu.hl = w(8);
    cpu.bc_alt = w(10);
    cpu.de_alt = w(12);
    cpu.hl_alt = w(14);
    cpu.ix = w(16);
    cpu.iy = w(18);
    // Even and between 0x8000 and 0xBFFE, so a format that pushes PC writes to RAM in page 2 and
    // not to ROM. A raw value of 0xFFFF gives 0xBFFE.
    cpu.sp = 0x8000 + (w(20) & 0x3FFE);
    // Lies between 0x4000 and 0x7FFF, inside RAM page 5.
    cpu.pc = 0x4000 + (w(22) & 0x3FFF);
    cpu.i = r[24];
    cpu.r = r[25];
    cpu.iff1 = cpu.iff2 = r[26] & 1;
    cpu.im = im;
    border_colour = r[27] & 7;
}

struct Machine {
    Z80Registers regs;
    uint8_t border;
    std::vector<uint8_t> ram;  // pages 0-7
};

// Copies the registers and the first eight pages by value, so the result survives a later reset or
// load.
Machine capture() {
    return {cpu, border_colour, std::vector<uint8_t>(memory, memory + 8 * PAGE_SIZE)};
}

// Uses EXPECT, so one run reports every register that differs. Comparing af covers both pairs at
// once.
void expect_same_registers(const Z80Registers& a, const Z80Registers& b) {
    EXPECT_EQ(a.af, b.af);
    EXPECT_EQ(a.bc, b.bc);
    EXPECT_EQ(a.de, b.de);
    EXPECT_EQ(a.hl, b.hl);
    EXPECT_EQ(a.bc_alt, b.bc_alt);
    EXPECT_EQ(a.de_alt, b.de_alt);
    EXPECT_EQ(a.hl_alt, b.hl_alt);
    EXPECT_EQ(a.ix, b.ix);
    EXPECT_EQ(a.iy, b.iy);
    EXPECT_EQ(a.sp, b.sp);
    EXPECT_EQ(a.pc, b.pc);
    EXPECT_EQ(a.i, b.i);
    EXPECT_EQ(a.r, b.r);
    EXPECT_EQ(a.iff1, b.iff1);
    EXPECT_EQ(a.iff2, b.iff2);
    EXPECT_EQ(a.im, b.im);
}

// Compares a dump with the live machine, so the snapshot must be loaded, or just saved, before the
// call. The bank count is checked first to catch extra banks, and a bank or register absent from
// the dump makes at() throw, which fails the test. Bank numbers serve directly as page numbers,
// which holds for banks 0 to 7.
void expect_matches_dump(const SnapDump& d, const std::vector<int>& banks) {
    EXPECT_EQ(d.regs.at("PC"), cpu.pc);
    EXPECT_EQ(d.regs.at("SP"), cpu.sp);
    EXPECT_EQ(d.regs.at("AF"), af());
    EXPECT_EQ(d.regs.at("AF'"), af_alt());
    EXPECT_EQ(d.regs.at("BC"), cpu.bc);
    EXPECT_EQ(d.regs.at("BC'"), cpu.bc_alt);
    EXPECT_EQ(d.regs.at("DE"), cpu.de);
    EXPECT_EQ(d.regs.at("DE'"), cpu.de_alt);
    EXPECT_EQ(d.regs.at("HL"), cpu.hl);
    EXPECT_EQ(d.regs.at("HL'"), cpu.hl_alt);
    EXPECT_EQ(d.regs.at("IX"), cpu.ix);
    EXPECT_EQ(d.regs.at("IY"), cpu.iy);
    EXPECT_EQ(d.regs.at("I"), cpu.i);
    EXPECT_EQ(d.regs.at("R"), cpu.r);
    EXPECT_EQ(d.regs.at("IFF1"), cpu.iff1);
    EXPECT_EQ(d.regs.at("IFF2"), cpu.iff2);
    EXPECT_EQ(d.regs.at("IM"), cpu.im);
    EXPECT_EQ(d.ram_pages.size(), banks.size());
    for (int b : banks) EXPECT_EQ(d.ram_pages.at(b), page_sha1(uint32_t(b))) << "bank " << b;
}

// A 48K SNA written by the test itself.
std::vector<uint8_t> make_sna_48k(uint32_t seed) {
    // Random content everywhere, then fixed values where the loader would otherwise see an invalid
    // or unpredictable field.
    auto f = random_bytes(SNA_48K_SIZE, seed);
    // Sets the interrupt flag whichever bit of the byte is read.
    f[19] = 0xFF;
    f[23] = 0x00;
    f[24] = 0x90;  // SP 0x9000
    // Interrupt mode 1, followed by border 4, which the 48K test expects after loading.
    f[25] = 1;
    f[26] = 4;
    return f;
}

// A 128K Z80 (version 2, hardware 3) with raw pages.
std::vector<uint8_t> make_z80_128k(uint32_t seed, uint8_t value_7ffd) {
    auto f = random_bytes(30, seed);
    // A zero PC in the first header marks the extended format; the real PC, 0x4321, follows in the
    // second header.
    f[6] = f[7] = 0;
    // Border 2 in bits 1 to 3, with the other bits clear.
    f[12] = 0x04;
    f[27] = f[28] = 1;
    f[29] = 2;
    // Starts with the length word 23, which identifies version 2. PC, hardware type and the 0x7FFD
    // value come next.
    std::vector<uint8_t> ext = {23, 0, 0x21, 0x43, 3, value_7ffd, 0, 0, 0};
    // The length word does not count itself, so the extension takes 2 + 23 bytes.
    ext.resize(25, 0);
    f.insert(f.end(), ext.begin(), ext.end());
    for (uint8_t p = 0; p < 8; p++) {
        // A length of 0xFFFF announces 16384 uncompressed bytes. Page numbers in the file are the
        // RAM bank plus 3, so bank 0 is stored as page 3.
        f.insert(f.end(), {0xFF, 0xFF, uint8_t(p + 3)});
        auto page = random_bytes(PAGE_SIZE, seed * 10 + p);
        f.insert(f.end(), page.begin(), page.end());
    }
    return f;
}

}  // namespace

TEST_F(SnapshotTest, SnapdumpAgreesWith48kLoads) {
    std::string sna = dir.file("a.sna"), z80 = dir.file("a.z80"), raw = dir.file("raw.z80");
    write_file_bytes(sna, make_sna_48k(11));
    ASSERT_EQ(run_process({"snapconv", sna, z80}).exit_code, 0);
    ASSERT_EQ(run_process({"snapconv", "-n", sna, raw}).exit_code, 0);
    for (const std::string& path : {sna, z80, raw}) {
        SCOPED_TRACE(path);
        SnapDump d = run_snapdump(path);
        ASSERT_FALSE(d.ram_pages.empty());
        // The three files describe the same state, so without this reset a loader that did nothing
        // would pass on the values of the round before.
        reset_media_state();
        if (path == sna)
            load_sna(path);
        else
            load_z80(path);
        // A 48K machine has just the banks seen at 0x4000, 0x8000 and 0xC000.
        expect_matches_dump(d, {0, 2, 5});
        EXPECT_EQ(border_colour, 4);
    }
}

TEST_F(SnapshotTest, SnapdumpAgreesWith128kLoads) {
    std::string v2 = dir.file("v2.z80"), v3 = dir.file("v3.z80"), sna = dir.file("b.sna");
    write_file_bytes(v2, make_z80_128k(7, 0x13));
    ASSERT_EQ(run_process({"snapconv", v2, v3}).exit_code, 0);
    ASSERT_EQ(run_process({"snapconv", v2, sna}).exit_code, 0);
    // Byte 30 is the low byte of the second header's length: 23 would mean version 2, and 54 means
    // version 3.
    ASSERT_EQ(read_file_bytes(v3)[30], 54) << "snapconv writes version 3";
    for (const std::string& path : {v2, v3, sna}) {
        SCOPED_TRACE(path);
        SnapDump d = run_snapdump(path);
        reset_media_state();
        if (path == sna)
            load_sna(path);
        else
            load_z80(path);
        expect_matches_dump(d, {0, 1, 2, 3, 4, 5, 6, 7});
        if (path != sna) {
            EXPECT_EQ(port_7ffd, 0x13);
        }
    }
}

TEST_F(SnapshotTest, SnapdumpReadsWhatIsSavedHere) {
    machine_model = MODEL_SINCLAIR;
    machine_submodel = SUBMODEL_128K;
    for (uint32_t p = 0; p < 8; p++) fill_page(p, 40 + p);
    randomize_registers(3, 2);
    // Port value, bank number and page tables are set by hand and have to agree on bank 3, as no
    // port write keeps them in step here.
    port_7ffd = 0x03;
    upper_ram_bank = 3;
    map_standard_pages(3);
    std::string sna = dir.file("out.sna"), z80 = dir.file("out.z80");
    save_sna(sna);
    save_z80(z80, false);
    EXPECT_EQ(read_file_bytes(sna).size(), SNA_128K_SIZE);
    // Nothing is loaded back: the dump is compared with the machine that was saved, which is still
    // in the globals.
    for (const std::string& path : {sna, z80}) {
        SCOPED_TRACE(path);
        SnapDump d = run_snapdump(path);
        expect_matches_dump(d, {0, 1, 2, 3, 4, 5, 6, 7});
        EXPECT_EQ(d.regs.at("128 mem"), 0x03u);
    }
}

TEST_F(SnapshotTest, FixedLayoutsRoundTrip) {
    struct Case {
        const char* ext;
        void (*save)(const std::string&);
        void (*load)(const std::string&);
        // Mode before saving and mode expected after loading. They differ where a format folds
        // modes together: SIT turns 1 into 0, and SP turns 0 into 1.
        uint8_t im_in, im_out;
    } cases[] = {
        {"sna", save_sna, load_sna, 2, 2}, {"sit", save_sit, load_sit, 2, 2}, {"sit", save_sit, load_sit, 1, 0},
        {"ach", save_ach, load_ach, 1, 1}, {"prg", save_prg, load_prg, 2, 2}, {"sp", save_sp, load_sp, 2, 2},
        {"sp", save_sp, load_sp, 0, 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ext);
        reset_media_state();
        // The case number shifts the seed, so a given page differs from one case to the next.
        for (uint32_t p = 0; p < 8; p++) fill_page(p, 100 + p + n);
        randomize_registers(50 + n, c.im_in);
        cpu.pc = 0x8000 + n;  // PRG derives the interrupt mode from PC
        if (std::string(c.ext) == "prg") cpu.iff1 = cpu.iff2;
        Machine before = capture();
        // The number is raised here, after its last use as a seed, and keeps the repeated
        // extensions from sharing a file.
        std::string path = dir.file("snap" + std::to_string(n++) + "." + c.ext);
        c.save(path);
        reset_media_state();
        c.load(path);
        Machine after = capture();
        // The expected mode replaces the saved one, so a single comparison covers the formats that
        // change it.
        before.regs.im = c.im_out;
        expect_same_registers(after.regs, before.regs);
        EXPECT_EQ(after.border, before.border);
        // PRG keeps its register frame on the stack below SP.
        for (uint32_t a = 0x4000; a < 0x10000; a++) {
            // Saving pushes three words there, so those six bytes may differ. With SP at 0x9000
            // the addresses 0x8FFA to 0x8FFF are skipped.
            if (std::string(c.ext) == "prg" && a >= ((before.regs.sp - 6) & 0xFFFF) && a < before.regs.sp) continue;
            // Turns an address into its place in the copied pages: 0x8123 lies in page 2 at offset
            // 0x0123.
            ASSERT_EQ(read_byte(a), before.ram[(a < 0x8000 ? 5 : a < 0xC000 ? 2 : 0) * PAGE_SIZE + (a & 0x3FFF)])
                << std::hex << a;
        }
    }
}

TEST_F(SnapshotTest, SnaEdgeCases) {
    auto f = make_sna_48k(5);
    // SP becomes 0xFFFE, the last word of memory. A 48K SNA keeps PC on the stack, so loading pops
    // 0x1234 from there and SP wraps round to 0.
    f[23] = 0xFE;
    f[24] = 0xFF;
    // RAM starts at file offset 27 with address 0x4000, so offset 27 + 0xBFFE is address 0xFFFE.
    f[27 + 0xBFFE] = 0x34;
    f[27 + 0xBFFF] = 0x12;
    f[26] = 0xFF;
    f[25] = 3;
    write_file_bytes(dir.file("a.sna"), f);
    load_sna(dir.file("a.sna"));
    EXPECT_EQ(cpu.pc, 0x1234u);
    EXPECT_EQ(cpu.sp, 0u);
    EXPECT_EQ(border_colour, 7) << "border masked to 3 bits";
    EXPECT_EQ(cpu.im, 2) << "interrupt mode clamped";

    // Bank 5 at 0xC000: 147,487 bytes with banks 0, 1, 3, 4, 6, 7 after it.
    auto g = random_bytes(SNA_128K_SHARED_SIZE, 6);
    // The 128K part begins at 49179 with PC, then the 0x7FFD value and the TR-DOS flag; the
    // remaining banks start at 49183.
    g[49181] = 0x05;
    g[49182] = 1;
    write_file_bytes(dir.file("b.sna"), g);
    machine_model = MODEL_PENTAGON;
    load_sna(dir.file("b.sna"));
    EXPECT_EQ(trdos_active, 1);
    const int order[] = {0, 1, 3, 4, 6, 7};
    for (int k = 0; k < 6; k++)
        EXPECT_EQ(0, std::memcmp(memory + order[k] * PAGE_SIZE, &g[49183 + k * PAGE_SIZE], PAGE_SIZE)) << k;
    // Bank 5 is in the file twice, as the block for 0x4000 and as the one for 0xC000. They differ
    // in this random file, and the later block is what stays in memory.
    EXPECT_EQ(0, std::memcmp(memory + 5 * PAGE_SIZE, &g[27 + 2 * PAGE_SIZE], PAGE_SIZE));

    // Size says five banks remain but the bank byte needs six: fill while blocks remain.
    g.resize(SNA_128K_SIZE);
    write_file_bytes(dir.file("c.sna"), g);
    // A marker in bank 7. The shortened file ends after banks 0, 1, 3, 4 and 6, so the marker has
    // to survive the load.
    std::memset(memory + 7 * PAGE_SIZE, 0xAA, PAGE_SIZE);
    load_sna(dir.file("c.sna"));
    EXPECT_EQ(memory[7 * PAGE_SIZE], 0xAA);
    EXPECT_EQ(0, std::memcmp(memory + 6 * PAGE_SIZE, &g[49183 + 4 * PAGE_SIZE], PAGE_SIZE));

    // Too short even for a 48K image. This gives the SNA loader's own message, while a missing
    // file gives another one with the path in it.
    write_file_bytes(dir.file("d.sna"), std::vector<uint8_t>(1000, 0));
    try {
        load_sna(dir.file("d.sna"));
        ADD_FAILURE();
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "SNA file is corrupted");
    }
    try {
        load_sna(dir.file("none.sna"));
        ADD_FAILURE();
    } catch (const FatalError& e) {
        EXPECT_EQ(std::string(e.what()), " Can't load " + dir.file("none.sna"));
    }
}

TEST_F(SnapshotTest, ScorpionSnaKeepsSixteenBanks) {
    machine_model = MODEL_SCORPION;
    select_port_decoders();
    // Banks 0 to 7 are pages 0 to 7, and banks 8 to 15 are pages 13 to 20, hence the added 5.
    for (uint32_t b = 0; b < 16; b++) fill_page(b < 8 ? b : b + 5, 200 + b);
    randomize_registers(9, 1);
    // Different values show that the two interrupt flip-flops are stored separately.
    cpu.iff1 = 1;
    cpu.iff2 = 0;
    for (uint8_t high : {uint8_t(0), uint8_t(0x10)}) {
        for (uint8_t bank : {uint8_t(5), uint8_t(3)}) {
            port_1ffd = high;
            port_7ffd = bank;
            upper_ram_bank = bank;
            // With 0x10 in port 0x1FFD the bank number rises by 8: bank 5 becomes bank 13, which
            // is page 18.
            map_standard_pages(high ? bank + 13 : bank);
            // Page 20 holds the last bank, so 21 pages take in all sixteen.
            std::vector<uint8_t> pages(memory, memory + 21 * PAGE_SIZE);
            std::string path = dir.file("s.sna");
            save_sna(path);
            size_t size = read_file_bytes(path).size();
            // Bank 5 at 0xC000 repeats a bank the file already holds, which leaves one more to
            // append than when bank 3 or a high bank is there.
            EXPECT_EQ(size, !high && bank == 5 ? SNA_SCORPION_SHARED_SIZE : SNA_SCORPION_SIZE);
            std::memset(memory, 0, 21 * PAGE_SIZE);
            load_sna(path);
            EXPECT_EQ(cpu.iff1, 1);
            EXPECT_EQ(cpu.iff2, 0);
            for (uint32_t b = 0; b < 16; b++) {
                uint32_t page = b < 8 ? b : b + 5;
                EXPECT_EQ(0, std::memcmp(memory + page * PAGE_SIZE, &pages[page * PAGE_SIZE], PAGE_SIZE))
                    << "bank " << b << " high " << int(high) << " paged " << int(bank);
            }
        }
    }
}

// Pentagon 512: the SNA holds the 128K set and whatever bank is at 0xC000.
// A bank beyond the set there leaves all six others to follow; loaded into
// a fresh machine, every byte the file holds comes back where it was and
// the pages it does not hold stay empty.
TEST_F(SnapshotTest, Pentagon512SnaRoundTripsTheBankAtC000) {
    machine_model = MODEL_PENTAGON;
    pent_512 = 1;
    std::vector<uint32_t> ram_pages;  // banks 0-7, then banks 8-31 in pages 12-35
    for (uint32_t p = 0; p < 8; p++) ram_pages.push_back(p);
    for (uint32_t p = 12; p < 36; p++) ram_pages.push_back(p);
    struct Case {
        // Bits 0 to 2 give the low part of the bank, bit 6 adds 8 and bit 7 adds 16. So 0x43 is 3
        // + 8, bank 11, and its page is 11 + 4 = 15.
        uint8_t value_7ffd;
        uint32_t page_c000;
        size_t size;
    } cases[] = {
        {0x03, 3, SNA_128K_SIZE},
        {0x05, 5, SNA_128K_SHARED_SIZE},
        {0x43, 15, SNA_128K_SHARED_SIZE},  // bank 11
        {0xC7, 35, SNA_128K_SHARED_SIZE},  // bank 31
        {0x82, 22, SNA_128K_SHARED_SIZE},  // bank 18
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "#7FFD " << std::hex << int(c.value_7ffd));
        for (uint32_t p : ram_pages) fill_page(p, 300 + p);
        // Starts each case from the same mapping, so nothing of the previous port value remains.
        reset_memory_map_128k();
        write_port(0x7FFD, c.value_7ffd);
        // Each table entry covers 2 KB and holds an offset into memory, so entry 24 is address
        // 0xC000.
        ASSERT_EQ(read_page_table[24], c.page_c000 * PAGE_SIZE);
        randomize_registers(11, 1);
        std::vector<uint8_t> before(memory, memory + 36 * PAGE_SIZE);
        std::string path = dir.file("p.sna");
        save_sna(path);
        EXPECT_EQ(read_file_bytes(path).size(), c.size);

        // Clears every page before loading, so a page the file does not hold must still be zero
        // afterwards.
        std::memset(memory, 0, 36 * PAGE_SIZE);
        reset_memory_map_128k();
        load_sna(path);
        EXPECT_EQ(read_page_table[24], c.page_c000 * PAGE_SIZE);
        for (uint32_t p : ram_pages) {
            bool held = p < 8 || p == c.page_c000;
            if (held)
                EXPECT_EQ(0, std::memcmp(memory + p * PAGE_SIZE, &before[p * PAGE_SIZE], PAGE_SIZE)) << "page " << p;
            else
                EXPECT_EQ(page_sha1(p), sha1_hex(std::vector<uint8_t>(PAGE_SIZE, 0).data(), PAGE_SIZE)) << "page " << p;
        }
    }
    // The flag is global and would change paging for later tests.
    pent_512 = 0;
}

TEST_F(SnapshotTest, PrgAndSpEdgeCases) {
    // PRG: PC below 0x4000 gives interrupt mode 1; SP near the bottom of RAM
    // keeps the frame inside the image.
    randomize_registers(4, 2);
    // The name field takes ten characters, so the last three are cut off.
    saved_file_name = "GAMENAME12345";
    cpu.pc = 0x1234;
    // A six-byte frame below this SP starts at 0x3FFC, outside the saved RAM. Only its last word,
    // the PC at 0x4000, falls inside the image, at file offset 256.
    cpu.sp = 0x4002;
    std::string prg = dir.file("a.prg");
    save_prg(prg);
    auto bytes = read_file_bytes(prg);
    ASSERT_EQ(bytes.size(), PRG_SIZE);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 10), "GAMENAME12");
    EXPECT_EQ(bytes[240] | bytes[241] << 8, 0x3FFC);
    EXPECT_EQ(bytes[256 + 0], 0x34) << "PC low at 0x4000";
    EXPECT_EQ(bytes[256 + 1], 0x12);
    reset_media_state();
    load_prg(prg);
    EXPECT_EQ(cpu.pc, 0x1234u);
    EXPECT_EQ(cpu.im, 1);

    bytes[11] = 0;  // no signature: nothing happens
    write_file_bytes(prg, bytes);
    // A recognisable value that a load would overwrite.
    cpu.pc = 0x7777;
    load_prg(prg);
    EXPECT_EQ(cpu.pc, 0x7777u);

    std::vector<uint8_t> sp(38 + 0x100, 0x99);
    std::memset(sp.data(), 0, 38);
    sp[0] = 'S';
    sp[1] = 'P';
    sp[2] = 0x00;
    // Loading must stop at the end of the file: addresses 0x8000 to 0x80FF are filled, and the
    // bytes on either side stay zero.
    sp[3] = 0x10;  // length 0x1000 claimed, only 0x100 present
    sp[4] = 0x00;
    sp[5] = 0x80;
    // Only the low three bits are the border, so 0x0D gives 5.
    sp[34] = 0x0D;
    sp[36] = 0x08;
    write_file_bytes(dir.file("a.sp"), sp);
    reset_media_state();
    load_sp(dir.file("a.sp"));
    EXPECT_EQ(read_byte(0x80FF), 0x99);
    EXPECT_EQ(read_byte(0x8100), 0x00);
    EXPECT_EQ(read_byte(0x7FFF), 0x00);
    EXPECT_EQ(border_colour, 5);
    EXPECT_EQ(cpu.im, 0);
}
