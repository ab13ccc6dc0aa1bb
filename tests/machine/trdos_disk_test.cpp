// A whole disk through the Beta 128 as TR-DOS drives it, on each model
// that has the interface: a test TR-DOS ROM reads every sector, writes one
// and reads it back, once byte by byte through the data port and once
// through the fast paths. Both must leave the same RAM, image and registers.
#include <cstring>
#include <random>
#include <vector>

#include "cpu/memory.h"
#include "cpu/registers.h"
#include "frontend/settings.h"
#include "machine/machine_state.h"
#include "machine/main_loop.h"
#include "machine/ports.h"
#include "machine/startup.h"
#include "machine_fixture.h"
#include "media/disk_images.h"
#include "media/wd1793.h"

namespace {

// Addresses of the test ROM.
constexpr uint16_t SUMS = 0x8000, PATTERN = 0xB000, READBACK = 0xB100, STACK = 0x5FF0, DONE = 0x2000;
constexpr uint32_t SECTORS = 2560, SECTOR_BYTES = 256;
// Cylinder 40, head 1, sector 7.
constexpr uint32_t WRITTEN_SECTOR = (40 * 2 + 1) * 16 + 6;

std::vector<uint8_t> disk_file() {
    std::vector<uint8_t> image(SECTORS * SECTOR_BYTES);
    std::mt19937 random(1793);
    for (uint8_t& b : image) b = uint8_t(random());
    image[0x8E3] = 0x16;  // 80 cylinders, two sides
    std::memcpy(&image[0x8F5], "DISKTEST", 8);
    return image;
}

uint16_t fletcher16(const uint8_t* bytes) {
    uint8_t first = 0, second = 0;
    for (uint32_t i = 0; i < SECTOR_BYTES; ++i) {
        first = uint8_t(first + bytes[i]);
        second = uint8_t(second + first);
    }
    return uint16_t(first | second << 8);  // stored first, then second
}

struct Outcome {
    bool finished = false;
    uint32_t frames = 0;
    std::vector<uint8_t> ram;  // 0x4000-0xFFFF as the Z80 sees it
    std::vector<uint8_t> image;
    Z80Registers regs{};
};

struct Model {
    const char* keyword;
    uint8_t beta128;
};

class TrdosDisk : public MachineTest {
protected:
    // The model's ROM files with the test ROM as its TR-DOS ROM.
    bool write_roms() {
        if (!write_sinclair_rom_files(dir.path())) return false;
        std::vector<uint8_t> trdos = read_file_bytes(fixture_file("machine/trdos_disk.bin"));
        write_file_bytes(dir.file("trdos.rom"), trdos);
        write_file_bytes(dir.file("beta128.rom"), trdos);
        // The Scorpion's first 64 KB: 128K BASIC, 48K BASIC, the service ROM, TR-DOS.
        std::vector<uint8_t> scorpion = read_file_bytes(rom_file("128-0.rom"));
        std::vector<uint8_t> basic48 = read_file_bytes(rom_file("48.rom"));
        scorpion.insert(scorpion.end(), basic48.begin(), basic48.end());
        scorpion.resize(3 * 16384, 0);
        scorpion.insert(scorpion.end(), trdos.begin(), trdos.end());
        write_file_bytes(dir.file("scorpion.rom"), scorpion);
        write_file_bytes(dir.file("disk.trd"), disk_file());
        return true;
    }

