/*
 * Drives the emulated peripherals through the port reads and writes a Spectrum program would
 * issue, then checks the answers together with the machine's global state. Tests start from
 * set_up_machine for a model and then switch on the device through its globals. Fixtures replace
 * the host side with a fixed clock, temporary disk images, a private LED directory or a recording
 * port backend, and TearDown detaches them. The order of accesses matters inside a test, because
 * many port reads have effects: they advance a transfer, page the cache or change the speed.
 */
#include "ports_fixture.h"
#include "platform/host_clock.h"

#include <filesystem>
#include <fstream>

namespace {

// The weekday counts from Sunday as 0, while CMOS register 6 counts from 1, so the 3 here reads
// back as 4.
HostLocalTime fixed_time() { return HostLocalTime{2026, 12, 23, 3, 12, 34, 56}; }  // Wednesday

struct Cmos : ::testing::Test {
    void SetUp() override {
        set_up_machine(MODEL_PENTAGON);
        cmos_enabled = 1;
        host_local_time_fn = fixed_time;
    }
    // The clock hook is global, so the fixed time would otherwise leak into later tests.
    void TearDown() override { reset_host_clock(); }
    // Selects the register through 0xDFF7, then reads it through 0xBFF7. The selection stays in
    // force afterwards.
    uint8_t read_register(uint8_t index) {
        write_port(0xDFF7, index);
        return read_port(0xBFF7);
    }
};

// Register 11 bit 2 chooses the number format: 56 seconds read as 0x56 in BCD and as 56 (0x38) in
// binary. Values below 10 look the same both ways.
TEST_F(Cmos, ClockInBcdAndBinary) {
    const struct {
        uint8_t reg, bcd, binary;
    } cases[] = {{0, 0x56, 56}, {2, 0x34, 34}, {4, 0x12, 12}, {6, 4, 4},
                 {7, 0x23, 23}, {8, 0x12, 12}, {9, 0x26, 26}, {12, 0, 0}, {13, 0x80, 0x80}};
    for (const auto& c : cases) EXPECT_EQ(read_register(c.reg), c.bcd) << int(c.reg);
    write_port(0xDFF7, 11);
    write_port(0xBFF7, 0x04);
    for (const auto& c : cases) EXPECT_EQ(read_register(c.reg), c.binary) << int(c.reg);
    // The 0x04 written reads back as 0x06: bit 1, the 24-hour flag, is reported set.
    EXPECT_EQ(read_register(11), 0x06);
}

TEST_F(Cmos, RegistersAndMemory) {
    write_port(0xDFF7, 20);
    write_port(0xBFF7, 0xA5);
    EXPECT_EQ(read_register(20), 0xA5);
    write_port(0xDFF7, 10);
    write_port(0xBFF7, 0xFF);
    // The stored byte and the answer differ here: cmos_ram keeps the full 0xFF while a read gives
    // 0x2F.
    EXPECT_EQ(read_register(10), 0x2F);
    EXPECT_EQ(cmos_ram[10], 0xFF);
    write_port(0xDFF7, 3);
    write_port(0xBFF7, 0x77);
    EXPECT_EQ(read_register(3), 0x77);
    write_port(0xDFF7, 0x7F);  // the index keeps six bits
    EXPECT_EQ(cmos_index, 0x3F);
}

// ---- IDE ----

struct Ide : ::testing::Test {
    TempDir dir;
    std::vector<uint8_t> image;
    // The geometry and both file names are in place before open_hdd_image. Two heads of four
    // sectors make 8 sectors per cylinder, so the 40-sector image covers cylinders 0 to 4.
    void SetUp() override {
        set_up_machine(MODEL_KAY);
        hdd_enabled = 1;
        ide = IdeDisk{};
        hdd_heads = 2;
        hdd_sectors = 4;
        // 40 sectors, each filled with its LBA and the byte's position.
        image.resize(40 * 512);
        // The LBA term wraps after 16 sectors, but i % 7 runs on across sector boundaries, so LBA
        // 0 and LBA 16 still start differently (0 and 2) and no two sectors are alike.
        for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t((i / 512) * 16 + (i % 7));
        write_file_bytes(dir.file("disk.hdd"), image);
        std::vector<uint8_t> id(512);
        // Descending bytes make a swapped low and high byte visible.
        for (int i = 0; i < 512; ++i) id[i] = uint8_t(255 - i);
        write_file_bytes(dir.file("disk.id"), id);
        hdd_file_name = dir.file("disk.hdd");
        hdd_id_file_name = dir.file("disk.id");
        open_hdd_image();
    }
    // Runs before the fixture's members are destroyed, so the image is closed while its directory
    // still exists.
    void TearDown() override { close_hdd_image(); }
    // Loads the task registers and writes the command port last, since that write starts the
    // transfer with whatever the registers then hold. Sectors count from 1; cylinders and heads
    // count from 0.
    void command(uint8_t count, uint8_t sector, uint8_t head, uint16_t cylinder, uint8_t cmd) {
        write_port(0x50, count);
        write_port(0x70, sector);
        write_port(0xD0, head);
        write_port(0x90, uint8_t(cylinder));
        write_port(0xB0, uint8_t(cylinder >> 8));
        write_port(0xF0, cmd);
    }
    // Takes the first byte of each word from 0x10 and the second from 0x11, so the result compares
    // directly with bytes in file order.
    std::vector<uint8_t> read_words(size_t words) {
        std::vector<uint8_t> out;
        for (size_t i = 0; i < words; ++i) {
            out.push_back(read_port(0x10));
            out.push_back(read_port(0x11));
        }
        return out;
    }
    // The range is not checked: lba + n must stay within the image.
    std::vector<uint8_t> sectors(size_t lba, size_t n) {
        return {image.begin() + long(lba * 512), image.begin() + long((lba + n) * 512)};
    }
};

TEST_F(Ide, ReadsSectorsByChs) {
    command(2, 1, 0, 0, 0x20);
    // 0x58 is ready (0x40), seek complete (0x10) and data request (0x08). Data request drops after
    // the last word, leaving 0x50.
    EXPECT_EQ(read_port(0xF0), 0x58);
    EXPECT_EQ(read_words(512), sectors(0, 2));
    EXPECT_EQ(read_port(0xF0), 0x50);
    // The sector register ends on the last sector read, 1 + 2 - 1, not on the one after it.
    EXPECT_EQ(read_port(0x70), 2);
    // Cylinder 3, head 1, sector 2: (3 * 2 + 1) * 4 + 2 - 1 = 29.
    command(1, 2, 1, 3, 0x21);
    EXPECT_EQ(read_words(256), sectors(29, 1));
}

// The count falls when a sector is loaded into the buffer, not when it has been read out. Three
// sectors show 2 straight after the command, 1 once word 256 has been taken, and 0 while the third
// is still waiting.
TEST_F(Ide, CountRegisterDuringATransfer) {
    command(3, 1, 0, 0, 0x20);
    EXPECT_EQ(read_port(0x50), 2);
    read_words(1);
    EXPECT_EQ(read_port(0x50), 2);
    read_words(255);
    EXPECT_EQ(read_port(0x50), 1);
    read_words(512);
    EXPECT_EQ(read_port(0x50), 0);
}

TEST_F(Ide, IdentifyBlock) {
    // Identify needs no address registers; it serves the ID file as a single 256-word block.
    write_port(0xF0, 0xEC);
    EXPECT_EQ(read_port(0xF0), 0x58);
    std::vector<uint8_t> id = read_words(256);
    EXPECT_EQ(id, read_file_bytes(dir.file("disk.id")));
    EXPECT_EQ(read_port(0xF0), 0x50);
}

TEST_F(Ide, AfterTheTransferTheDataPortIsIdle) {
    command(1, 1, 0, 0, 0x20);
    read_words(256);
    EXPECT_EQ(read_port(0x10), 0xFF);
    EXPECT_EQ(read_port(0x11), 0xFF);
    // The position counts words and stops at 256, so extra reads neither wrap to the start of the
    // buffer nor run past it.
    EXPECT_EQ(ide.position, 256u);
    write_port(0xF0, 0xEC);
    read_words(256);
    EXPECT_EQ(read_port(0x10), 0xFF);
    EXPECT_EQ(ide.position, 256u);
}

TEST_F(Ide, LastSectorsOfTheImageAreReadable) {
    // LBA 38 + 2 sectors ends exactly at the image's end.
    command(2, 3, 1, 4, 0x20);
    EXPECT_EQ(read_port(0xF0), 0x58);
    EXPECT_EQ(read_words(512), sectors(38, 2));
    EXPECT_EQ(read_port(0xF0), 0x50);
}

TEST_F(Ide, BeyondTheEndGivesZerosAndAnError) {
    read_words(0);
    // Leaves non-zero data in the buffer, so zeros seen later cannot be mere leftovers of an empty
    // one.
    command(1, 1, 0, 0, 0x20);
    read_words(256);  // fills the buffer with sector 0
    command(3, 3, 1, 4, 0x20);  // LBA 38..40: one sector too many
    // The error bit (0x01) is up from the start, although the first two sectors are good. Their
    // data still arrives, and the missing third is delivered as zeros, so the guest can finish its
    // read loop.
    EXPECT_EQ(read_port(0xF0), 0x59);
    std::vector<uint8_t> data = read_words(768);
    std::vector<uint8_t> expected = sectors(38, 2);
    expected.resize(768 * 2, 0);
    EXPECT_EQ(data, expected);
    EXPECT_EQ(read_port(0xF0), 0x51);
    // Sector 0 lies before the disk.
    command(1, 0, 0, 0, 0x20);
    // The address works out as 0 * 4 + 0 - 1 = -1, which must not be used as a file offset.
    EXPECT_EQ(read_port(0xF0), 0x59);
    EXPECT_EQ(read_words(256), std::vector<uint8_t>(512, 0));
}

TEST_F(Ide, CountZeroMeans256Sectors) {
    // 16 * 63 gives 1,008 sectors per cylinder, so all 256 sectors lie in cylinder 0. The transfer
    // runs on by LBA past the 63-sector track end.
    hdd_heads = 16;
    hdd_sectors = 63;
    std::vector<uint8_t> big(300 * 512);
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i / 512);
    // The image is closed before its file is replaced and reopened so that the new size counts.
    close_hdd_image();
    write_file_bytes(dir.file("disk.hdd"), big);
    open_hdd_image();
    command(0, 1, 0, 0, 0x20);
    EXPECT_EQ(read_port(0xF0), 0x58);
    std::vector<uint8_t> data = read_words(256 * 256);
    EXPECT_EQ(data, std::vector<uint8_t>(big.begin(), big.begin() + 256 * 512));
    EXPECT_EQ(read_port(0xF0), 0x50);
    EXPECT_EQ(read_port(0x70), 0);  // 1 + 256 - 1, as a byte
    EXPECT_EQ(read_port(0x10), 0xFF);
}

