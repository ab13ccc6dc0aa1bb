/*
 * Checks that a model keyword loads the right ROM files, puts their 16 KB blocks in the right
 * pages and sets the model state that goes with them. The tests place ROM files in the fixture's
 * directory, call load_rom_set with a keyword and the message for an unknown one, then compare
 * pages of the global memory array with blocks cut from the file. A later load leaves pages it
 * does not use as they were, so the order of loads and the clearing of memory decide what a
 * comparison proves.
 */
#include <cstring>
#include <string>

#include "cpu/memory.h"
#include "machine/devices.h"
#include "machine/machine_state.h"
#include "machine/paging.h"
#include "machine/ports.h"
#include "machine/rom_sets.h"
#include "machine_fixture.h"
#include "sound/gs/gs.h"

namespace {

std::vector<uint8_t> page_bytes(uint32_t page) {
    return {&memory[page * PAGE_SIZE], &memory[page * PAGE_SIZE] + PAGE_SIZE};
}
std::vector<uint8_t> slice(const std::vector<uint8_t>& v, uint32_t block) {
    // The caller must keep block inside the image: nothing checks that it holds (block + 1) *
    // PAGE_SIZE bytes.
    return {v.begin() + block * PAGE_SIZE, v.begin() + (block + 1) * PAGE_SIZE};
}
// Every 16 KB block of the file starts with its block number, so pages can be told apart.
std::vector<uint8_t> numbered_image(uint32_t kb) {
    std::vector<uint8_t> image(kb * 1024);
    // 251 does not divide the page size, so the ramp is at another phase in each block and no two
    // blocks match. Block 0 starts with 0, block 1 with 7 + 16384 % 251 = 76.
    for (uint32_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i / PAGE_SIZE * 7 + i % 251);
    return image;
}

class RomSets : public MachineTest {};

TEST_F(RomSets, SinclairKeywordsFillTheirPagesAndModel) {
    if (!write_sinclair_rom_files(dir.path())) GTEST_SKIP() << "skipped: shared Sinclair ROMs not found";
    auto file = [&](const char* n) { return read_file_bytes(dir.file(n)); };
    struct Case {
        const char* keyword;
        uint8_t submodel;
        const char* rom;
        // Pages in file order: block b of the ROM file belongs in pages[b]. For the +3, block 1
        // goes to page 12 and block 3 to page 9.
        std::vector<uint32_t> pages;
    } cases[] = {
        {"48K", SUBMODEL_48K, "48.rom", {9}},
        {"16K", SUBMODEL_16K, "48.rom", {9}},
        {"128K", SUBMODEL_128K, "128.rom", {8, 9}},
        {"+2", SUBMODEL_PLUS2, "plus2.rom", {8, 9}},
        {"+3", SUBMODEL_PLUS3, "plus3.rom", {8, 12, 13, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        // Several cases share pages 8 and 9, so without the clear a load that wrote nothing could
        // pass on bytes left by the case before.
        std::memset(memory, 0, MEMORY_PAGES * PAGE_SIZE);
        load_rom_set(c.keyword, "bad");
        EXPECT_EQ(machine_model, MODEL_SINCLAIR);
        EXPECT_EQ(machine_submodel, c.submodel);
        std::vector<uint8_t> rom = file(c.rom);
        for (uint32_t b = 0; b < c.pages.size(); ++b) EXPECT_EQ(page_bytes(c.pages[b]), slice(rom, b));
        EXPECT_EQ(page_bytes(PAGE_ROM_TRDOS), file("beta128.rom"));
        EXPECT_TRUE(cmos_file_path.empty());
    }
}

TEST_F(RomSets, SecondModelLoadsOverTheFirst) {
    if (!write_sinclair_rom_files(dir.path())) GTEST_SKIP() << "skipped: shared Sinclair ROMs not found";
    load_rom_set("PENT", "bad");
    EXPECT_EQ(machine_model, MODEL_PENTAGON);
    EXPECT_EQ(page_bytes(PAGE_ROM_TRDOS), read_file_bytes(dir.file("trdos.rom")));
    EXPECT_EQ(0, std::memcmp(gs_memory, read_file_bytes(dir.file("gs104.rom")).data(), 0x8000));
    EXPECT_EQ(cmos_file_path, dir.path() + "/cmos.dat");
    // Memory is not cleared here on purpose: the checks below need the Pentagon's pages to show
    // which of them the 48K set replaces.
    load_rom_set("48K", "bad");
    EXPECT_EQ(machine_model, MODEL_SINCLAIR);
    EXPECT_EQ(machine_submodel, SUBMODEL_48K);
    std::vector<uint8_t> pentagon = read_file_bytes(dir.file("pentagon.rom"));
    EXPECT_EQ(page_bytes(PAGE_ROM_128), slice(pentagon, 0));  // kept from the Pentagon
    EXPECT_EQ(page_bytes(PAGE_ROM_48), read_file_bytes(dir.file("48.rom")));
    EXPECT_EQ(page_bytes(PAGE_ROM_TRDOS), read_file_bytes(dir.file("beta128.rom")));
}

TEST_F(RomSets, KomLoadsNoTrdosRom) {
    std::vector<uint8_t> kom = numbered_image(16);
    write_file_bytes(dir.file("k_v2_5.rom"), kom);
    load_rom_set("KOM~", "bad");
    EXPECT_EQ(machine_model, MODEL_SINCLAIR);
    EXPECT_EQ(machine_submodel, SUBMODEL_KOM);
    EXPECT_EQ(page_bytes(PAGE_ROM_48), kom);
    // All zeros means the load put nothing in this page.
    EXPECT_EQ(page_bytes(PAGE_ROM_TRDOS), std::vector<uint8_t>(PAGE_SIZE, 0));
}

TEST_F(RomSets, ProfiAndKayPages) {
    write_file_bytes(dir.file("gs104.rom"), std::vector<uint8_t>(0x8000, 0x5A));
    std::vector<uint8_t> image = numbered_image(64);
    write_file_bytes(dir.file("profi.rom"), image);
    write_file_bytes(dir.file("kay1024.rom"), image);
    load_rom_set("PROF", "bad");
    EXPECT_EQ(machine_model, MODEL_PROFI);
    const uint32_t profi[] = {PAGE_ROM_PROFI, PAGE_ROM_TRDOS, PAGE_ROM_128, PAGE_ROM_48};
    for (uint32_t b = 0; b < 4; ++b) EXPECT_EQ(page_bytes(profi[b]), slice(image, b)) << b;
    // The same image is loaded over the Profi's pages, but the three pages both models use now
    // expect other blocks: PAGE_ROM_128 changes from block 2 to block 0, for example. Bytes left
    // from the Profi would fail.
    load_rom_set("KAY", "bad");
    EXPECT_EQ(machine_model, MODEL_KAY);
    const uint32_t kay[] = {PAGE_ROM_128, PAGE_ROM_48, PAGE_ROM_TRDOS, PAGE_ROM_EXTRA};
    for (uint32_t b = 0; b < 4; ++b) EXPECT_EQ(page_bytes(kay[b]), slice(image, b)) << b;
}

// Choosing a model chooses its port decoders: an access does not check.
TEST_F(RomSets, TheRomSetBringsTheModelsPortDecoders) {
    write_file_bytes(dir.file("gs104.rom"), std::vector<uint8_t>(0x8000, 0));
    write_file_bytes(dir.file("profi.rom"), numbered_image(64));
    write_file_bytes(dir.file("pentagon.rom"), numbered_image(32));
    write_file_bytes(dir.file("trdos.rom"), numbered_image(16));
    // The Profi comes round again to show that its decoders also replace the Pentagon's.
    for (const char* keyword : {"PROF", "PENT", "PROF"}) {
        SCOPED_TRACE(keyword);
        load_rom_set(keyword, "bad");
        // Cleared for each keyword, so that a 3 stored in the Pentagon's turn cannot be taken for
        // the result of a later write.
        port_7ffd = 0;
        paging_enabled = 1;
        write_port(0x00FC, 0x03);  // #7FFD on the Pentagon, the border alone on the Profi
        EXPECT_EQ(port_7ffd, std::string(keyword) == "PENT" ? 3 : 0);
    }
}

TEST_F(RomSets, ScorpionSizes) {
    write_file_bytes(dir.file("gs104.rom"), std::vector<uint8_t>(0x8000, 0));
    // The page for each block in turn: entry k takes file block first_block + k.
    const uint32_t order[16] = {8, 9, 12, 10, 71, 72, 75, 73, 76, 77, 80, 78, 81, 82, 85, 83};
    struct Case {
        uint32_t kb;
        // The argument for copy_scorpion_roms. It matters for 512K, where half 1 starts at block
        // 16 and half 0 at block 0; a 256K file starts at block 0 even with half 1.
        uint8_t half;
        uint32_t first_block;  // file block that lands in page 8
        uint32_t filled;       // pages of the order list that come from the file
    } cases[] = {{64, 0, 0, 4}, {128, 0, 0, 8}, {256, 1, 0, 16}, {512, 1, 16, 16}, {512, 0, 0, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kb);
        std::memset(memory, 0, MEMORY_PAGES * PAGE_SIZE);
        std::vector<uint8_t> image = numbered_image(c.kb);
        write_file_bytes(dir.file("scorpion.rom"), image);
        load_rom_set("SCORP", "bad");
        EXPECT_EQ(machine_model, MODEL_SCORPION);
        EXPECT_EQ(scorpion_rom_kb, c.kb);
        copy_scorpion_roms(c.half);
        for (uint32_t k = 0; k < 16; ++k) {
            // Pages past the end of a small file must still hold the zeros set above: a 64K image
            // fills entries 0 to 3 and leaves the other 12 empty.
            std::vector<uint8_t> want =
                k < c.filled ? slice(image, c.first_block + k) : std::vector<uint8_t>(PAGE_SIZE, 0);
            EXPECT_EQ(page_bytes(order[k]), want) << "page " << order[k];
        }
    }
}

TEST_F(RomSets, ErrorsAreFatalWithTheirMessages) {
    EXPECT_THROW(
        {
            try {
                // No ROM file has been written yet, so the known keyword fails on its missing file
                // and the message passed in is not used.
                load_rom_set("48K", "x");
            } catch (const FatalError& e) {
                EXPECT_STREQ(e.what(), " Can't load 48.rom");
                // Thrown again so that EXPECT_THROW sees it; a load that returns normally fails
                // the test too.
                throw;
            }
        },
        FatalError);
    try {
        load_rom_set("ZX81", "Config error: unknown Spectrum model line 3.");
        FAIL();
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "Config error: unknown Spectrum model line 3.");
    }
    write_file_bytes(dir.file("gs104.rom"), std::vector<uint8_t>(0x8000, 0));
    // The size is none of the four accepted ones.
    write_file_bytes(dir.file("scorpion.rom"), std::vector<uint8_t>(100 * 1024, 0));
    try {
        load_rom_set("SCORP", "x");
        FAIL();
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), " Unknow size of scorpion.rom: should be 64K,128K,256K or 512K");
    }
    // A short ROM file ends the program instead of leaving half a page.
    write_file_bytes(dir.file("k_v2_5.rom"), std::vector<uint8_t>(1000, 0));
    EXPECT_THROW(load_rom_set("KOM~", "x"), FatalError);
}

TEST_F(RomSets, RomDiskGoesToItsPage) {
    write_file_bytes(dir.file("romdisk.rom"), numbered_image(16));
    load_romdisk();
    EXPECT_EQ(romdisk_present, 1);
    EXPECT_EQ(page_bytes(PAGE_ROMDISK), numbered_image(16));
}

}  // namespace