    Outcome run(const Model& model, bool traps) {
        set_start_up_defaults();
        no_sound = 1;
        trdos_traps = traps;
        beta128_enabled = model.beta128;
        std::memset(memory, 0, sizeof memory);
        start_model(model.keyword);
        load_trd(dir.file("disk.trd"), 0);
        drive_write_protect[0] = 0;
        // 48K BASIC below 0x4000, then a jump into TR-DOS from RAM.
        if (machine_submodel != SUBMODEL_48K) write_port(0x7FFD, 0x10);
        const uint8_t jump[] = {0xC3, 0x00, 0x3D};
        for (uint16_t i = 0; i < sizeof jump; ++i) write_byte(uint16_t(0x6000 + i), jump[i]);
        cpu.pc = 0x6000;
        cpu.iff1 = cpu.iff2 = 0;

        Outcome out;
        while (out.frames < 4000 && cpu.pc != DONE) {
            run_frames(10);
            out.frames += 10;
        }
        out.finished = cpu.pc == DONE;
        for (uint32_t a = 0x4000; a < 0x10000; ++a) out.ram.push_back(read_byte(uint16_t(a)));
        out.image.assign(drive_image[0], drive_image[0] + SECTORS * SECTOR_BYTES);
        out.regs = cpu;
        eject_disk(0);
        return out;
    }
};

TEST_F(TrdosDisk, EverySectorAndAWriteReadBackAlikeWithAndWithoutTheTraps) {
    if (!write_roms()) GTEST_SKIP() << "skipped: shared Sinclair ROMs not found";
    const std::vector<uint8_t> disk = disk_file();
    std::vector<uint8_t> pattern(SECTOR_BYTES);
    for (uint32_t i = 0; i < SECTOR_BYTES; ++i) pattern[i] = uint8_t((3 * i) ^ 0x5A);

    for (const Model& model : {Model{"PENT", 0}, Model{"48K", 1}, Model{"SCORP", 0}}) {
        SCOPED_TRACE(model.keyword);
        Outcome slow = run(model, false);
        Outcome fast = run(model, true);
        ASSERT_TRUE(slow.finished) << "the byte-by-byte run did not finish";
        ASSERT_TRUE(fast.finished) << "the fast-path run did not finish";
        // The sums cost the same both ways; the byte loop doubles the time.
        EXPECT_LT(fast.frames * 2, slow.frames) << "the fast paths took no time off";

        // What the ROM read, sector by sector.
        uint32_t wrong = 0;
        for (uint32_t s = 0; s < SECTORS; ++s) {
            uint16_t got = uint16_t(slow.ram[SUMS - 0x4000 + 2 * s] | slow.ram[SUMS - 0x4000 + 2 * s + 1] << 8);
            if (got != fletcher16(&disk[s * SECTOR_BYTES]) && wrong++ < 5) ADD_FAILURE() << "sector " << s;
        }
        EXPECT_EQ(wrong, 0u);
        std::vector<uint8_t> want_image = disk;
        std::copy(pattern.begin(), pattern.end(), want_image.begin() + WRITTEN_SECTOR * SECTOR_BYTES);
        EXPECT_TRUE(slow.image == want_image) << "the image is not the disk with the written sector";
        EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(), slow.ram.begin() + (READBACK - 0x4000)));
        EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(), slow.ram.begin() + (PATTERN - 0x4000)));

        // The same with the fast paths. Below the stack an interrupt may
        // land at other moments.
        EXPECT_TRUE(fast.image == slow.image);
        for (uint32_t a = STACK - 16; a < STACK; ++a) fast.ram[a - 0x4000] = slow.ram[a - 0x4000];
        uint32_t first = 0;
        while (first < slow.ram.size() && fast.ram[first] == slow.ram[first]) ++first;
        EXPECT_EQ(first, slow.ram.size()) << "RAM differs from 0x" << std::hex << first + 0x4000;

        // The registers the last read leaves, both ways (R counts the
        // instructions, which differ).
        const Z80Registers& s = slow.regs;
        const Z80Registers& f = fast.regs;
        EXPECT_EQ(s.af & 0xFFFF, 0x4000u);  // A = 0, F = 0x40
        EXPECT_EQ(s.bc, 0x007Fu);
        EXPECT_EQ(s.hl, READBACK + 256u);
        EXPECT_EQ(s.sp, STACK);
        EXPECT_EQ(s.iff1 + s.iff2, 2);
        EXPECT_EQ(f.af, s.af);
        EXPECT_EQ(f.bc, s.bc);
        EXPECT_EQ(f.de, s.de);
        EXPECT_EQ(f.hl, s.hl);
        EXPECT_EQ(f.bc_alt, s.bc_alt);
        EXPECT_EQ(f.de_alt, s.de_alt);
        EXPECT_EQ(f.hl_alt, s.hl_alt);
        EXPECT_EQ(f.ix, s.ix);
        EXPECT_EQ(f.iy, s.iy);
        EXPECT_EQ(f.sp, s.sp);
        EXPECT_EQ(f.pc, s.pc);
        EXPECT_EQ(f.i, s.i);
        EXPECT_EQ(f.im, s.im);
        EXPECT_EQ(f.iff1, s.iff1);
        EXPECT_EQ(f.iff2, s.iff2);
    }
}

}  // namespace