// A drive probe writes patterns into the cylinder registers; a cylinder
// beyond the image then reads as an error, one inside it as data, however
// high it is.
TEST_F(Ide, AnyCylinderIsTakenAndBeyondTheImageIsAnError) {
    // The two halves are stored independently, low byte at 0x90 and high byte at 0xB0.
    write_port(0x90, 0xAA);
    write_port(0xB0, 0x55);
    EXPECT_EQ(ide.cylinder, 0x55AA);
    // Cylinder 1024 is LBA 1024 * 2 * 4 = 8,192, far past the 40 sectors.
    command(1, 1, 0, 1024, 0x20);
    EXPECT_EQ(read_port(0xF0), 0x59);
    EXPECT_EQ(read_words(256), std::vector<uint8_t>(512, 0));
    EXPECT_EQ(read_port(0xF0), 0x51);

    // One head of one sector per track: cylinder 1,500 is LBA 1,500.
    hdd_heads = 1;
    hdd_sectors = 1;
    std::vector<uint8_t> big(1501 * 512);
    // Only the last sector holds data, so a cylinder number cut to fewer bits would read zeros.
    for (size_t i = 0; i < 512; ++i) big[1500 * 512 + i] = uint8_t(i * 3);
    close_hdd_image();
    write_file_bytes(dir.file("disk.hdd"), big);
    open_hdd_image();
    command(1, 1, 0, 1500, 0x20);
    EXPECT_EQ(read_port(0xF0), 0x58);
    EXPECT_EQ(read_words(256), std::vector<uint8_t>(big.end() - 512, big.end()));
    EXPECT_EQ(read_port(0xF0), 0x50);
}

