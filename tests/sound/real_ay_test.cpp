// The real-chip driver: its bus cycles, maps, queue, mute and restore, read
// back and bus wait, seen as port traffic and as what the chip receives.
#include <algorithm>
#include <string>

#include "cpu/registers.h"
#include "machine/devices.h"
#include "machine/machine_state.h"
#include "real_ay_fixture.h"
#include "sound/psg.h"
#include "sound/psg_log.h"

namespace {

constexpr int RESTORE_ORDER[16] = {1, 8, 0, 3, 9, 2, 5, 10, 4, 7, 12, 6, 11, 14, 15, 13};

TEST_F(RealAyTest, LineBytesKeepTheOtherLinesOnAPort) {
    struct Case {
        const char* name;
        void (*wire)();
        void (*drive)();
        PortTraffic expected;
    } cases[] = {
        {"three lines on 37A (the defaults)", [] {},
         [] {
             select_real_ay_register(5);
             write_real_ay_value(0x3C);
         },
         // BC1 (bit 3) and BDIR (bit 0) move; RESET's bit 2 stays released.
         {{0x37A, 0x05}, {0x378, 0x05}, {0x37A, 0x04}, {0x37A, 0x05},
          {0x37A, 0x0D}, {0x378, 0x3C}, {0x37A, 0x0C}, {0x37A, 0x0D}}},
        {"BC1 alone on 278, RESET and BDIR active high and low on 37A",
         [] {
             real_ay_bc1_line = {0x278, 8, 8};
             real_ay_reset_line = {0x37A, 4, 4};  // active high: the shadows start at 0
         },
         [] {
             select_real_ay_register(5);
             write_real_ay_value(0x3C);
         },
         {{0x278, 0x08}, {0x378, 0x05}, {0x37A, 0x00}, {0x37A, 0x01},
          {0x278, 0x00}, {0x378, 0x3C}, {0x37A, 0x00}, {0x37A, 0x01}}},
        {"RESET held by a mute is let go before the next select",
         [] { real_ay_soft_reset = 0; },
         [] {
             mute_real_ay();
             select_real_ay_register(5);
         },
         {{0x37A, 0x09}, {0x37A, 0x0D}, {0x37A, 0x05}, {0x378, 0x05}, {0x37A, 0x04}, {0x37A, 0x05}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_default_settings();
        real_ay_enabled = 1;
        c.wire();
        rewire();
        c.drive();
        EXPECT_EQ(chip.traffic, c.expected);
    }
}

TEST_F(RealAyTest, EveryBusCycleIsRepeatedAaaTimes) {
    for (uint8_t repeat : {1, 3, 99}) {
        SCOPED_TRACE(int(repeat));
        real_ay_repeat = repeat;
        chip.forget();
        write_real_ay_register(8, 15);
        EXPECT_EQ(chip.addresses(), std::vector<int>(repeat, 8));
        EXPECT_EQ(chip.writes(), RegWrites(repeat, {8, 15}));
    }
}

// Wherever an emulated channel sounds in the emulated picture, the real
// channel at that place of the real chip's wiring carries it.
TEST_F(RealAyTest, MapsPutEachChannelAtItsStereoPlace) {
    const char* emulated[] = {"ABC", "ACB", "BAC"};
    const char* real[] = {"ABC", "ACB", "BAC", "BCA", "CAB", "CBA"};
    for (const char* e : emulated)
        for (const char* r : real) {
            SCOPED_TRACE(std::string(e) + " on " + r);
            real_ay_layout = r;
            set_ay_layouts(e);
            EXPECT_EQ(stereo_layout_text, e);
            for (int place = 0; place < 3; ++place) {
                int from = e[place] - 'A', to = r[place] - 'A';
                for (int bank : {0x00, 0x10, 0xF0}) {
                    EXPECT_EQ(real_ay_register_map[bank + 2 * from], bank + 2 * to);
                    EXPECT_EQ(real_ay_register_map[bank + 2 * from + 1], bank + 2 * to + 1);
                    EXPECT_EQ(real_ay_register_map[bank + 8 + from], bank + 8 + to);
                }
                EXPECT_EQ(real_ay_mixer_map[1 << from], 1 << to);  // tone off
                EXPECT_EQ(real_ay_mixer_map[8 << from], 8 << to);  // noise off
            }
            for (int reg : {6, 7, 11, 12, 13, 14, 15, 0x17, 0xFD}) EXPECT_EQ(real_ay_register_map[reg], reg);
            EXPECT_EQ(real_ay_mixer_map[0xC0], 0xC0);  // the port directions stay
            for (int v = 0; v < 256; ++v) ASSERT_EQ(real_ay_mixer_unmap[real_ay_mixer_map[v]], v) << v;
        }
}

TEST_F(RealAyTest, AcbOnAnAbcChipSwapsBAndCOnTheBus) {
    real_ay_read_back = 1;
    stereo_layout_text = "ACB";
    rewire();
    write_real_ay_register(2, 0x11);     // tone B fine
    write_real_ay_register(3, 0x02);     // tone B coarse
    write_real_ay_register(9, 0x0F);     // volume B
    write_real_ay_register(0x12, 0x33);  // an upper bank's tone B fine
    write_real_ay_register(7, 0x3C);     // tones A and B on, tone C and the noises off
    EXPECT_EQ(chip.writes(), (RegWrites{{4, 0x11}, {5, 0x02}, {10, 0x0F}, {0x14, 0x33}, {7, 0x3A}}));
    EXPECT_EQ(read_real_ay_register(), 0x3C);
    select_real_ay_register(4);
    chip.regs[2] = 0x5A;
    EXPECT_EQ(read_real_ay_register(), 0x5A);  // chip register 2: tone C fine, emulated 4
    EXPECT_EQ(real_ay_shadow[7], 0x3C);
    EXPECT_EQ(real_ay_shadow[2], 0x11);
}

// The sound-chip ports with DIGITAL_SOUND_BUFFER: nothing until the frame end.
TEST_F(RealAyTest, QueuedWritesReachTheChipAtTheFlushInTheirOrder) {
    real_ay_buffered = 1;
    cpu.tstates = 1000;
    turbo_active = 0;
    psg_log_active = 0;
    auto out = [](int reg, int value) {
        select_psg_register(uint8_t(reg));
        write_psg_data(uint8_t(value));
    };
    select_psg_register(1);  // a select alone
    out(0, 0x12);
    out(8, 0x0F);
    out(20, 0x01);  // no such register
    out(0, 0x13);
    out(13, 0x0E);
    select_psg_register(3);
    EXPECT_TRUE(chip.traffic.empty());
    flush_real_ay_queue();
    EXPECT_EQ(chip.writes(), (RegWrites{{0, 0x12}, {8, 0x0F}, {0, 0x13}, {13, 0x0E}}));
    EXPECT_EQ(chip.addresses(), (std::vector<int>{0, 8, 0, 13}));
    chip.forget();
    flush_real_ay_queue();
    EXPECT_TRUE(chip.traffic.empty());
    EXPECT_EQ(real_ay_queued[0], 0x13);
}

// More writes in a frame than the queue holds: the full queue goes out at
// once and the frame end sends the rest; none is lost or reordered.
TEST_F(RealAyTest, FullQueueGoesOutEarlyAndLosesNothing) {
    real_ay_buffered = 1;
    const uint32_t total = 2 * REAL_AY_QUEUE_ENTRIES + 100;
    RegWrites expected;
    for (uint32_t i = 0; i < total; ++i) {
        if (i == REAL_AY_QUEUE_ENTRIES - 1) {
            EXPECT_TRUE(chip.events.empty());
        }
        queue_real_ay_write(uint8_t(i % 14), uint8_t(i), 0);
        expected.push_back({int(i % 14), int(i & 0xFF)});
        ASSERT_LT(real_ay_queue_count, REAL_AY_QUEUE_ENTRIES);
        ASSERT_EQ(real_ay_queue[real_ay_queue_count].reg, 0xFF);
    }
    EXPECT_EQ(chip.writes().size(), 2 * (REAL_AY_QUEUE_ENTRIES - 1));
    flush_real_ay_queue();
    EXPECT_EQ(chip.writes(), expected);

    // Menus opened again and again within one frame.
    for (uint32_t i = 0; i < REAL_AY_QUEUE_ENTRIES / 16 + 100; ++i) {
        restore_real_ay();
        ASSERT_LT(real_ay_queue_count, REAL_AY_QUEUE_ENTRIES);
    }
}

TEST_F(RealAyTest, RestoreSendsEachRegisterOnceEnvelopeShapeLast) {
    for (uint8_t buffered : {0, 1}) {
        SCOPED_TRACE(int(buffered));
        real_ay_buffered = 0;
        for (int r = 0; r < 16; ++r) write_real_ay_register(uint8_t(r), uint8_t(0x40 + r));
        real_ay_buffered = buffered;
        for (int r = 0; r < 16; ++r) real_ay_queued[r] = uint8_t(0x80 + r);
        mute_real_ay();
        chip.forget();
        restore_real_ay();
        RegWrites expected;
        for (int r : RESTORE_ORDER) expected.push_back({r, 0x40 + r});
        EXPECT_EQ(chip.writes(), expected);
        for (int r = 0; r < 16; ++r) EXPECT_EQ(chip.regs[r], 0x40 + r);
        if (!buffered) continue;
        // The queued values follow at the frame end.
        chip.forget();
        flush_real_ay_queue();
        expected.clear();
        for (int r = 0; r < 16; ++r) expected.push_back({r, 0x80 + r});
        EXPECT_EQ(chip.writes(), expected);
    }
}

// A program that selects a register once and then writes it many times
// (sampled drums on a volume) goes on writing that register after a menu.
TEST_F(RealAyTest, RestoreLatchesTheProgramsRegisterAgain) {
    for (uint8_t soft : {1, 0}) {
        SCOPED_TRACE(int(soft));
        real_ay_soft_reset = soft;
        std::memset(chip.regs, 0, sizeof chip.regs);
        write_real_ay_register(13, 0x0A);
        write_real_ay_register(8, 0x05);
        mute_real_ay();
        restore_real_ay();
        chip.forget();
        write_real_ay_value(0x09);
        write_real_ay_value(0x0C);
        EXPECT_EQ(chip.writes(), (RegWrites{{8, 0x09}, {8, 0x0C}}));
        EXPECT_EQ(chip.regs[13], 0x0A);
    }
}

TEST_F(RealAyTest, ReadBackAndItsFallback) {
    struct Case {
        uint8_t read_back, real_type, emulated_type, reg;
        int expected;
    } cases[] = {
        {0, 1, 1, 5, 0x55},    // the shadow
        {1, 1, 1, 5, 0x66},    // the chip
        {0, 1, 1, 20, 0xFF},   // no register 20 on an emulated YM
        {0, 1, 0, 20, 0x00},   // nor on an emulated AY
        {1, 1, 0, 20, 0x00},   // the chip is not the emulated kind
        {1, 0, 1, 20, 0xFF},
        {1, 0, 0, 20, 0x77},   // the same kind answers for itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.read_back) << int(c.real_type) << int(c.emulated_type)
                                        << " reg " << int(c.reg));
        real_ay_read_back = c.read_back;
        real_chip_type = c.real_type;
        set_emulated_chip_type(c.emulated_type);
        write_real_ay_register(5, 0x55);
        chip.regs[5] = 0x66;
        chip.regs[20] = 0x77;
        select_real_ay_register(c.reg);
        EXPECT_EQ(read_real_ay_register(), c.expected);
    }
}

TEST_F(RealAyTest, SoftwareMuteWritesZerosOnceWithoutRemapping) {
    real_ay_repeat = 3;
    stereo_layout_text = "ACB";
    rewire();
    for (int r = 0; r < 16; ++r) write_real_ay_register(uint8_t(r), uint8_t(0x20 + r));
    chip.forget();
    mute_real_ay();
    RegWrites zeros;
    for (int r = 0; r < 16; ++r) zeros.push_back({r, 0});
    EXPECT_EQ(chip.writes(), zeros);
    std::vector<int> registers(16);
    for (int r = 0; r < 16; ++r) registers[r] = r;
    EXPECT_EQ(chip.addresses(), registers);
    for (int r = 0; r < 16; ++r) EXPECT_EQ(real_ay_shadow[r], 0x20 + r) << r;
}

// AY_RESET_SIGNAL=1 with the mask 100 asserts by a 0 in bit 2, as 0 does.
TEST_F(RealAyTest, ResetLineMuteHoldsTheChipInReset) {
    for (uint8_t level : {0, 1}) {
        SCOPED_TRACE(int(level));
        real_ay_soft_reset = 0;
        real_ay_reset_line.level = level;
        rewire();
        write_real_ay_register(7, 0x38);
        EXPECT_EQ(chip.events, (std::vector<ChipOnParallelPort::Event>{{'A', 7, 0}, {'W', 7, 0x38}}));
        chip.forget();
        mute_real_ay();
        EXPECT_EQ(chip.traffic, (PortTraffic{{0x37A, 0x09}}));
        EXPECT_TRUE(chip.reset);
        EXPECT_EQ(real_ay_mixer_latched, 0);
        restore_real_ay();
        EXPECT_FALSE(chip.reset);
        EXPECT_EQ(chip.regs[7], 0x38);
        // And after a reset that no restore follows, the next select lets go.
        reset_real_ay();
        write_real_ay_register(8, 15);
        EXPECT_FALSE(chip.reset);
        EXPECT_EQ(chip.regs[8], 15);
    }
}

// With DIGITAL_SOUND_BUFFER the zeros go out at once, after what the frame
// has queued so far; the shadow keeps the music for restore_real_ay.
TEST_F(RealAyTest, BufferedMuteSendsAtOnce) {
    real_ay_buffered = 1;
    queue_real_ay_write(8, 15, 0);
    queue_real_ay_write(0, 0x21, 0);
    mute_real_ay();
    RegWrites expected = {{8, 15}, {0, 0x21}};
    for (int r = 0; r < 15; ++r) expected.push_back({r, 0});
    EXPECT_EQ(chip.writes(), expected);
    EXPECT_TRUE(chip.silent());
    EXPECT_EQ(real_ay_queue_count, 0u);
    EXPECT_EQ(real_ay_shadow[8], 15);
    EXPECT_EQ(real_ay_queued[0], 0x21);
    chip.forget();
    restore_real_ay();
    EXPECT_EQ(chip.regs[8], 15);
    EXPECT_EQ(chip.regs[0], 0x21);
}

TEST_F(RealAyTest, ResetForgetsTheShadows) {
    write_real_ay_register(8, 15);
    reset_real_ay();
    EXPECT_TRUE(chip.silent());
    restore_real_ay();
    EXPECT_EQ(chip.regs[8], 0);
}

TEST_F(RealAyTest, NothingReachesTheHostWithRealAyOff) {
    for (uint8_t buffered : {0, 1})
        for (uint8_t soft : {0, 1}) {
            real_ay_buffered = buffered;
            real_ay_soft_reset = soft;
            real_ay_enabled = 0;
            mute_real_ay();
            restore_real_ay();
            reset_real_ay();
            // Nor with it on before start-up was granted the ports.
            prepare_real_ay_ports();
            real_ay_enabled = 1;
            write_real_ay_register(8, 15);
            mute_real_ay();
            restore_real_ay();
            real_ay_read_back = 1;
            EXPECT_EQ(read_real_ay_register(), 0xFF);
        }
    EXPECT_TRUE(chip.traffic.empty());
    EXPECT_TRUE(chip.acquired.empty());
}

// One count of CPUSPEED is REAL_AY_NANOS_PER_COUNT of BDIR pulse; the wait
// stays within the key's range, and ends even on a clock that stands still.
TEST_F(RealAyTest, BusWaitFollowsCpuspeedAndIsBounded) {
    struct Case {
        uint32_t count;
        uint64_t nanos;
    } cases[] = {{1, 2}, {500, 1000}, {5000, 10000}, {32767, 65534}, {1000000000, 65534}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        set_real_ay_delay(c.count);
        chip.forget();
        write_real_ay_register(8, 15);
        EXPECT_GE(chip.shortest_pulse, c.nanos);
        EXPECT_LE(chip.longest_pulse, c.nanos + 2 * fake_clock_step);
    }
    fake_clock_step = 0;
    set_real_ay_delay(700);
    fake_clock_reads = 0;
    wait_real_ay();
    EXPECT_LE(fake_clock_reads, 701u);
}

}  // namespace
