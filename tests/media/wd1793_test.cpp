/*
 * Drives an emulated WD1793 floppy controller through its command, status, data, track, sector and
 * system ports, then checks the registers, drive state and image bytes that result. The tests
 * share global state (wd1793, the per-drive arrays, cpu, memory and the trap and timing switches),
 * so the fixture resets it, and several looping tests call SetUp again for each case. The usual
 * path is to set track and sector, write a command, move 256 bytes through the data port and look
 * at system, which normally reads 0x40 while a byte is due and 0x80 once the command is over. Some
 * checks read the status field directly, because the port can return 0 once after a command.
 */
#include <cstring>
#include <vector>

#include "cpu/memory.h"
#include "cpu/registers.h"
#include "frontend/settings.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "media/disk_images.h"
#include "media/media_io.h"
#include "media/wd1793.h"
#include "media_test_support.h"
#include "support/test_support.h"

namespace {

// A double-sided 80-track disk in drive A whose byte at every offset is a
// function of the offset.
void insert_test_disk(uint8_t drive = 0, uint8_t type = 0x16) {
    // Ejecting first lets a test swap the disk from SetUp for one of another type.
    eject_disk(drive);
    drive_image[drive] = new uint8_t[TRD_IMAGE_SIZE];
    // Within a sector all 256 values differ because 7 is odd, and each following sector is shifted
    // by 13: offset 1 holds 7, and offset 256 holds 1792 + 13, which is 13 modulo 256. A read from
    // a wrong byte or a neighbouring sector therefore cannot match by chance.
    for (uint32_t i = 0; i < TRD_IMAGE_SIZE; i++) drive_image[drive][i] = uint8_t(i * 7 + (i >> 8) * 13);
    drive_present[drive] = 1;
    drive_modified[drive] = 0;
    drive_disk_type[drive] = type;
    // Types 0x17 and 0x19 get tracks 0 to 39, other types 0 to 79. The buffer has full size either
    // way, so the track limit comes from this number and not from the length of the image.
    drive_max_track[drive] = type == 0x17 || type == 0x19 ? 39 : 79;
    drive_write_protect[drive] = 0;
}

class Wd1793Test : public ::testing::Test {
protected:
    void SetUp() override {
        reset_media_state();
        for (uint8_t d = 0; d < 4; d++) eject_disk(d);
        trdos_traps = 0;
        read_slower = 0;
        index_pulse_width = 5;
        index_pulse_counter = 100;  // no index pulse unless a test wants one
        reset_wd1793();
        // reset_wd1793 clears the counter, so the value set above is lost and must be set again;
        // otherwise an index pulse could add 0x02 to the expected status values.
        index_pulse_counter = 100;
        insert_test_disk();
        // Must follow the reset, which restores the drive and system defaults. The low two bits
        // pick the drive, bit 2 is the reset line and bit 4 the side.
        write_beta_system(0x3C);  // drive A, head 0, reset line high
    }
    void TearDown() override {
        for (uint8_t d = 0; d < 4; d++) eject_disk(d);
    }
};

// Sectors count from 1, and image_track counts sides, not cylinders: on a double-sided disk it is
// track * 2 + head. Image track 7, sector 5 lies at 7 * TRD_TRACK_SIZE + 1024. The pointer is
// valid only until the disk is ejected.
const uint8_t* sector_in_image(uint8_t drive, uint32_t image_track, uint32_t sector) {
    return drive_image[drive] + image_track * TRD_TRACK_SIZE + (sector - 1) * 256;
}

// Needs an open read transfer, and uses up one whole sector of it.
std::vector<uint8_t> read_sector_bytes() {
    std::vector<uint8_t> out;
    for (int i = 0; i < 256; i++) out.push_back(read_wd1793_data());
    return out;
}

// One row gives the state before a head movement command and what must follow. For a seek, data is
// the target track. The status_reads are successive port reads, so their order matters.
struct TypeOneCase {
    const char* what;
    uint8_t track, data;
    int16_t direction;
    bool disk, protect;
    uint8_t command;
    std::vector<uint8_t> status_reads;
    uint8_t track_after;
    int16_t direction_after;
};

}  // namespace