TEST_F(Ide, OtherCommandsAndWritesChangeNoData) {
    // 0x30 is the ATA write-sectors command. It opens no transfer here, so the data port stays at
    // 0xFF.
    write_port(0xF0, 0x30);
    EXPECT_EQ(read_port(0x10), 0xFF);
    EXPECT_EQ(read_port(0x11), 0xFF);
    write_port(0x10, 0x12);
    write_port(0xD0, 0xF3);
    // Only the low four bits select the head: 0xF3 & 0x0F = 3.
    EXPECT_EQ(ide.head, 3);
}

TEST(IdeHost, RealHddIsRefusedWithTheAlternative) {
    set_up_machine(MODEL_KAY);
    hdd_enabled = 1;
    real_hdd = 1;
    try {
        open_hdd_image();
        FAIL() << "no fatal error";
    } catch (const FatalError& e) {
        // The message has to name both the refused setting and the one to use instead.
        EXPECT_NE(std::string(e.what()).find("REALHDD"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("HDDFILE"), std::string::npos);
    }
    real_hdd = 0;
}

TEST(IdeHost, MissingImageIsFatal) {
    set_up_machine(MODEL_KAY);
    hdd_enabled = 1;
    TempDir dir;
    hdd_file_name = dir.file("none.hdd");
    EXPECT_THROW(open_hdd_image(), FatalError);
}

// ---- Cache ----

TEST(Cache, SizesMirrorTheCachePage) {
    // A cache smaller than 16 KB repeats through the area at address 0, so its size in bytes is
    // the first mirror: 2 KB repeats at 0x0800. A mirror of 0 selects the check for sizes that
    // fill the area.
    const struct {
        uint8_t size;
        uint16_t mirror;  // an address that shows the same byte as 0x0000, or 0
    } cases[] = {{2, 0x0800}, {4, 0x1000}, {8, 0x2000}, {16, 0}, {32, 0}};
    for (const auto& c : cases) {
        set_up_machine(MODEL_PENTAGON);
        cache_enabled = 1;
        cache_size = c.size;
        // The read itself pages the cache in, and 0x007B pages it out; the value returned is
        // irrelevant.
        read_port(0x00FB);
        EXPECT_EQ(cache_paged, 1);
        write_byte(0x0000, 0x5A);
        EXPECT_EQ(memory[36 * PAGE_SIZE], 0x5A) << int(c.size);
        if (c.mirror) {
            EXPECT_EQ(read_byte(c.mirror), 0x5A) << int(c.size);
            // Checks the opposite direction: a write through the mirror shows at the base address.
            write_byte(uint16_t(c.mirror + 1), 0x3C);
            EXPECT_EQ(read_byte(1), 0x3C) << int(c.size);
        } else {
            write_byte(0x3FFF, 0x77);
            EXPECT_EQ(memory[36 * PAGE_SIZE + 0x3FFF], 0x77) << int(c.size);
        }
        read_port(0x007B);
        EXPECT_EQ(cache_paged, 0);
        EXPECT_EQ(read_page_at(0), PAGE_ROM_128);
        // With the cache out, reads come from ROM while writes go to a separate sink page, so the
        // ROM stays unchanged.
        EXPECT_EQ(write_page_at(0), PAGE_ROM_SINK);
    }
}

TEST(Cache, SecondHalfFollows7ffdAndTrdosLeavesItAlone) {
    set_up_machine(MODEL_PENTAGON);
    cache_enabled = 1;
    cache_size = 32;
    // Bit 4 of #7FFD picks the half of a 32 KB cache: page 36 when clear, page 52 (16 pages on)
    // when set. Paging in looks at the current value, and a later port write moves the mapping at
    // once.
    port_7ffd = 0x10;
    read_port(0x00FB);
    EXPECT_EQ(read_page_at(0), 52u);
    write_port(0x7FFD, 0x00);
    EXPECT_EQ(read_page_at(0), 36u);
    EXPECT_EQ(write_page_at(0), 36u);
    read_port(0x007B);
    EXPECT_EQ(read_page_at(0), PAGE_ROM_128);
    // While TR-DOS is active the paging read is ignored, as it is with the cache disabled.
    trdos_active = 1;
    read_port(0x00FB);
    EXPECT_EQ(cache_paged, 0);
    trdos_active = 0;
    cache_enabled = 0;
    read_port(0x00FB);
    EXPECT_EQ(cache_paged, 0);
}

TEST(Cache, SixteenKbCacheKeepsBankZeroOn7ffd) {
    set_up_machine(MODEL_PENTAGON);
    cache_enabled = 1;
    read_port(0x00FB);
    // With a 32 KB cache this write would select page 52.
    write_port(0x7FFD, 0x10);
    EXPECT_EQ(read_page_at(0), 36u);
}

// ---- Turbo ----

TEST(Turbo, PentagonPortSwitch) {
    set_up_machine(MODEL_PENTAGON);
    read_port(0xDFFD);
    EXPECT_EQ(turbo_active, 0);  // TURBO not 0 or 1: no port switch
    turbo_port_switch = 1;
    cpu.tstates = 1000;
    next_line_event = 12646;
    // A speed change scales the elapsed time, the next line event and the frame length together,
    // so the position within the frame is kept: 1,000 of 71,680 becomes 4,000 of 286,720.
    read_port(0xDFFD);
    EXPECT_EQ(cpu.tstates, 4000);
    EXPECT_EQ(next_line_event, 12646u * 4);
    EXPECT_EQ(frame_length, 286720u);
    EXPECT_EQ(turbo_active, 1);
    EXPECT_EQ(keyboard_led_state & 1, 1);
    read_port(0x7FFD);  // x4 -> x2
    EXPECT_EQ(cpu.tstates, 2000);
    EXPECT_EQ(frame_length, 143360u);
    read_port(0x7FFD);  // same factor: nothing moves
    EXPECT_EQ(cpu.tstates, 2000);
    // An odd count shows the rounding: 2001 / 2 is 1000.5, which becomes 1001.
    cpu.tstates = 2001;
    read_port(0x1FFD);
    EXPECT_EQ(cpu.tstates, 1001);  // rounded up
    EXPECT_EQ(next_line_event, 12646u);
    EXPECT_EQ(frame_length, 71680u);
    EXPECT_EQ(turbo_active, 0);
    EXPECT_EQ(keyboard_led_state & 1, 0);
}

TEST(Turbo, ProfiHighResolutionFrameIsTheBase) {
    set_up_machine(MODEL_PROFI);
    turbo_port_switch = 1;
    // Writing 0xDFFD sets the Profi video mode; reading the same port would change the speed
    // instead.
    write_port(0xDFFD, 0x80);
    EXPECT_EQ(frame_length, 64000u);
    read_port(0x7FFD);
    EXPECT_EQ(frame_length, 128000u);
    write_port(0xDFFD, 0x00);
    // Leaving high resolution keeps the x2 factor and swaps the base: 2 * 71,680.
    EXPECT_EQ(frame_length, 143360u);
    read_port(0x1FFD);
    EXPECT_EQ(frame_length, 71680u);
}

TEST(Turbo, ScorpionAlwaysSwitches) {
    set_up_machine(MODEL_SCORPION);
    // turbo_port_switch is not set here; this model changes speed without it.
    cpu.tstates = 500;
    next_line_event = 9310;
    read_port(0x7FFD);
    EXPECT_EQ(turbo_active, 1);
    EXPECT_EQ(cpu.tstates, 1000);
    EXPECT_EQ(next_line_event, 18620u);
    EXPECT_EQ(frame_length, 2u * 69888);
    read_port(0x7FFD);  // already on: the time is not scaled again
    EXPECT_EQ(cpu.tstates, 1000);
    cpu.tstates = 1001;
    read_port(0x1FFD);
    EXPECT_EQ(turbo_active, 0);
    EXPECT_EQ(cpu.tstates, 501);
    EXPECT_EQ(next_line_event, 9310u);
    EXPECT_EQ(frame_length, 69888u);
    // Without perfect_video the base frame is 72,384 T-states, and the next switch scales that.
    perfect_video = 0;
    read_port(0x7FFD);
    EXPECT_EQ(frame_length, 2u * 72384);
}

// ---- Keyboard LEDs ----

struct Leds : ::testing::Test {
    TempDir dir;
    // Builds a private LED tree so the host's own LEDs are not touched. Every level starts at 1,
    // which makes switching off visible, and other::led is a control that must keep its value.
    void SetUp() override {
        set_up_machine(MODEL_PENTAGON);
        keyboard_led_root = dir.path();
        for (const char* name : {"input3::scrolllock", "input3::numlock", "input3::capslock", "other::led"}) {
            std::filesystem::create_directories(dir.file(name));
            write_file_text(dir.file(name) + "/brightness", "1\n");
        }
    }
    // Restoring comes first, while the root still names the temporary tree.
    void TearDown() override {
        restore_keyboard_leds();
        keyboard_led_root = "/sys/class/leds";
        use_keyboard_leds = 0;
    }
    std::string level(const char* name) {
        std::ifstream in(dir.file(name) + "/brightness");
        std::string s;
        std::getline(in, s);
        return s;
    }
};

TEST_F(Leds, TurboLightsScrollLockAndShutdownRestores) {
    set_keyboard_leds(1);
    EXPECT_EQ(level("input3::scrolllock"), "1");  // USELED off: untouched
    use_keyboard_leds = 1;
    turbo_port_switch = 1;
    read_port(0xDFFD);
    EXPECT_EQ(level("input3::scrolllock"), "1");
    EXPECT_EQ(level("input3::numlock"), "0");
    EXPECT_EQ(level("input3::capslock"), "0");
    // 6 sets bits 1 and 2 for num lock and caps lock, and clears bit 0, scroll lock.
    set_keyboard_leds(6);
    EXPECT_EQ(level("input3::scrolllock"), "0");
    EXPECT_EQ(level("input3::numlock"), "1");
    EXPECT_EQ(level("input3::capslock"), "1");
    // All three are switched off first, so the levels read next can only come from the saved ones.
    set_keyboard_leds(0);
    restore_keyboard_leds();
    EXPECT_EQ(level("input3::scrolllock"), "1");
    EXPECT_EQ(level("input3::numlock"), "1");
    EXPECT_EQ(level("other::led"), "1");
}

TEST_F(Leds, NoWritableLedWarnsOnce) {
    keyboard_led_root = dir.file("missing");
    use_keyboard_leds = 1;
    testing::internal::CaptureStderr();
    set_keyboard_leds(1);
    set_keyboard_leds(0);
    std::string err = testing::internal::GetCapturedStderr();
    // Needed beside the next check: with no warning at all, find and rfind would also agree.
    EXPECT_NE(err.find("USELED"), std::string::npos);
    EXPECT_EQ(err.find("USELED"), err.rfind("USELED"));
}

// ---- Serial port ----

// A host UART whose receive register clears data-ready when read.
struct FakeUart : RecordingPorts {
    // Clears bit 0 of the line status after taking the value, so a loop polling data-ready ends
    // after one byte. The receive value itself stays in in_values.
    uint8_t in8(uint16_t p) override {
        uint8_t v = RecordingPorts::in8(p);
        if (p == 0x3F8) in_values[0x3FD] &= 0xFE;
        return v;
    }
};

struct Serial : ::testing::Test {
    FakeUart host;
    void SetUp() override {
        set_up_machine(MODEL_PENTAGON);
        modem_enabled = 1;
        set_host_port_backend(&host);
    }
    // The backend points into this fixture, so it is detached before the fixture dies. The ring is
    // global and is emptied for the next test.
    void TearDown() override {
        set_host_port_backend(nullptr);
        serial_rx_ring = SerialRing{};
    }
    std::vector<RecordingPorts::Access> outs() {
        std::vector<RecordingPorts::Access> o;
        for (auto& a : host.log)
            if (a.kind == 'o') o.push_back(a);
        return o;
    }
};

TEST_F(Serial, PassThroughWithoutBuffer) {
    // Address bits 8 to 10 carry the UART register: 0xF9EF is register 1, host port 0x3F9, and
    // 0xFDEF is register 5, host port 0x3FD.
    write_port(0xF9EF, 0x83);  // register 1
    host.in_values[0x3F8 + 5] = 0x60;
    EXPECT_EQ(read_port(0xFDEF), 0x60);
    ASSERT_EQ(host.log.size(), 2u);
    EXPECT_EQ(host.log[0].port, 0x3F9);
    EXPECT_EQ(host.log[0].value, 0x83);
    write_port(0xF8FF, 0x01);  // A4 = 1: not the serial port
    EXPECT_EQ(host.log.size(), 2u);
}

TEST_F(Serial, BufferedRewritesAndPolledRing) {
    uart_buffered = 1;
    prepare_host_serial_port();
    auto o = outs();
    ASSERT_EQ(o.size(), 3u);
    // Line control comes first because its DLAB bit decides whether 0x3F9 is interrupt enable or
    // the divisor's high byte.
    EXPECT_EQ(o[0].port, 0x3FB);
    EXPECT_EQ(o[1].port, 0x3F9);
    EXPECT_EQ(o[2].port, 0x3FC);
    for (auto& a : host.log) EXPECT_TRUE(a.port >= 0x3F8 && a.port <= 0x3FF) << a.port;
    host.log.clear();
    write_port(0xF9EF, 0x3F);  // interrupt enable: only received data
    write_port(0xFCEF, 0x01);  // modem control keeps OUT2
    write_port(0xFBEF, 0x80);  // DLAB on
    write_port(0xF9EF, 0x3F);  // divisor high byte unchanged
    o = outs();
    ASSERT_EQ(o.size(), 4u);
    // 0x3F loses bits 1 to 3 and keeps bit 0, received data. Modem control gains bit 3, OUT2,
    // which gates the UART's interrupt on a PC: 0x01 becomes 0x09.
    EXPECT_EQ(o[0].value, 0x31);
    EXPECT_EQ(o[1].value, 0x09);
    EXPECT_EQ(uart_dlab, 1);
    // With DLAB on, the same masking would corrupt the baud rate divisor, so the byte passes
    // unchanged.
    EXPECT_EQ(o[3].value, 0x3F);
    write_port(0xFBEF, 0x03);
    EXPECT_EQ(uart_dlab, 0);
    // A byte waiting in the host UART reaches the ring on the next read.
    host.in_values[0x3FD] = 0x61;
    host.in_values[0x3F8] = 0x41;
    EXPECT_EQ(read_port(0xFDEF), 0x61);
    EXPECT_EQ(host.in_values[0x3FD], 0x60);  // taken into the ring
    // A different host value proves that the 0x41 read next comes from the ring.
    host.in_values[0x3F8] = 0x99;
    EXPECT_EQ(read_port(0xF8EF), 0x41);
    EXPECT_EQ(read_port(0xFDEF) & 1, 0);
}

TEST_F(Serial, RefusedAccessIsFatal) {
    // The backend refuses port access, and the error must name the setting that asked for it.
    host.grant = false;
    try {
        prepare_host_serial_port();
        FAIL() << "no fatal error";
    } catch (const FatalError& e) {
        EXPECT_NE(std::string(e.what()).find("MODEM"), std::string::npos);
    }
}

}  // namespace
