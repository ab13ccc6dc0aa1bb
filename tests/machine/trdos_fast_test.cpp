// The TR-DOS fast paths reached by the Z80 itself: the IN and OUT handlers
// must present the instruction's own address to the disk controller.
#include "ports_fixture.h"
#include "media/disk_images.h"
#include "media/wd1793.h"

#include <vector>

TEST(TrdosFastPaths, StatusPollAndSectorReadFromTheRom) {
    set_up_machine(MODEL_PENTAGON);
    build_dispatch_tables();
    std::vector<uint8_t> rom = read_file_bytes(fixture_file("machine/trdos_fast.bin"));
    ASSERT_EQ(rom.size(), size_t(PAGE_SIZE));
    std::memcpy(memory + PAGE_ROM_TRDOS * PAGE_SIZE, rom.data(), PAGE_SIZE);
    trdos_traps = 1;
    set_trdos_rom_patches(true);
    map_read_bank(0, PAGE_ROM_TRDOS);
    map_write_bank(0, PAGE_ROM_SINK);
    trdos_active = 1;
    select_port_decoders();

    eject_disk(0);
    drive_image[0] = new uint8_t[TRD_IMAGE_SIZE];
    for (uint32_t i = 0; i < TRD_IMAGE_SIZE; i++) drive_image[0][i] = uint8_t(i * 7 + (i >> 8) * 13);
    drive_present[0] = 1;
    drive_disk_type[0] = 0x16;
    drive_max_track[0] = 79;
    drive_write_protect[0] = 0;
    reset_wd1793();
    write_beta_system(0x3C);  // drive A, head 0

    cpu.pc = 0x3D00;
    const uint16_t done = 0x3D0E;  // `done` in the ROM
    for (int steps = 0; steps < 1000 && cpu.pc != done; steps++) opcode_table[read_byte(cpu.pc)]();
    ASSERT_EQ(cpu.pc, done) << "the ROM did not come back from the sector read";
    EXPECT_EQ(cpu.bc >> 8, 0u) << "the status poll took its fast path";
    EXPECT_EQ(cpu.de, 0x5678u);
    EXPECT_EQ(cpu.hl, 0x8100u);
    EXPECT_EQ(cpu.sp, 0xFF00u);
    EXPECT_EQ(cpu.iff1 + cpu.iff2, 2);
    for (uint32_t i = 0; i < 256; i++) ASSERT_EQ(read_byte(uint16_t(0x8000 + i)), drive_image[0][i]) << i;
    EXPECT_EQ(read_wd1793_sector(), 1);
    eject_disk(0);
}