TEST_F(Wd1793Test, TypeOneCommandsGiveTheirStatusSequences) {
    // The bits combine: 0x04 is track 0, 0x10 a seek error, 0x20 head loaded, 0x40 write protect,
    // and 0x91 is not ready, seek error and busy together. Plain step (0x20) follows the stored
    // direction and may go one track past 79, while step in (0x40) is refused at 79 already.
    const TypeOneCase cases[] = {
        {"restore above 79", 85, 0, 1, true, false, 0x00, {0x64, 0x04, 0x04}, 0, -1},
        {"restore", 5, 0, 1, true, false, 0x00, {0x00, 0x04}, 0, -1},
        {"restore with head load", 5, 0, 1, true, false, 0x08, {0x00, 0x24}, 0, -1},
        {"restore protected", 5, 0, 1, true, true, 0x00, {0x00, 0x44}, 0, -1},
        {"restore without disk", 5, 0, 1, false, false, 0x00, {0x00, 0x91}, 5, 1},
        {"seek to track 0", 5, 0, 1, true, false, 0x10, {0x02, 0x00, 0x04}, 0, -1},
        {"seek outward", 30, 10, 1, true, false, 0x10, {0x00, 0x00}, 10, -1},
        {"seek to the same track", 10, 10, 1, true, false, 0x10, {0x00}, 10, 1},
        {"seek past the last track", 5, 90, -1, true, false, 0x10, {0x10}, 5, 1},
        {"seek without disk", 5, 9, 1, false, false, 0x10, {0x91}, 5, 1},
        {"step in at the last track", 79, 0, 1, true, false, 0x40, {0x10}, 79, 1},
        {"step in", 3, 0, -1, true, false, 0x40, {0x00}, 4, 1},
        {"step forward at the last track", 79, 0, 1, true, false, 0x20, {0x00}, 80, 1},
        {"step forward past it", 80, 0, 1, true, false, 0x20, {0x10}, 80, 1},
        {"step back at track 0", 0, 0, -1, true, false, 0x20, {0x14}, 0, -1},
        {"step out at track 0", 0, 0, 1, true, false, 0x60, {0x14}, 0, -1},
        {"step out", 1, 0, 1, true, false, 0x60, {0x04}, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives each row a fresh disk and controller, so it has to come before the row's own
        // values are applied.
        SetUp();
        if (!c.disk) eject_disk(0);
        drive_write_protect[0] = c.protect;
        wd1793.track = c.track;
        wd1793.data = c.data;
        drive_step_direction[0] = c.direction;
        write_wd1793_command(c.command);
        for (uint8_t expected : c.status_reads) EXPECT_EQ(read_wd1793_status(), expected);
        EXPECT_EQ(wd1793.track, c.track_after);
        EXPECT_EQ(drive_step_direction[0], c.direction_after);
        EXPECT_EQ(read_beta_system(), 0x80);
    }
}

TEST_F(Wd1793Test, ReadSectorDeliversTheImageBytesByHead) {
    struct Case {
        uint8_t system_value, type, track, sector;
        uint32_t image_track;
    } cases[] = {
        {0x3C, 0x16, 3, 5, 6},  // head 0: even image track
        {0x2C, 0x16, 3, 5, 7},  // bit 4 clear: head 1, odd image track
        {0x2C, 0x18, 3, 16, 3}, // single-sided ignores the side
    };
    for (const auto& c : cases) {
        SetUp();
        insert_test_disk(0, c.type);
        write_beta_system(c.system_value);
        write_beta_system(c.system_value);  // the side is stored for the drive selected before
        wd1793.track = c.track;
        wd1793.sector = c.sector;
        write_wd1793_command(0x80);
        EXPECT_EQ(read_beta_system(), 0x40);
        EXPECT_EQ(read_wd1793_status(), 0x00);  // the zero-once read
        // The transfer is open but no byte has been taken yet, so these writes must not disturb
        // the registers.
        write_wd1793_track(9);
        write_wd1793_sector(9);
        EXPECT_EQ(wd1793.track, c.track) << "track write ignored while busy";
        EXPECT_EQ(wd1793.sector, c.sector);
        std::vector<uint8_t> got = read_sector_bytes();
        const uint8_t* want = sector_in_image(0, c.image_track, c.sector);
        EXPECT_EQ(0, std::memcmp(got.data(), want, 256));
        EXPECT_EQ(read_beta_system(), 0x80);
        EXPECT_EQ(read_wd1793_status(), 0x00);
        EXPECT_EQ(wd1793.sector, c.sector);
    }
}

// Command 0x90 leaves system alone until the first data read, and moves the sector register on
// when the sector ends: 4 becomes 5, but 16 stays 16.
TEST_F(Wd1793Test, ReadSectorsKeepsSystemUntilTheFirstByteAndAdvances) {
    wd1793.track = 1;
    wd1793.sector = 16;
    // Set by hand so that the next check can tell a kept value from the 0x40 that an opened
    // transfer shows.
    wd1793.system = 0x80;
    write_wd1793_command(0x90);
    EXPECT_EQ(read_beta_system(), 0x80);
    read_wd1793_data();
    EXPECT_EQ(read_beta_system(), 0x40);
    for (int i = 1; i < 256; i++) read_wd1793_data();
    EXPECT_EQ(read_beta_system(), 0x80);
    EXPECT_EQ(wd1793.sector, 16) << "stops at 16";
    wd1793.sector = 4;
    write_wd1793_command(0x90);
    read_sector_bytes();
    EXPECT_EQ(wd1793.sector, 5);
}

TEST_F(Wd1793Test, WriteSectorStoresAndProtectionRefuses) {
    wd1793.track = 2;
    wd1793.sector = 3;
    write_wd1793_command(0xA0);
    EXPECT_EQ(read_beta_system(), 0x40);
    // The values fall from 255 to 0. Track 2 on head 0 is image track 4, which is where they are
    // looked for.
    for (int i = 0; i < 256; i++) write_wd1793_data(uint8_t(255 - i));
    EXPECT_EQ(read_beta_system(), 0x80);
    const uint8_t* s = sector_in_image(0, 4, 3);
    for (int i = 0; i < 256; i++) ASSERT_EQ(s[i], uint8_t(255 - i));
    EXPECT_EQ(drive_modified[0], 1);

    // Taken after the accepted write, so the final comparison covers only the refused commands,
    // the stray data byte and the last 0xF0.
    std::vector<uint8_t> before(drive_image[0], drive_image[0] + TRD_IMAGE_SIZE);
    drive_write_protect[0] = 1;
    write_wd1793_command(0xA0);
    EXPECT_EQ(wd1793.status, 0x20);
    write_wd1793_data(1);
    write_wd1793_command(0xB0);
    EXPECT_EQ(wd1793.status, 0x30);
    write_wd1793_command(0xF0);
    EXPECT_EQ(wd1793.status, 0x60);
    drive_write_protect[0] = 0;
    // Without protection the track write command is accepted with status 0, yet the image stays as
    // it was.
    write_wd1793_command(0xF0);
    EXPECT_EQ(wd1793.status, 0x00);
    EXPECT_EQ(0, std::memcmp(before.data(), drive_image[0], TRD_IMAGE_SIZE));
}

TEST_F(Wd1793Test, TrackOutsideTheImageIsRecordNotFound) {
    insert_test_disk(0, 0x17);  // 40 tracks
    // Track 40 is the first one beyond the limit of 39.
    wd1793.track = 40;
    write_wd1793_command(0x80);
    EXPECT_EQ(wd1793.status, 0x10);
    EXPECT_EQ(wd1793.record_not_found, 1);
    write_wd1793_command(0xC0);
    EXPECT_EQ(wd1793.status, 0x14);
    // The port gives 0 on the first read although the field holds 0x14, which is why the checks
    // above use the field.
    EXPECT_EQ(read_wd1793_status(), 0x00);
    eject_disk(0);
    // Track 1 would be valid, so the missing disk alone causes the error here.
    wd1793.track = 1;
    write_wd1793_command(0x80);
    EXPECT_EQ(wd1793.status, 0x10);
}

TEST_F(Wd1793Test, ReadAddressDeliversTheIdField) {
    wd1793.track = 7;
    wd1793.sector = 9;
    write_beta_system(0x3C);
    write_wd1793_command(0xC0);
    EXPECT_EQ(read_beta_system(), 0x40);
    std::vector<uint8_t> id;
    for (int i = 0; i < 6; i++) id.push_back(read_wd1793_data());
    // The bytes are track, side, sector, length code and two checksum bytes, which are 0 here. The
    // side byte is 1 with system bit 4 set, the same value side_select holds for head 0; length
    // code 1 means 256 bytes.
    EXPECT_EQ(id, (std::vector<uint8_t>{7, 1, 9, 1, 0, 0}));
    EXPECT_EQ(read_beta_system(), 0x80);
}

TEST_F(Wd1793Test, SystemRegisterStoresTheSideForThePreviousDrive) {
    insert_test_disk(1);
    write_beta_system(0x2C);  // drive A selected, bit 4 clear
    EXPECT_EQ(wd1793.side_select[0], 0);
    write_beta_system(0x3D);  // selects B; A gets bit 4 = head 0
    EXPECT_EQ(wd1793.side_select[0], 1);
    EXPECT_EQ(wd1793.side_select[1], 0);
    EXPECT_EQ(wd1793.drive, 1);
    EXPECT_TRUE(selected_drive_present());
    write_beta_system(0x3E);
    EXPECT_FALSE(selected_drive_present());
    wd1793.track = 9;
    wd1793.sector = 9;
    // 0x19 is binary 00011001, so bit 2 is clear and the controller resets to track 0, sector 1.
    write_beta_system(0x19);  // reset line low
    EXPECT_EQ(wd1793.track, 0);
    EXPECT_EQ(wd1793.sector, 1);
}

TEST_F(Wd1793Test, IndexBitFollowsThePulseOrTogglesWithTraps) {
    write_wd1793_command(0xD0);
    // A count of 1 falls within the pulse width of 5 set in SetUp, while 100 falls outside it.
    index_pulse_counter = 1;
    EXPECT_EQ(read_wd1793_status(), 0x02);
    index_pulse_counter = 100;
    EXPECT_EQ(read_wd1793_status(), 0x02) << "sticks until a command writes status";
    write_wd1793_command(0xD0);
    EXPECT_EQ(read_wd1793_status(), 0x00);
    eject_disk(0);
    index_pulse_counter = 1;
    EXPECT_EQ(read_wd1793_status(), 0x00);
    trdos_traps = 1;
    // With traps on, the bit flips on each read even without a disk. The XOR checks the change
    // without depending on which value comes first.
    uint8_t a = read_wd1793_status(), b = read_wd1793_status();
    EXPECT_EQ(a ^ b, 0x02);
}

TEST_F(Wd1793Test, ReadSlowerChargesEachByte) {
    read_slower = 1;
    cpu.tstates = 0;
    write_wd1793_command(0x80);
    read_wd1793_data();
    read_wd1793_data();
    // Two data reads at 120 T-states each; the command itself adds nothing.
    EXPECT_EQ(cpu.tstates, 240);
}

// Runs one sector command the way TR-DOS does at 0x3F25, with the fast path
// or through the data port, and returns what a program would see.
struct SectorRun {
    std::vector<uint8_t> ram;
    std::vector<uint8_t> image;
    uint8_t sector, status, system;
};

// With traps on, the command write alone does the whole transfer and leaves the CPU registers as
// the ROM routine would. With traps off, the loops below move the bytes between the data port and
// 0x8000. The caller must run SetUp first.
SectorRun run_sector_command(bool traps, uint8_t command, uint8_t sector) {
    trdos_traps = traps;
    wd1793.track = 4;
    wd1793.sector = sector;
    cpu.hl = 0x8000;
    cpu.sp = 0xFF00;
    // A recognisable word on the stack: the fast path pops it into DE and moves SP up to 0xFF02.
    write_word(0xFF00, 0x1234);
    cpu.pc = TRDOS_SECTOR_COMMAND_PC;
    write_wd1793_command(command);
    // A refused command leaves both active flags clear, so neither loop runs and memory and image
    // stay untouched.
    if (!traps && wd1793.read_active)
        for (int i = 0; i < 256; i++) write_byte(0x8000 + i, read_wd1793_data());
    if (!traps && wd1793.write_active)
        for (int i = 0; i < 256; i++) write_wd1793_data(read_byte(0x8000 + i));
    SectorRun run;
    // Page 2 is the RAM seen at 0x8000, where the sector buffer lies.
    run.ram.assign(memory + 2 * PAGE_SIZE, memory + 3 * PAGE_SIZE);
    run.image.assign(drive_image[0], drive_image[0] + TRD_IMAGE_SIZE);
    run.sector = wd1793.sector;
    run.status = wd1793.status;
    run.system = wd1793.system;
    return run;
}

TEST_F(Wd1793Test, SectorFastPathsMatchTheByteTransfer) {
    for (uint8_t command : {uint8_t(0x80), uint8_t(0xA0)}) {
        for (uint8_t sector : {uint8_t(1), uint8_t(9), uint8_t(16)}) {
            SCOPED_TRACE(testing::Message() << "command " << int(command) << " sector " << int(sector));
            SetUp();
            fill_page(2, 5);
            SectorRun slow = run_sector_command(false, command, sector);
            // The second run must start from the same disk and the same page contents, or the
            // comparisons would say nothing about the two paths.
            SetUp();
            fill_page(2, 5);
            SectorRun fast = run_sector_command(true, command, sector);
            EXPECT_EQ(slow.ram, fast.ram);
            EXPECT_EQ(slow.image, fast.image);
            EXPECT_EQ(slow.sector, sector);
            // The fast write also steps the sector register, as the ROM's
            // write loop it replaces would.
            EXPECT_EQ(fast.sector, command == 0xA0 && sector < 16 ? sector + 1 : sector);
            EXPECT_EQ(fast.status, 0);
            EXPECT_EQ(fast.system, 0x80);
            // The CPU checks from here on describe the fast run, the last one made. HL has moved
            // by 256, from 0x8000 to 0x8100, and B has counted down to 0.
            EXPECT_EQ(cpu.pc, 0x3F36u);
            EXPECT_EQ(cpu.de, 0x1234u);
            EXPECT_EQ(cpu.hl, 0x8100u);
            EXPECT_EQ(cpu.sp, 0xFF02u);
            EXPECT_EQ(get_a(), 0);
            // 0x40 is the zero flag, expected after a read; 0x80 is the sign flag, expected after
            // a write.
            EXPECT_EQ(get_f(), command == 0x80 ? 0x40 : 0x80);
            EXPECT_EQ(cpu.bc >> 8, 0u);
            EXPECT_EQ(cpu.iff1 + cpu.iff2, 2);
            // The index bit is masked out because it toggles while traps are on.
            EXPECT_EQ(read_wd1793_status() & ~0x02, 0) << "zero-once stays set";
        }
    }
}

// Sector 17 is refused on both paths for single and multiple commands. Sector 0 is where they
// differ: the byte path reports record not found, the fast path reads sector 1.
TEST_F(Wd1793Test, SectorsOutsideOneToSixteenAreNotFound) {
    for (bool traps : {false, true}) {
        for (uint8_t command : {uint8_t(0x80), uint8_t(0x90), uint8_t(0xA0), uint8_t(0xB0)}) {
            SetUp();
            std::vector<uint8_t> before(drive_image[0], drive_image[0] + TRD_IMAGE_SIZE);
            SectorRun run = run_sector_command(traps, command, 17);
            EXPECT_EQ(run.status, 0x10);
            EXPECT_EQ(run.system, 0x80);
            EXPECT_EQ(run.image, before);
            EXPECT_EQ(wd1793.read_active + wd1793.write_active, 0);
        }
    }
    SetUp();
    EXPECT_EQ(run_sector_command(false, 0x80, 0).status, 0x10);
    SetUp();
    SectorRun fast = run_sector_command(true, 0x80, 0);
    EXPECT_EQ(fast.sector, 1) << "the fast path reads sector 0 as 1";
    EXPECT_EQ(0, std::memcmp(fast.ram.data(), sector_in_image(0, 8, 1), 256));
}

TEST_F(Wd1793Test, StatusFastPathReturnsToTheCaller) {
    trdos_traps = 1;
    cpu.sp = 0xFF00;
    write_word(0xFF00, 0x2345);
    cpu.pc = TRDOS_STATUS_POLL_PC;
    read_wd1793_status();
    // The word 0x2345 is popped, and PC ends two below it.
    EXPECT_EQ(cpu.pc, 0x2343u);
    EXPECT_EQ(cpu.sp, 0xFF02u);
    EXPECT_EQ(get_a(), 2);
    eject_disk(0);
    cpu.pc = TRDOS_STATUS_POLL_PC;
    read_wd1793_status();
    // Without a disk the poll continues at 0x3EE5 with A at 0 instead of going back to the caller.
    EXPECT_EQ(cpu.pc, 0x3EE5u);
    EXPECT_EQ(get_a(), 0);
}

TEST_F(Wd1793Test, EveryCommandClosesOpenTransfers) {
    wd1793.track = 1;
    wd1793.sector = 1;
    write_wd1793_command(0xA0);
    write_wd1793_data(0xAA);
    write_wd1793_command(0xD0);
    // Taken after the interrupt command, so it already includes the 0xAA stored by the open write.
    std::vector<uint8_t> before(drive_image[0], drive_image[0] + TRD_IMAGE_SIZE);
    // More than a full sector of bytes, so a write transfer left open would show in the image.
    for (int i = 0; i < 300; i++) write_wd1793_data(0x55);
    EXPECT_EQ(0, std::memcmp(before.data(), drive_image[0], TRD_IMAGE_SIZE));
    write_wd1793_command(0xC0);
    write_wd1793_command(0x80);
    EXPECT_EQ(wd1793.address_active, 0);
}

TEST_F(Wd1793Test, TransferStaysWithItsImage) {
    insert_test_disk(1);
    wd1793.track = 1;
    wd1793.sector = 2;
    write_wd1793_command(0x80);
    read_wd1793_data();
    write_beta_system(0x3D);  // switch to drive B mid-transfer
    uint8_t second = read_wd1793_data();
    // The read goes on in drive A's image at byte 1, although drive B is now selected.
    EXPECT_EQ(second, sector_in_image(0, 2, 2)[1]);
    write_beta_system(0x3E);  // drive C is empty
    EXPECT_EQ(read_wd1793_data(), sector_in_image(0, 2, 2)[2]);
    eject_disk(0);
    EXPECT_EQ(read_wd1793_data(), 0) << "a vanished image reads 0";
    EXPECT_EQ(wd1793.read_active, 0);
    EXPECT_EQ(read_beta_system(), 0x80);

    write_beta_system(0x3D);
    write_wd1793_command(0xA0);
    eject_disk(1);
    // The new disk has the same drive number and the same bytes as the ejected one, but the open
    // write belongs to the old image and must end without storing anything.
    insert_test_disk(1);
    std::vector<uint8_t> before(drive_image[1], drive_image[1] + TRD_IMAGE_SIZE);
    write_wd1793_data(0x11);
    EXPECT_EQ(wd1793.write_active, 0);
    EXPECT_EQ(0, std::memcmp(before.data(), drive_image[1], TRD_IMAGE_SIZE));
}

TEST_F(Wd1793Test, ResetRestoresTheControllerDefaults) {
    wd1793.track = 9;
    wd1793.sector = 7;
    wd1793.drive = 2;
    write_wd1793_command(0x80);
    reset_wd1793();
    EXPECT_EQ(wd1793.track, 0);
    EXPECT_EQ(wd1793.sector, 1);
    EXPECT_EQ(wd1793.drive, 0);
    EXPECT_EQ(wd1793.system, 0x80);
    EXPECT_EQ(wd1793.read_active, 0);
    EXPECT_EQ(index_pulse_counter, 0);
}

TEST_F(Wd1793Test, RomPatchesReachEveryTrdosPage) {
    for (uint8_t model : {MODEL_PENTAGON, MODEL_SCORPION}) {
        machine_model = model;
        // With memory zeroed, the bytes checked below can come only from set_trdos_rom_patches and
        // not from a loaded ROM.
        std::memset(memory, 0, sizeof memory);
        set_trdos_rom_patches(true);
        std::vector<uint32_t> pages = {PAGE_ROM_TRDOS};
        if (model == MODEL_SCORPION) pages = {PAGE_ROM_TRDOS, 73, 78, 83};
        for (uint32_t p : pages) {
            // 0xC9 is the Z80 RET instruction, so both routines return at once while the patches
            // are on.
            EXPECT_EQ(memory[p * PAGE_SIZE + 0x3E01], 0xC9);
            EXPECT_EQ(memory[p * PAGE_SIZE + 0x3F38], 0xC9);
        }
        set_trdos_rom_patches(false);
        for (uint32_t p : pages) {
            // Turning the patches off writes 0x0D (DEC C) and 0xC8 (RET Z) back as fixed values,
            // since the zeroed memory never held them.
            EXPECT_EQ(memory[p * PAGE_SIZE + 0x3E01], 0x0D);
            EXPECT_EQ(memory[p * PAGE_SIZE + 0x3F38], 0xC8);
        }
    }
}
