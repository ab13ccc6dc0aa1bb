/*
 * Writes the paging ports of a freshly set-up machine and compares the pages that then serve the
 * four 16 KB windows with expected numbers. Tests pick a model with set_up_machine, adjust
 * settings, latches or cpu registers directly, and then go through write_port, a reset function or
 * replay_paging_ports. Reads and writes have separate page tables, so a ROM window reads from its
 * ROM page while writes land in PAGE_ROM_SINK. Within a test the latches carry over from step to
 * step, so the order of the writes matters.
 */
#include "ports_fixture.h"

#include <array>

namespace {

// One address in each 16 KB window stands for the whole window, though the tables hold an entry
// per 2 KB.
std::array<uint32_t, 4> read_banks() {
    return {read_page_at(0x0000), read_page_at(0x4000), read_page_at(0x8000), read_page_at(0xC000)};
}
std::array<uint32_t, 4> write_banks() {
    return {write_page_at(0x0000), write_page_at(0x4000), write_page_at(0x8000), write_page_at(0xC000)};
}
using Banks = std::array<uint32_t, 4>;

TEST(Paging, Sinclair128LockHoldsUntilTheMapReset) {
    set_up_machine(MODEL_SINCLAIR, SUBMODEL_128K);
    // 0x30 combines bit 4, the 48K ROM, with bit 5, the lock; the following write changes neither
    // the map nor the latch.
    write_port(0x7FFD, 0x30);
    EXPECT_EQ(read_banks(), (Banks{PAGE_ROM_48, 5, 2, 0}));
    write_port(0x7FFD, 0x07);
    EXPECT_EQ(read_banks(), (Banks{PAGE_ROM_48, 5, 2, 0}));
    EXPECT_EQ(port_7ffd, 0x30);
    reset_memory_map_128k();
    // 0x0F is bank 7 plus bit 3, which clears normal_screen; with bit 4 clear the 128 ROM returns.
    write_port(0x7FFD, 0x0F);
    EXPECT_EQ(read_banks(), (Banks{PAGE_ROM_128, 5, 2, 7}));
    EXPECT_EQ(normal_screen, 0);
    EXPECT_EQ(upper_ram_bank, 7);
}

TEST(Paging, Sinclair128TrdosRomOnlyWithBeta) {
    set_up_machine(MODEL_SINCLAIR, SUBMODEL_128K);
    trdos_active = 1;
    write_port(0x7FFD, 0x10);
    EXPECT_EQ(read_page_at(0), PAGE_ROM_48);
    beta128_enabled = 1;
    // The same value is written again because the ROM is chosen during the port write, not when
    // beta128_enabled changes.
    write_port(0x7FFD, 0x10);
    EXPECT_EQ(read_page_at(0), PAGE_ROM_TRDOS);
    EXPECT_EQ(write_page_at(0), PAGE_ROM_SINK);
}

TEST(Paging, Plus3AllRamAndBack) {
    set_up_machine(MODEL_SINCLAIR, SUBMODEL_PLUS3);
    const struct {
        uint8_t value;
        Banks banks;
    } configs[] = {{0x01, {0, 1, 2, 3}}, {0x03, {4, 5, 6, 7}}, {0x05, {4, 5, 6, 3}}, {0x07, {4, 7, 6, 3}}};
    // Bit 0 turns on all-RAM paging and bits 1-2 pick the layout: 0x05 is layout 2, pages 4, 5, 6,
    // 3. The windows are writable too, address 0 included.
    for (const auto& c : configs) {
        write_port(0x1FFD, c.value);
        EXPECT_EQ(read_banks(), c.banks) << int(c.value);
        EXPECT_EQ(write_banks(), c.banks) << int(c.value);
    }
    write_port(0x7FFD, 0x02);  // keeps the all-RAM configuration
    EXPECT_EQ(read_banks(), (Banks{4, 7, 6, 3}));
    // Leaving the all-RAM mode brings back the whole normal map.
    write_port(0x1FFD, 0x04);
    // The ROM number takes #1FFD bit 2 as its high bit and #7FFD bit 4 as its low bit: 2 is page
    // 13, 3 the 48K ROM, 1 the extra ROM, 0 the 128 ROM. RAM 2 at 0xC000 was latched while all-RAM
    // paging hid it.
    EXPECT_EQ(read_banks(), (Banks{13, 5, 2, 2}));
    EXPECT_EQ(write_banks(), (Banks{PAGE_ROM_SINK, 5, 2, 2}));
    write_port(0x7FFD, 0x10);
    EXPECT_EQ(read_page_at(0), PAGE_ROM_48);
    write_port(0x1FFD, 0x00);
    EXPECT_EQ(read_page_at(0), PAGE_ROM_EXTRA);
    write_port(0x7FFD, 0x00);
    EXPECT_EQ(read_page_at(0), PAGE_ROM_128);
}

TEST(Paging, OtherSinclairModelsIgnore1ffd) {
    set_up_machine(MODEL_SINCLAIR, SUBMODEL_PLUS2);
    write_port(0x1FFD, 0x01);
    // The latch keeps the value even though the map ignores it.
    EXPECT_EQ(port_1ffd, 0x01);
    EXPECT_EQ(read_banks(), (Banks{PAGE_ROM_128, 5, 2, 0}));
}

TEST(Paging, Pentagon512) {
    set_up_machine(MODEL_PENTAGON);
    pent_512 = 1;
    // Bits 6-7 extend the bank number: 0xC5 is 3 * 8 + 5 = 29, and banks from 8 up sit four pages
    // higher, at 33.
    write_port(0x7FFD, 0xC5);
    EXPECT_EQ(read_page_at(0xC000), 33u);
    write_port(0x7FFD, 0x45);
    EXPECT_EQ(read_page_at(0xC000), 17u);
    pent_512_if_7ffd = 1;
    // Port 0x3FFD still pages, but with pent_512_if_7ffd set its bits 6-7 are dropped, leaving
    // bank 5.
    write_port(0x3FFD, 0xC5);
    EXPECT_EQ(read_page_at(0xC000), 5u);
    write_port(0x7FFD, 0xC5);
    EXPECT_EQ(read_page_at(0xC000), 33u);
}

TEST(Paging, PentagonLockAndRoms) {
    set_up_machine(MODEL_PENTAGON);
    trdos_active = 1;
    write_port(0x7FFD, 0x13);
    EXPECT_EQ(read_banks(), (Banks{PAGE_ROM_TRDOS, 5, 2, 3}));
    trdos_active = 0;
    // 0x34 is bank 4 with the 48K ROM and the lock, so the write after it must leave the latch
    // alone.
    write_port(0x7FFD, 0x34);
    EXPECT_EQ(paging_enabled, 0);
    EXPECT_EQ(read_banks(), (Banks{PAGE_ROM_48, 5, 2, 4}));
    write_port(0x7FFD, 0x01);
    EXPECT_EQ(port_7ffd, 0x34);
}

TEST(Paging, ProfiBankGroups) {
    set_up_machine(MODEL_PROFI);
    write_port(0xDFFD, 0x01);
    // Group 1 is not enabled in profi_banks, so reads come from the 0xFF-filled empty page and
    // writes go to the sink.
    EXPECT_EQ(read_page_at(0xC000), PAGE_EMPTY);
    EXPECT_EQ(write_page_at(0xC000), PAGE_ROM_SINK);
    write_byte(0xC000, 0x12);
    EXPECT_EQ(read_byte(0xC000), 0xFF);
    profi_banks[1] = 1;
    write_port(0x7FFD, 0x03);
    // Group 1, bank 3 is page 13 + 3 = 16.
    EXPECT_EQ(read_page_at(0xC000), 16u);
    EXPECT_EQ(write_page_at(0xC000), 16u);
    // Bit 3 moves the #7FFD bank to 0x4000; clearing it puts RAM 5 back.
    write_port(0xDFFD, 0x08);
    EXPECT_EQ(read_page_at(0xC000), 7u);
    EXPECT_EQ(read_page_at(0x4000), 3u);
    write_port(0xDFFD, 0x00);
    EXPECT_EQ(read_page_at(0x4000), 5u);
    EXPECT_EQ(read_page_at(0xC000), 3u);
    // Bit 4: RAM 0 at 0000, which also defeats the lock.
    write_port(0xDFFD, 0x10);
    EXPECT_EQ(read_page_at(0), 0u);
    EXPECT_EQ(write_page_at(0), 0u);
    // 0x20 would set the lock, but paging stays enabled while bit 4 of #DFFD is set.
    write_port(0x7FFD, 0x20);
    EXPECT_EQ(paging_enabled, 1);
    write_port(0xDFFD, 0x00);
    // The 48K ROM comes in here although the last #7FFD value, 0x20, has bit 4 clear.
    EXPECT_EQ(read_page_at(0), PAGE_ROM_48);
    EXPECT_EQ(write_page_at(0), PAGE_ROM_SINK);
}

TEST(Paging, ProfiRomZeroStaysWhileRunningInIt) {
    set_up_machine(MODEL_PROFI);
    // The value written is the same both times; only pc decides. Code at 0x1234 keeps the Profi
    // ROM under itself, code at 0x8000 gets the 128 ROM.
    cpu.pc = 0x1234;
    write_port(0x7FFD, 0x00);
    EXPECT_EQ(read_page_at(0), PAGE_ROM_PROFI);
    cpu.pc = 0x8000;
    write_port(0x7FFD, 0x00);
    EXPECT_EQ(read_page_at(0), PAGE_ROM_128);
}

TEST(Paging, ProfiHiresFrameSwitchesOnceAndBack) {
    set_up_machine(MODEL_PROFI);
    for (uint32_t i = 0; i < OUTPUT_LINES_FULL; ++i) line_event_times[i] = 12646 + 112 * i;
    // Bit 7 shortens the frame to 64000 T-states and moves the line events 10000 earlier, 12646 to
    // 2646. Unmoved, event 479 at 66294 would fall beyond the shorter frame.
    write_port(0xDFFD, 0x80);
    EXPECT_EQ(frame_length, 64000u);
    EXPECT_EQ(line_event_times[0], 2646u);
    EXPECT_EQ(hires_mode, 1);
    // #EFF7 clears hires_mode; the frame switch does not follow it.
    eff7_hires = 1;
    write_port(0xEFF7, 0x02);
    write_port(0xEFF7, 0x00);
    EXPECT_EQ(hires_mode, 0);
    // hires_mode is 0 by now, yet the times must not move again; a second shift would take 2646
    // below zero.
    write_port(0xDFFD, 0x80);
    EXPECT_EQ(line_event_times[0], 2646u);
    write_port(0xDFFD, 0x00);
    EXPECT_EQ(frame_length, 71680u);
    EXPECT_EQ(line_event_times[0], 12646u);
    EXPECT_EQ(line_event_times[479], 12646u + 112 * 479);
    // #EFF7 setting hires_mode first does not stop the switch either.
    write_port(0xEFF7, 0x02);
    EXPECT_EQ(hires_mode, 1);
    write_port(0xDFFD, 0x80);
    EXPECT_EQ(frame_length, 64000u);
    // The machine reset leaves the high-resolution frame.
    end_profi_hires_frame();
    EXPECT_EQ(frame_length, 71680u);
    EXPECT_EQ(line_event_times[0], 12646u);
    // Ending it twice is harmless: a repeated shift would give 22646.
    end_profi_hires_frame();
    EXPECT_EQ(line_event_times[0], 12646u);
}

TEST(Paging, KayRomsAndTrdos) {
    set_up_machine(MODEL_KAY);
    // pc at 0x3Dxx together with bit 4 of #7FFD switches TR-DOS on.
    cpu.pc = 0x3D10;
    write_port(0x7FFD, 0x10);
    EXPECT_EQ(trdos_active, 1);
    EXPECT_EQ(read_page_at(0), PAGE_ROM_TRDOS);
    cpu.pc = 0x3D20;
    write_port(0x7FFD, 0x00);  // kay_rom_bit 0: TR-DOS stays while below 0x4000
    EXPECT_EQ(trdos_active, 1);
    EXPECT_EQ(read_page_at(0), PAGE_ROM_EXTRA);
    cpu.pc = 0x8000;
    write_port(0x7FFD, 0x10);
    EXPECT_EQ(trdos_active, 0);
    EXPECT_EQ(read_page_at(0), PAGE_ROM_48);
    write_port(0x1FFD, 0x08);
    EXPECT_EQ(read_page_at(0), PAGE_ROM_TRDOS);  // kay_rom_pages[6]
    // Extended RAM: #1FFD bits 4 and 7, #7FFD bit 7.
    write_port(0x1FFD, 0x10);
    write_port(0x7FFD, 0x82);
    // #1FFD bit 4 contributes 1 and #7FFD bit 7 contributes 4, so group 5 starts at page 13 + 8 *
    // 4, and bank 2 follows from there.
    EXPECT_EQ(kay_ram_bits, 5);
    EXPECT_EQ(read_page_at(0xC000), 13u + 8 * 4 + 2);
    write_port(0x1FFD, 0x01);
    EXPECT_EQ(special_paging, 1);
    EXPECT_EQ(read_page_at(0), 0u);
    EXPECT_EQ(write_page_at(0), 0u);
    write_port(0x1FFD, 0x00);
    EXPECT_EQ(special_paging, 0);
    EXPECT_EQ(write_page_at(0), PAGE_ROM_SINK);
}

TEST(Paging, ScorpionMemoryAndRoms) {
    set_up_machine(MODEL_SCORPION);
    scorpion_memory = 1;
    write_port(0x1FFD, 0x10);
    write_port(0x7FFD, 0x02);
    EXPECT_EQ(read_page_at(0xC000), 15u);
    write_port(0x1FFD, 0xD0);  // bits 6-7 do not count with SCORPMEM=1
    EXPECT_EQ(read_page_at(0xC000), 15u);
    scorpion_memory = 7;
    write_port(0x1FFD, 0xD0);
    // Bit 4 gives 1 and bits 6-7 give 6: group 7, bank 2, page 63.
    EXPECT_EQ(read_page_at(0xC000), 13u + 8 * 6 + 2);
    write_port(0x1FFD, 0x02);  // the service ROM
    EXPECT_EQ(read_page_at(0), PAGE_ROM_EXTRA);
    write_port(0x1FFD, 0x00);
    write_port(0x7FFD, 0x10);
    EXPECT_EQ(read_page_at(0), PAGE_ROM_48);
    // The ROM set number is added to the 48K ROM's page, and takes effect at the next port write.
    scorpion_rom_set = 63;
    write_port(0x7FFD, 0x10);
    EXPECT_EQ(read_page_at(0), PAGE_ROM_48 + 63u);
    scorpion_rom_set = 0;
    cpu.pc = 0x3D2F;
    write_port(0x7FFD, 0x10);
    EXPECT_EQ(trdos_active, 1);
    EXPECT_EQ(read_page_at(0), PAGE_ROM_TRDOS);
    // Bit 0 puts RAM 0 at address 0 and also ends TR-DOS.
    write_port(0x1FFD, 0x01);
    EXPECT_EQ(trdos_active, 0);
    EXPECT_EQ(read_page_at(0), 0u);
}

TEST(Paging, ScorpionBcOnlyAndTheReplay) {
    set_up_machine(MODEL_SCORPION);
    bc_only_1ffd = 1;
    cpu.bc = 0x0000;
    write_port(0x1FFD, 0x03);  // BC is not 0x1FFD: taken as #7FFD
    EXPECT_EQ(port_1ffd, 0);
    EXPECT_EQ(port_7ffd, 3);
    EXPECT_EQ(read_page_at(0xC000), 3u);
    cpu.bc = 0x1FFD;
    write_port(0x1FFD, 0x01);
    EXPECT_EQ(port_1ffd, 1);
    // A snapshot restored the latches; the replay reaches #1FFD whatever BC holds.
    reset_memory_map_128k();
    port_7ffd = 3;
    port_1ffd = 0x01;
    cpu.bc = 0x1234;
    replay_paging_ports();
    EXPECT_EQ(port_1ffd, 0x01);
    EXPECT_EQ(read_page_at(0), 0u);
    EXPECT_EQ(read_page_at(0xC000), 3u);
}

TEST(Paging, ReplayByModel) {
    set_up_machine(MODEL_PROFI);
    // Bit 6 of #DFFD puts RAM 6 at 0x8000 in place of RAM 2.
    port_dffd = 0x40;
    port_eff7 = 0x00;
    replay_paging_ports();
    EXPECT_EQ(read_page_at(0x8000), 6u);
    set_up_machine(MODEL_KAY);
    port_1ffd = 0x01;
    replay_paging_ports();
    EXPECT_EQ(special_paging, 1);
    set_up_machine(MODEL_SINCLAIR, SUBMODEL_PLUS3);
    port_1ffd = 0x01;
    replay_paging_ports();  // the Sinclair decoders reach none of the three
    EXPECT_EQ(special_paging, 0);
}

TEST(Paging, Eff7RomDisk) {
    set_up_machine(MODEL_PENTAGON);
    write_port(0xEFF7, 0x40);
    EXPECT_EQ(read_page_at(0), PAGE_ROM_128);  // no ROM disk
    romdisk_present = 1;
    write_port(0xEFF7, 0x40);
    EXPECT_EQ(read_page_at(0), 37u);
    EXPECT_EQ(write_page_at(0), PAGE_ROM_SINK);
    // Leaving the ROM disk restores the ROM named by #7FFD bit 4 alone, even with trdos_active
    // set.
    trdos_active = 1;
    write_port(0x7FFD, 0x10);
    write_port(0xEFF7, 0x00);
    EXPECT_EQ(read_page_at(0), PAGE_ROM_48);  // never the TR-DOS ROM
    write_port(0x7FFD, 0x00);
    write_port(0xEFF7, 0x40);
    write_port(0xEFF7, 0x00);
    EXPECT_EQ(read_page_at(0), PAGE_ROM_128);
}

TEST(Paging, Eff7PaletteAndHires) {
    set_up_machine(MODEL_PENTAGON);
    eff7_gigascreen = 1;
    gigascreen_palette = 1;
    write_port(0xEFF7, 0x10);
    EXPECT_EQ(second_palette, 1);
    write_port(0xEFF7, 0x00);
    EXPECT_EQ(second_palette, 0);
    gigascreen_palette = 0;
    eff7_hires = 1;
    // Bit 1 of #EFF7 sets hires_mode in video mode 13 but not in mode 0. The 0x00 write further
    // down clears the bit before it is tried again.
    video_mode = 0;
    write_port(0xEFF7, 0x02);
    EXPECT_EQ(hires_mode, 0);
    video_mode = 13;
    write_port(0xEFF7, 0x00);
    write_port(0xEFF7, 0x02);
    EXPECT_EQ(hires_mode, 1);
}

}  // namespace
