/*
 * Checks that save_z80 and load_z80 carry machine state through a .z80 file, and what the loaders
 * make of short, oversized or damaged input, SNA files and SLT level data. Everything runs on
 * global state: the memory array, cpu, the page tables and the port latches. A test sets those
 * globals, writes a file into a temporary directory, loads it and looks at the globals again.
 * Files come either from save_z80 or byte by byte from header_v1, header_v2 and add_page, with
 * make_slt built on top of them. Several tests clear or mark memory before loading, so that
 * contents merely left in place cannot pass for loaded ones.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cpu/dispatch.h"
#include "cpu/memory.h"
#include "cpu/registers.h"
#include "frontend/settings.h"
#include "machine/devices.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "machine/ports.h"
#include "machine/paging.h"
#include "machine/ula.h"
#include "machine/video.h"
#include "media/media_io.h"
#include "media/snapshots.h"
#include "media/z80_snapshot.h"
#include "media_test_support.h"
#include "monitor/monitor_state.h"
#include "sound/gs/gs.h"
#include "sound/psg.h"
#include "support/test_support.h"

namespace {

class Z80SnapshotTest : public ::testing::Test {
protected:
    // The SLT fields, replay_ports_pending and the GS switches are globals that outlive a test, so
    // they are put back here on top of reset_media_state. The round-trip test also calls this by
    // hand between its loop passes.
    void SetUp() override {
        reset_media_state();
        slt_loaded = 0;
        slt_path.clear();
        replay_ports_pending = 0;
        gs_enabled = 0;
        gs_hle = 0;
    }
    TempDir dir;
};

using Bytes = std::vector<uint8_t>;

// Builds the 30-byte version 1 header with A = 0x12, SP = 0x9000 and R = 5. Byte 12 is left to the
// caller because it packs several things: bit 0 is bit 7 of R, bits 1 to 3 are the border and bit
// 5 says that the body is compressed. SP points into bank 2, which is RAM in the standard map.
Bytes header_v1(uint8_t b12, uint16_t pc = 0x8000) {
    Bytes h(30, 0);
    h[0] = 0x12;
    h[6] = uint8_t(pc);
    h[7] = uint8_t(pc >> 8);
    h[8] = 0x00;
    h[9] = 0x90;
    h[11] = 0x05;
    h[12] = b12;
    h[29] = 1;
    return h;
}

// A PC of 0 in the first header sends the reader on to the length word at offset 30, and the real
// PC then stands at offset 32. With the default length of 23 the page blocks start at 30 + 2 + 23
// = 55; a length of 54 moves them to 86. The length must be at least 4, as ext[5] is written
// whatever its value.
Bytes header_v2(uint8_t hardware, uint8_t value_7ffd = 0, uint16_t length = 23) {
    Bytes h = header_v1(0, 0);
    Bytes ext(2 + length, 0);
    ext[0] = uint8_t(length);
    ext[1] = uint8_t(length >> 8);
    ext[2] = 0x00;
    ext[3] = 0x70;  // PC 0x7000
    ext[4] = hardware;
    ext[5] = value_7ffd;
    h.insert(h.end(), ext.begin(), ext.end());
    return h;
}

// A block is a little-endian length, a page number and the packed bytes. The length counts only
// the packed bytes, so a reader steps 3 + length to reach the next block. The marker 0xFFFF for a
// raw page cannot come from here, so the test that needs it writes the block header itself.
void add_page(Bytes& f, uint8_t number, const Bytes& packed) {
    f.push_back(uint8_t(packed.size()));
    f.push_back(uint8_t(packed.size() >> 8));
    f.push_back(number);
    f.insert(f.end(), packed.begin(), packed.end());
}


}  // namespace

TEST_F(Z80SnapshotTest, PageCompressionExamples) {
    Bytes zeros(PAGE_SIZE, 0);
    Bytes packed = compress_z80_page(zeros.data());
    // A run holds at most 255 bytes and costs four: 16,384 = 64 * 255 + 64, which makes 65 runs
    // and 260 bytes. The last run has the count 64, or 0x40.
    ASSERT_EQ(packed.size(), 260u);
    for (int k = 0; k < 64; k++) EXPECT_EQ(Bytes(packed.begin() + 4 * k, packed.begin() + 4 * k + 4), (Bytes{0xED, 0xED, 0xFF, 0}));
    EXPECT_EQ(Bytes(packed.end() - 4, packed.end()), (Bytes{0xED, 0xED, 0x40, 0}));

    // Two 0xED bytes must be packed even though the run is short, since left plain they would read
    // as an escape. The byte after a lone 0xED stays plain for the same reason: ED followed by ED
    // ED 05 41 would be taken as an escape one byte early. So one 0x41 is written as it is and
    // only the other four become a run.
    Bytes page(PAGE_SIZE, 0);
    page[0] = 0xED;
    page[1] = 0xED;
    page[2] = 0x01;
    page[3] = 0xED;
    for (int i = 4; i < 9; i++) page[i] = 0x41;
    packed = compress_z80_page(page.data());
    EXPECT_EQ(Bytes(packed.begin(), packed.begin() + 11), (Bytes{0xED, 0xED, 0x02, 0xED, 0x01, 0xED, 0x41, 0xED, 0xED, 0x04, 0x41}));
}

TEST_F(Z80SnapshotTest, SinclairSavesChooseTheLayoutBySubModel) {
    machine_model = MODEL_SINCLAIR;
    // The sub-model picks the layout, not the paging flag. A 48K machine with paging on still gets
    // hardware 0 and three pages, and the +3 is stored as a plain 128K with hardware 3.
    struct Case {
        uint8_t submodel, paging;
        uint8_t hardware;
        Bytes pages;
    } cases[] = {
        {SUBMODEL_48K, 1, 0, {4, 5, 8}},
        {SUBMODEL_16K, 0, 0, {4, 5, 8}},
        {SUBMODEL_128K, 0, 3, {3, 4, 5, 6, 7, 8, 9, 10}},  // locked 128K stays 128K
        {SUBMODEL_PLUS3, 1, 3, {3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.submodel));
        machine_submodel = c.submodel;
        select_port_decoders();
        paging_enabled = c.paging;
        // Each bank gets a seed of its own, so a bank stored under a wrong page number fails the
        // comparison after the load.
        for (uint32_t p = 0; p < 8; p++) fill_page(p, p + c.submodel);
        Bytes before(memory, memory + 8 * PAGE_SIZE);
        std::string path = dir.file("s.z80");
        save_z80(path, false);
        Bytes f = read_file_bytes(path);
        EXPECT_EQ(f[30], 23);
        EXPECT_EQ(f[34], c.hardware);
        Bytes numbers;
        // Walks the blocks from offset 55 by their length words and collects the page numbers in
        // file order. The shift binds tighter than the |, so the two length bytes combine before 3
        // is added. The loop condition keeps the three header bytes inside the file.
        for (size_t at = 55; at + 3 <= f.size(); at += 3 + (f[at] | f[at + 1] << 8)) numbers.push_back(f[at + 2]);
        EXPECT_EQ(numbers, c.pages);
        std::memset(memory, 0, 8 * PAGE_SIZE);
        load_z80(path);
        // In the 48K layout page 8 is bank 5, page 4 is bank 2 and page 5 is bank 0, so only those
        // three can come back. In the 128K layout the page number is the bank plus 3, and all
        // eight return.
        const Bytes saved = c.hardware == 0 ? Bytes{0, 2, 5} : Bytes{0, 1, 2, 3, 4, 5, 6, 7};
        for (uint8_t p : saved)
            EXPECT_EQ(0, std::memcmp(memory + p * PAGE_SIZE, &before[p * PAGE_SIZE], PAGE_SIZE)) << int(p);
    }
}

TEST_F(Z80SnapshotTest, VersionOneBodies) {
    // A byte 12 of 0xFF is read as if it were 1. Bit 0 still reaches R, giving 0x05 | 0x80 = 0x85,
    // but the border is 0 and the body is taken as uncompressed although bit 5 is set.
    Bytes f = header_v1(0xFF);
    Bytes mem = random_bytes(3 * PAGE_SIZE, 1);
    f.insert(f.end(), mem.begin(), mem.end());
    write_file_bytes(dir.file("a.z80"), f);
    load_z80(dir.file("a.z80"));
    EXPECT_EQ(cpu.r, 0x85u);
    EXPECT_EQ(border_colour, 0);
    EXPECT_EQ(0, std::memcmp(memory + 5 * PAGE_SIZE, mem.data(), PAGE_SIZE));
    // The body follows the address space from 0x4000 up, which is banks 5, 2 and 0, so the third
    // 16 KB of the file belongs in bank 0.
    EXPECT_EQ(0, std::memcmp(memory + 0 * PAGE_SIZE, mem.data() + 2 * PAGE_SIZE, PAGE_SIZE));

    // Compressed: a run, then the end marker; what follows is not read.
    reset_media_state();
    // 0x26 sets bit 5 for a compressed body and holds the border in bits 1 to 3: (0x26 >> 1) & 7 =
    // 3.
    f = header_v1(0x20 | 0x06);
    f.insert(f.end(), {0x11, 0xED, 0xED, 0x05, 0x22, 0x00, 0xED, 0xED, 0x00, 0x33});
    write_file_bytes(dir.file("b.z80"), f);
    load_z80(dir.file("b.z80"));
    EXPECT_EQ(border_colour, 3);
    EXPECT_EQ(Bytes(memory + 5 * PAGE_SIZE, memory + 5 * PAGE_SIZE + 8), (Bytes{0x11, 0x22, 0x22, 0x22, 0x22, 0x22, 0, 0}));

    // A run past 0xFFFF stops at the wrap; a cut-off escape reads nothing more.
    reset_media_state();
    f = header_v1(0x20);
    // A count byte of 0 makes a run of 256, so 192 of these runs fill the 48 KB and the last eight
    // have nowhere to go. The value 0x77 matters: with 0x00 the bytes 00 ED ED 00 would appear
    // between two runs and end the body early.
    for (int k = 0; k < 200; k++) f.insert(f.end(), {0xED, 0xED, 0x00, 0x77});
    f.insert(f.end(), {0xED, 0xED, 0x09});
    write_file_bytes(dir.file("c.z80"), f);
    // The marker in the 48K ROM page catches a run that carries on at address 0x0000 after 0xFFFF.
    std::memset(memory + PAGE_ROM_48 * PAGE_SIZE, 0x5A, PAGE_SIZE);
    load_z80(dir.file("c.z80"));
    EXPECT_EQ(memory[0 * PAGE_SIZE + 0x3FFF], 0x77);
    EXPECT_EQ(memory[PAGE_ROM_48 * PAGE_SIZE], 0x5A);

    // PC 0xFFFF with a length word no layout has: version 1.
    reset_media_state();
    f = header_v1(0x00, 0xFFFF);
    f.resize(30 + 3 * PAGE_SIZE, 0x66);
    f[30] = 0x34;
    f[31] = 0x12;
    write_file_bytes(dir.file("d.z80"), f);
    load_z80(dir.file("d.z80"));
    EXPECT_EQ(cpu.pc, 0xFFFFu);
    // Since 0x1234 is not a known header length, the bytes at 30 and 31 are the first two bytes of
    // RAM, and 0x34 turns up at the start of bank 5.
    EXPECT_EQ(memory[5 * PAGE_SIZE], 0x34);
    EXPECT_EQ(memory[5 * PAGE_SIZE + 2], 0x66);
}

TEST_F(Z80SnapshotTest, PageBlocksAreBounded) {
    // Page 8 expands past 16 KB: clipped at exactly 16,384 bytes, load stops.
    Bytes f = header_v2(0);
    Bytes packed;
    // Seventy runs of 256 make 17,920 bytes, 1,536 more than a page holds. Page 8 goes to bank 5,
    // so the overflow would land at the start of bank 6, which is marked with 0x12 below to show
    // it.
    for (int k = 0; k < 70; k++) packed.insert(packed.end(), {0xED, 0xED, 0x00, 0x44});
    add_page(f, 8, packed);
    add_page(f, 4, {0x99});
    std::memset(memory + 6 * PAGE_SIZE, 0x12, PAGE_SIZE);
    write_file_bytes(dir.file("a.z80"), f);
    load_z80(dir.file("a.z80"));
    EXPECT_EQ(memory[5 * PAGE_SIZE + 0x3FFF], 0x44);
    EXPECT_EQ(memory[6 * PAGE_SIZE], 0x12);
    EXPECT_EQ(memory[2 * PAGE_SIZE], 0x99) << "the 48K case reads the remaining pages";

    // Version 3: 0xFFFF marks a raw page; an unknown number is skipped; a
    // truncated block loads what is there.
    reset_media_state();
    // Hardware 4 under a length of 54 is the 128K machine, whereas version 2 uses 3 for it. The
    // block numbers are again bank + 3.
    f = header_v2(4, 0x11, 54);
    Bytes raw = random_bytes(PAGE_SIZE, 3);
    f.insert(f.end(), {0xFF, 0xFF, 3 + 6});
    f.insert(f.end(), raw.begin(), raw.end());
    // No bank has the number 40. Its length word is still honoured, as page 3 could not be found
    // behind it otherwise.
    add_page(f, 40, Bytes(50, 0x01));
    add_page(f, 3, {0xED, 0xED, 0x10, 0x55});
    // The block announces 0x1000 bytes but the file ends after two, so bank 1 receives what is
    // there and the reader must not run past the end.
    f.insert(f.end(), {0x00, 0x10, 3 + 1, 0xAB, 0xCD});
    write_file_bytes(dir.file("b.z80"), f);
    load_z80(dir.file("b.z80"));
    EXPECT_EQ(cpu.pc, 0x7000u);
    EXPECT_EQ(0, std::memcmp(memory + 6 * PAGE_SIZE, raw.data(), PAGE_SIZE));
    EXPECT_EQ(memory[0], 0x55);
    EXPECT_EQ(memory[15], 0x55);
    EXPECT_EQ(memory[1 * PAGE_SIZE], 0xAB);

    // Version 3 with length 55 loads its registers only.
    reset_media_state();
    f = header_v2(4, 0, 55);
    add_page(f, 3, {0x42});
    write_file_bytes(dir.file("c.z80"), f);
    load_z80(dir.file("c.z80"));
    EXPECT_EQ(get_a(), 0x12);
    // Page 3 is bank 0, so a reader that went on to the blocks would leave 0x42 here. A = 0x12
    // above shows that the header was still used.
    EXPECT_EQ(memory[0], 0);
}

namespace {

struct OwnState {
    Bytes ram;
    Bytes gs;
    Z80Registers gs_regs;
    GsPorts ports;
    uint32_t read_table[32], write_table[32];
    uint8_t latches[10];
    uint8_t value_7ffd;
};

// Copies the globals instead of pointing at them, so a captured state survives later clearing and
// loading. The latches are gathered in one fixed order, which lets two captures be compared with a
// single memcmp; a latch added here needs the array sizes in both places changed.
OwnState capture_own() {
    OwnState s;
    s.ram.assign(memory, memory + MEMORY_PAGES * PAGE_SIZE);
    s.gs.assign(gs_memory, gs_memory + GS_MEMORY_PAGES * PAGE_SIZE);
    s.gs_regs = gs_cpu;
    s.ports = gs_ports;
    std::memcpy(s.read_table, read_page_table, sizeof s.read_table);
    std::memcpy(s.write_table, write_page_table, sizeof s.write_table);
    uint8_t latches[10] = {special_paging, scorpion_rom_index, profi_bank_slot, port_1ffd, port_dffd,
                           port_eff7,      line_attribute_mode, nmi_request,  kay_rom_bit, kay_rom_select};
    std::memcpy(s.latches, latches, 10);
    s.value_7ffd = port_7ffd;
    return s;
}

}  // namespace

TEST_F(Z80SnapshotTest, OwnLayoutRoundTripsOnTheLargerModels) {
    for (uint8_t model : {MODEL_PENTAGON, MODEL_SCORPION, MODEL_PROFI, MODEL_KAY}) {
        for (bool with_gs : {false, true}) {
            SCOPED_TRACE(testing::Message() << "model " << int(model) << " gs " << with_gs);
            // The test framework runs SetUp once per test, not once per loop pass, so it is called
            // here to stop one model's state from reaching the next. It also switches the GS card
            // off, so gs_enabled has to be set after it.
            SetUp();
            machine_model = model;
            select_port_decoders();
            gs_enabled = with_gs;
            for (uint32_t p = 0; p < MEMORY_PAGES; p++) fill_page(p, 1000 * model + p);
            auto gs_bytes = random_bytes(GS_MEMORY_PAGES * PAGE_SIZE, model);
            std::memcpy(gs_memory, gs_bytes.data(), gs_bytes.size());
            gs_cpu = Z80Registers{};
            gs_cpu.pc = 0x1234;
            gs_cpu.sp = 0x8765;
            gs_cpu.af = 0x11223344;
            gs_cpu.im = 1;
            gs_cpu.iff1 = 1;
            gs_ports = GsPorts{3, 4, 5, 6, 0x81, 0, {10, 20, 30, 63}, {0, 0}};
            // The map is set directly and disagrees with the latches on purpose: the 0x17 in
            // port_7ffd has bank bits of 7, while bank 13 is shown. With the card the tables must
            // therefore come back from the file itself, as bank 13 cannot be worked out from that
            // latch value.
            map_standard_pages(13);  // an extended bank at 0xC000
            special_paging = 1;
            scorpion_rom_index = 2;
            profi_bank_slot = 1;
            port_1ffd = 0x12;
            port_dffd = 0x34;
            port_eff7 = 0x56;
            line_attribute_mode = 1;
            nmi_request = 1;
            kay_rom_bit = 2;
            kay_rom_select = 4;
            port_7ffd = 0x17;
            trdos_active = 1;
            psg_selected_register = 7;
            psg_port_regs[7] = 0x38;
            cpu.pc = 0x2F89;  // in the ROM: an OUT from RAM would leave TR-DOS
            OwnState before = capture_own();
            std::string path = dir.file("own.z80");
            save_z80(path, false);

            // Wipes what the file should restore, so that a value the load fails to bring back
            // shows up as a difference. It runs a second time further down to give the expected
            // map a clean start; cpu.pc is not touched.
            auto clear = [] {
                std::memset(memory, 0, sizeof memory);
                std::memset(gs_memory, 0, GS_MEMORY_PAGES * PAGE_SIZE);
                gs_cpu = Z80Registers{};
                gs_ports = GsPorts{};
                map_standard_pages(0);
                special_paging = scorpion_rom_index = 0;
                // The resting value of this slot is 3, not 0. The tests here use 1 and 3 as sound
                // values and treat 2 as unsound.
                profi_bank_slot = 3;
                port_1ffd = port_dffd = port_eff7 = 0;
                line_attribute_mode = nmi_request = 0;
                kay_rom_bit = kay_rom_select = 0;
                port_7ffd = 0;
                trdos_active = 0;
                psg_port_regs[7] = 0;
            };
            clear();
            load_z80(path);
            OwnState after = capture_own();
            EXPECT_EQ(cpu.pc, 0x2F89u);
            EXPECT_EQ(after.ram, before.ram);
            EXPECT_EQ(after.value_7ffd, 0x17);
            EXPECT_EQ(trdos_active, 1);
            EXPECT_EQ(psg_port_regs[7], 0x38);
            if (with_gs) {
                EXPECT_EQ(after.gs, before.gs);
                EXPECT_EQ(after.gs_regs.pc, 0x1234u);
                EXPECT_EQ(after.gs_regs.sp, 0x8765u);
                EXPECT_EQ(after.gs_regs.af, 0x11223344u);
                EXPECT_EQ(0, std::memcmp(&after.ports, &before.ports, sizeof after.ports));
                EXPECT_EQ(0, std::memcmp(after.read_table, before.read_table, sizeof after.read_table));
                EXPECT_EQ(0, std::memcmp(after.write_table, before.write_table, sizeof after.write_table));
                EXPECT_EQ(0, std::memcmp(after.latches, before.latches, sizeof after.latches));
                EXPECT_EQ(replay_ports_pending, 1);
            } else {
                // Without the card only pages and #7FFD travel: the map is
                // what the #7FFD write alone makes of the cleared machine.
                EXPECT_EQ(replay_ports_pending, 0);
                clear();
                // TR-DOS is switched on before the port write, so the write runs in the state that
                // the loaded machine had. cpu.pc still points into the ROM at 0x2F89, so the write
                // does not switch it off again.
                trdos_active = 1;
                write_port(0x7FFD, 0x17);
                OwnState expected = capture_own();
                EXPECT_EQ(0, std::memcmp(after.read_table, expected.read_table, sizeof after.read_table));
                EXPECT_EQ(0, std::memcmp(after.latches, expected.latches, sizeof after.latches));
            }
        }
    }
}

// A 48K or 128K snapshot knows nothing of extended paging: whatever the
// machine had switched on, the loaded program sees the memory the file
// describes, ROM included, and the #7FFD banks are the file's banks.
TEST_F(Z80SnapshotTest, SinclairLayoutsLeaveNoExtendedPagingBehind) {
    struct Setup {
        const char* what;
        uint8_t model, submodel;
        std::function<void()> switch_on;
        uint8_t rom;  // the page at 0000 once #7FFD bit 4 is set; 0: some ROM page
    } setups[] = {
        {"Scorpion, #1FFD bank group", MODEL_SCORPION, 0, [] { write_port(0x1FFD, 0x10); }, PAGE_ROM_48},
        {"Scorpion, #1FFD RAM at 0000", MODEL_SCORPION, 0, [] { write_port(0x1FFD, 0x11); }, PAGE_ROM_48},
        {"Profi, #DFFD slot and RAM at 0000", MODEL_PROFI, 0, [] { write_port_dffd(0x18); }, PAGE_ROM_48},
        {"Profi, #DFFD bank 6 at 8000", MODEL_PROFI, 0, [] { write_port_dffd(0x40); }, PAGE_ROM_48},
        {"KAY-1024, #1FFD bank group and RAM", MODEL_KAY, 0, [] { write_port(0x1FFD, 0x11); }, PAGE_ROM_48},
        {"Pentagon, cache paged in", MODEL_PENTAGON, 0, [] { page_cache_in(); }, PAGE_ROM_48},
        {"+3, all-RAM mode", MODEL_SINCLAIR, SUBMODEL_PLUS3, [] { write_port(0x1FFD, 0x01); }, 0},
    };
    // Fills a whole bank with 0xB0 plus its number, so one read of any byte tells which bank is
    // paged in: 0xB5 at 0x4000 means bank 5.
    auto bank_fill = [](uint8_t bank) { return Bytes(PAGE_SIZE, uint8_t(0xB0 + bank)); };
    // Takes the header by value and appends one block per pair of page number and bank. The header
    // passed in stays unchanged.
    auto paged = [&](Bytes f, const std::vector<std::pair<uint8_t, uint8_t>>& pages) {
        for (auto [number, bank] : pages) add_page(f, number, compress_z80_page(bank_fill(bank).data()));
        return f;
    };
    Bytes v1 = header_v1(0);
    for (uint8_t bank : {5, 2, 0}) {
        Bytes b = bank_fill(bank);
        v1.insert(v1.end(), b.begin(), b.end());
    }
    std::vector<std::pair<uint8_t, uint8_t>> banks128;
    for (uint8_t b = 0; b < 8; b++) banks128.push_back({uint8_t(b + 3), b});
    // A 48K SNA file has no field for PC and keeps it on the stack. With SP = 0x9000 the word is
    // read from the fill of bank 2, so PC comes out as 0xB2B2; the test looks only at the memory.
    Bytes sna48(27, 0);
    sna48[23] = 0x00;
    sna48[24] = 0x90;  // SP in bank 2
    for (uint8_t bank : {5, 2, 0}) {
        Bytes b = bank_fill(bank);
        sna48.insert(sna48.end(), b.begin(), b.end());
    }
    // The 128K form stores banks 5 and 2 and then the bank paged in at 0xC000. As the #7FFD value
    // is 0x13, that is bank 3, so the final 16 KB of the 48K image are dropped and bank 3 takes
    // their place.
    Bytes sna128(sna48.begin(), sna48.end() - PAGE_SIZE);
    Bytes upper = bank_fill(3);
    sna128.insert(sna128.end(), upper.begin(), upper.end());
    sna128.insert(sna128.end(), {0x00, 0x80, 0x13, 0x00});
    // After PC, the #7FFD value and the TR-DOS byte come the banks not yet stored, in rising
    // order. Banks 2, 3 and 5 are already in the file and must not be repeated.
    for (uint8_t bank : {0, 1, 4, 6, 7}) {
        Bytes b = bank_fill(bank);
        sna128.insert(sna128.end(), b.begin(), b.end());
    }
    ASSERT_EQ(sna128.size(), SNA_128K_SIZE);
    struct Layout {
        const char* what;
        Bytes file;
        bool banked;  // the 128K layout with #7FFD = 0x13
        void (*load)(const std::string&);
    } layouts[] = {
        {"Z80 version 1", v1, false, load_z80},
        {"Z80 version 2, 48K", paged(header_v2(0), {{8, 5}, {4, 2}, {5, 0}}), false, load_z80},
        {"Z80 version 2, 128K", paged(header_v2(3, 0x13), banks128), true, load_z80},
        {"Z80 version 3, 128K", paged(header_v2(4, 0x13, 54), banks128), true, load_z80},
        {"SNA 48K", sna48, false, load_sna},
        {"SNA 128K", sna128, true, load_sna},
    };
    for (const Setup& m : setups) {
        for (const Layout& l : layouts) {
            SCOPED_TRACE(testing::Message() << m.what << ", " << l.what);
            reset_media_state();
            machine_model = m.model;
            machine_submodel = m.submodel;
            select_port_decoders();
            reset_memory_map_128k();
            // The extended paging is switched on last, after the model, its port decoders and a
            // fresh 128K map are in place, so each of the pairs starts from the same point and
            // nothing undoes the switch before the load.
            m.switch_on();
            std::string path = dir.file("s.bin");
            write_file_bytes(path, l.file);
            l.load(path);
            EXPECT_EQ(read_byte(0x4000), 0xB5);
            EXPECT_EQ(read_byte(0x8000), 0xB2);
            EXPECT_EQ(read_byte(0xC000), l.banked ? 0xB3 : 0xB0);
            // Table entries are byte offsets into the memory array, one for every 2 KB of address
            // space. Dividing by PAGE_SIZE gives the page that is visible at 0x0000.
            uint32_t rom_page = read_page_table[0] / PAGE_SIZE;
            if (m.rom)
                EXPECT_EQ(rom_page, m.rom);
            else
                EXPECT_TRUE(rom_page >= PAGE_ROM_128 && rom_page <= 13 && rom_page != PAGE_ROM_SINK) << rom_page;
            // Writes below 0x4000 must go to the sink page. This fails if the RAM that some of the
            // setups page in at 0x0000 is still writable there.
            EXPECT_EQ(write_page_table[0], uint32_t(PAGE_ROM_SINK) * PAGE_SIZE);
            if (!l.banked) continue;
            for (uint8_t b = 0; b < 8; b++) {
                // Bit 4 keeps the same ROM selected and bit 5 stays clear, so paging is not locked
                // between the passes. A bank-group latch left on would show here as a bank other
                // than b.
                write_port(0x7FFD, uint8_t(0x10 | b));
                EXPECT_EQ(read_byte(0xC000), 0xB0 + b) << "bank " << int(b);
            }
        }
    }
}

TEST_F(Z80SnapshotTest, OwnLayoutBlockWithUnsoundEntriesIsIgnored) {
    struct Case {
        const char* what;
        // The read table starts at 41 and the write table at 41 + 32 * 4 = 169, both with
        // four-byte little-endian entries. So 169 + 4 * 9 is the tenth write entry, and the bytes
        // 00 40 02 00 mean 0x24000, which is 9 * 0x4000 and thus the start of page 9.
        uint32_t offset;  // in the 512-byte block
        Bytes value;
    } cases[] = {
        {"read entry outside memory", 41 + 4 * 3, {0x00, 0x00, 0x80, 0x00}},
        {"read entry not block aligned", 41, {0x01, 0x00, 0x00, 0x00}},
        {"write entry on a ROM page", 169 + 4 * 0, {0x00, 0x40, 0x02, 0x00}},  // page 9
        {"write entry on the TR-DOS ROM", 169 + 4 * 9, {0x00, 0x80, 0x02, 0x00}},
        {"write entry on the ROM disk", 169 + 4 * 16, {0x00, 0x40, 0x09, 0x00}},     // page 37
        {"write entry on the empty page", 169 + 4 * 24, {0x00, 0x40, 0x11, 0x00}},   // page 69
        {"write entry on the Profi ROM", 169 + 4 * 1, {0x00, 0x88, 0x11, 0x00}},     // page 70
        {"write entry on a Scorpion ROM", 169 + 4 * 2, {0x00, 0xC0, 0x11, 0x00}},    // page 71
        {"latch out of range", 306, {7}},
        {"Profi slot", 314, {2}},
        {"cache size", 311, {3}},
    };
    // The card has to be on for the save, because without it only the pages and #7FFD are stored
    // and there would be no block to damage.
    gs_enabled = 1;
    save_z80(dir.file("good.z80"), false);
    Bytes good = read_file_bytes(dir.file("good.z80"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes f = good;
        // Each case starts from the good file and changes one entry, so the rejection can be put
        // down to that entry alone. The block begins at offset 55, directly after the version 2
        // header.
        std::memcpy(&f[55 + c.offset], c.value.data(), c.value.size());
        write_file_bytes(dir.file("bad.z80"), f);
        // An ignored block leaves the map that the #7FFD write makes.
        map_standard_pages(0);
        write_port(0x7FFD, good[35]);
        uint32_t read_before[32];
        std::memcpy(read_before, read_page_table, sizeof read_before);
        map_standard_pages(0);
        // A value of 1 here that survives the load shows that the latches in the rejected block
        // were not copied either.
        scorpion_rom_index = 1;
        replay_ports_pending = 0;
        load_z80(dir.file("bad.z80"));
        EXPECT_EQ(0, std::memcmp(read_before, read_page_table, sizeof read_before));
        EXPECT_EQ(scorpion_rom_index, 1);
        EXPECT_EQ(replay_ports_pending, 1) << "the map is rebuilt from the latches";
    }
}

// ---- SLT ----

namespace {

// A 48K version-2 snapshot followed by an SLT directory and level data.
Bytes make_slt(const std::vector<std::pair<uint16_t, Bytes>>& levels, bool terminated = true) {
    Bytes f = header_v2(0);
    Bytes zeros(PAGE_SIZE, 0);
    for (uint8_t n : {4, 5, 8}) add_page(f, n, compress_z80_page(zeros.data()));
    f.insert(f.end(), {'\0', 'S', 'L', 'T', '\0', '\0'});
    for (const auto& [level, data] : levels) {
        uint32_t length = uint32_t(data.size());
        // An entry is eight bytes: the type word 1, the level number and a four-byte length. No
        // offsets are stored, so a level's position follows from the lengths before it: with
        // levels of 3 and 5,000 bytes, the second starts 3 bytes into the data. The data must
        // therefore be appended in directory order.
        f.insert(f.end(), {1, 0, uint8_t(level), uint8_t(level >> 8), uint8_t(length), uint8_t(length >> 8),
                           uint8_t(length >> 16), uint8_t(length >> 24)});
    }
    if (terminated) f.insert(f.end(), 8, 0);
    for (const auto& level : levels) f.insert(f.end(), level.second.begin(), level.second.end());
    return f;
}

// Sets up what the trap reads: the level number in A, the target address in HL and PC on the
// two-byte instruction. The trap moves PC on by two even when it loads nothing.
void request_level(uint8_t level, uint16_t hl, uint16_t pc = 0x8000) {
    set_a(level);
    cpu.hl = hl;
    cpu.pc = pc;
}

}  // namespace

TEST_F(Z80SnapshotTest, SltLevelsLoadOnRequest) {
    // Level data is packed like a version 1 body: two plain bytes, a run of four 0x33, then the
    // end marker 00 ED ED 00. The 0x99 behind the marker must not appear in memory.
    const Bytes one = {0x01, 0x02, 0xED, 0xED, 0x04, 0x33, 0x00, 0xED, 0xED, 0x00, 0x99};
    const Bytes two = {0xAA, 0xBB};
    std::string path = dir.file("game.slt");
    write_file_bytes(path, make_slt({{1, one}, {2, two}}));
    slt_loaded = 1;
    slt_path = path;
    load_z80(path);

    request_level(1, 0x9000);
    trap_slt_level();
    EXPECT_EQ(Bytes(memory + 2 * PAGE_SIZE + 0x1000, memory + 2 * PAGE_SIZE + 0x1008), (Bytes{1, 2, 0x33, 0x33, 0x33, 0x33, 0, 0}));
    EXPECT_EQ(cpu.pc, 0x8002u);
    EXPECT_EQ(cpu.hl, 0x9000u) << "no register changes";
    // Only the first of the two bytes fits at 0xFFFF; the 0xBB after it would fall on 0x0000.
    request_level(2, 0xFFFF);
    trap_slt_level();
    EXPECT_EQ(read_byte(0xFFFF), 0xAA);
    EXPECT_EQ(read_byte(0x0000), 0x00) << "stops at the wrap";
    request_level(3, 0xA000);
    trap_slt_level();
    EXPECT_EQ(read_byte(0xA000), 0) << "absent level writes nothing";
    request_level(1, 0xA000, 0x1000);
    trap_slt_level();
    EXPECT_EQ(read_byte(0xA000), 0) << "ROM-area PC: a plain no-op";
    EXPECT_EQ(cpu.pc, 0x1002u);

    // A directory without its terminator ends at the end of the file.
    write_file_bytes(path, make_slt({{1, one}}, false));
    load_z80(path);
    EXPECT_EQ(slt_level_lengths[1], one.size());

    // Another snapshot clears the tables.
    slt_loaded = 0;
    write_file_bytes(dir.file("plain.z80"), make_slt({}));
    load_z80(dir.file("plain.z80"));
    EXPECT_EQ(slt_level_lengths[1], 0u);
}

TEST_F(Z80SnapshotTest, SltSavedOverItselfKeepsItsLevels) {
    const Bytes one = {0x10, 0x20, 0x30};
    std::string path = dir.file("game.slt");
    write_file_bytes(path, make_slt({{1, one}, {2, Bytes(5000, 0x44)}}));
    slt_loaded = 1;
    slt_path = path;
    load_z80(path);
    fill_page(2, 8);  // the save compresses differently: the tail moves
    machine_model = MODEL_SINCLAIR;
    machine_submodel = SUBMODEL_48K;
    select_port_decoders();
    // The source of the levels and the target of the save are the same file, so the level data has
    // to be read before the file is overwritten.
    save_z80(path, true);
    Bytes saved = read_file_bytes(path);
    // No load runs between the save and this request, so the level has to be found at its new
    // place in the rewritten file.
    request_level(1, 0xC000);
    trap_slt_level();
    EXPECT_EQ(Bytes(memory, memory + 3), one);

    // The own layout carries the SLT tail and reads it back too.
    machine_model = MODEL_PENTAGON;
    select_port_decoders();
    std::string own = dir.file("own.slt");
    save_z80(own, true);
    slt_path = own;
    // The lengths from the earlier load are wiped, so the 5,000 checked below can only have been
    // read from the new file.
    std::memset(slt_level_lengths, 0, sizeof slt_level_lengths);
    load_z80(own);
    EXPECT_EQ(slt_level_lengths[2], 5000u);
    request_level(2, 0xC000);
    trap_slt_level();
    EXPECT_EQ(memory[4999], 0x44);

    slt_path = dir.file("gone.slt");
    // With the source of the levels gone the save must fail before it creates the target, leaving
    // no file without its levels behind.
    EXPECT_THROW(save_z80(dir.file("x.slt"), true), FatalError);
    EXPECT_FALSE(file_exists(dir.file("x.slt")));
}

TEST_F(Z80SnapshotTest, EdFbInstructionLoadsTheLevel) {
    build_dispatch_tables();
    if (!opcode_table[0]) GTEST_SKIP() << "skipped: Z80 core not built yet";
    std::string path = dir.file("game.slt");
    write_file_bytes(path, make_slt({{4, {0x5A, 0xED, 0xED, 0x03, 0xA5}}}));
    slt_loaded = 1;
    slt_path = path;
    load_z80(path);
    map_standard_pages(0);
    // The instruction is written after the load, which would otherwise overwrite it, and after the
    // standard map has put RAM at 0x8000 and 0xC000.
    write_byte(0x8000, 0xED);
    write_byte(0x8001, 0xFB);
    request_level(4, 0xC000);
    cpu.tstates = 0;
    // Calls the handler for the 0xED prefix directly, and that handler fetches the 0xFB itself.
    // The two opcode fetches of four T-states each give the 8 checked below; the loading adds no
    // time.
    opcode_table[read_byte(cpu.pc)]();
    EXPECT_EQ(cpu.pc, 0x8002u);
    EXPECT_EQ(cpu.tstates, 8);
    EXPECT_EQ(Bytes(memory, memory + 5), (Bytes{0x5A, 0xA5, 0xA5, 0xA5, 0}));
}
