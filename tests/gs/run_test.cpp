// The card's output: the mix at each period boundary, the ring and its
// resampling, the frame-end copy.
#include <array>

#include "gs_fixture.h"
#include "support/test_support.h"
#include "machine/devices.h"
#include "machine/machine_state.h"

namespace {

class Run : public GsTest {
protected:
    void TearDown() override {
        frame_length = 71680;
        turbo_active = 0;
        turbo_factor = 2;
        update_gs_ring_threshold();
        GsTest::TearDown();
    }
    // Boundaries with interrupts off, as the catch-up or the interleave
    // meets them.
    void interrupts(uint32_t n) {
        gs_cpu.iff1 = 0;
        for (uint32_t k = 0; k < n; ++k) {
            gs_cpu.tstates = int32_t(gs_int_period);
            gs_take_interrupt();
        }
    }
};

TEST_F(Run, MixOfTheFourChannels) {
    const struct {
        uint8_t dac[4], volume[4];
        uint16_t left, right;
    } cases[] = {
        {{0xFF, 0xFF, 0xFF, 0xFF}, {63, 63, 63, 63}, 32130, 32130},
        {{0x00, 0xFF, 0x12, 0x80}, {0, 0, 0, 0}, 15872, 15872},
        {{0x80, 0x00, 0x00, 0x00}, {63, 0, 0, 0}, 8064 + 7936, 15872},
        {{0x80, 0x80, 0x80, 0x80}, {62, 1, 2, 3}, 7936 + 8064, 7936 + 8064},
        {{0x00, 0x00, 0xFF, 0x00}, {63, 63, 32, 0}, 0, 0xFF * 32 + 15 * 256 + 7936},
    };
    for (const auto& c : cases) {
        std::memcpy(gs_dac, c.dac, 4);
        std::memcpy(gs_ports.gs_volumes, c.volume, 4);
        uint16_t left, right;
        gs_mix_sample(left, right);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
    }
}

TEST_F(Run, RingPreparationForBothRates) {
    for (uint16_t n : {uint16_t(882), uint16_t(1764)}) {
        std::memset(gs_ring, 0xAB, sizeof gs_ring);
        init_gs_sound_ring(n);
        EXPECT_EQ(gs_ring_step, 280u * n);
        EXPECT_EQ(gs_ring_end, 2u * n);
        EXPECT_EQ(gs_ring_half, 1);
        EXPECT_EQ(gs_ring_write, 0u);
        EXPECT_EQ(gs_ring_acc, 0u);
        for (uint32_t k = 0; k < 4u * n; ++k) ASSERT_EQ(gs_ring[k], 0) << "volumes 0: a silent start";
        EXPECT_EQ(gs_ring[4 * n], 0xABAB) << "no more than 2N";
    }
    // Volumes a snapshot has set: the products without the level term.
    gs_dac[0] = 0x80, gs_dac[1] = 0x10, gs_dac[2] = 0xFF, gs_dac[3] = 0x01;
    uint8_t volumes[4] = {10, 20, 30, 40};
    std::memcpy(gs_ports.gs_volumes, volumes, 4);
    init_gs_sound_ring(882);
    EXPECT_EQ(gs_ring[0], 0x80 * 10 + 0x10 * 20);
    EXPECT_EQ(gs_ring[1], 0xFF * 30 + 0x01 * 40);
    EXPECT_EQ(gs_ring[2 * 1763 + 1], 0xFF * 30 + 0x01 * 40);
}

// Frame k sets its own levels, runs a frame's boundaries and copies: the
// first copy is the prefilled half, each later one the frame just mixed.
TEST_F(Run, EachFrameEndCopiesTheHalfJustFinished) {
    std::memset(gs_ports.gs_volumes, 63, 4);
    init_gs_sound_ring(882);
    for (uint32_t frame = 1; frame <= 6; ++frame) {
        SCOPED_TRACE(frame);
        std::memset(gs_dac, int(frame * 10), 4);
        uint16_t left, right;
        gs_mix_sample(left, right);
        interrupts(768);
        copy_gs_sound_stereo16();
        uint16_t want = frame == 1 ? uint16_t(2 * 0x80 * 63) : left;
        (void)right;
        for (uint32_t k = 0; k < 2 * 882; ++k) ASSERT_EQ(gs_sound_buffer16[k], want) << k;
    }
}

TEST_F(Run, AFrameOfInterleaveMakesExactlyNSamples) {
    for (uint16_t n : {uint16_t(882), uint16_t(1764)}) {
        frame_length = 71680;
        update_gs_ring_threshold();
        EXPECT_EQ(gs_ring_threshold, 3u * 71680);
        init_gs_sound_ring(n);
        interrupts(768);
        EXPECT_EQ(gs_ring_write, uint32_t(n)) << "768 boundaries, one frame's samples";
        EXPECT_EQ(gs_ring_acc, 0u);
        interrupts(768);
        EXPECT_EQ(gs_ring_write, 0u);
        EXPECT_EQ(gs_ring_half, 1);
    }
}

// Frames shorter than 70,000 T-states get their 750 boundaries from the
// catch-up; one sample per 280 x 750 of step keeps the ring from drifting.
TEST_F(Run, ThresholdFollowsTheFrameLengthAtNormalSpeed) {
    const struct {
        uint32_t frame_length;
        uint8_t turbo, factor;
        uint32_t threshold;
        uint32_t per_frame;  // boundaries one frame brings
    } cases[] = {
        {71680, 0, 2, 215040, 768},      // Pentagon
        {70908, 0, 2, 212724, 0},        // 128K: the catch-up (Sinclair) gives 750
        {69888, 0, 2, 210000, 750},      // 48K, Scorpion with exact timing
        {64000, 0, 2, 210000, 750},      // Profi high-resolution frames
        {72384, 0, 2, 217152, 0},        // Scorpion without exact timing
        {143360, 1, 2, 215040, 768},     // Pentagon in turbo x2
        {286720, 1, 4, 215040, 768},     // and x4
        {128000, 1, 2, 210000, 750},     // Profi high-resolution frames in turbo
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame_length);
        frame_length = c.frame_length;
        turbo_active = c.turbo;
        turbo_factor = c.factor;
        update_gs_ring_threshold();
        EXPECT_EQ(gs_ring_threshold, c.threshold);
        if (!c.per_frame) continue;
        init_gs_sound_ring(882);
        uint64_t samples = 0;
        for (int frame = 0; frame < 100; ++frame) {
            uint32_t before = gs_ring_write;
            interrupts(c.per_frame);
            samples += (gs_ring_write + gs_ring_end - before) % gs_ring_end;
        }
        EXPECT_EQ(samples, 100u * 882) << "no sample gained or lost";
    }
}

// The catch-up runs its instructions in one-compare runs; it must stop at
// exactly the instruction a gs_step loop on the budget stops at, with the
// same interrupts, on ROMs that halt, take interrupts in IM 1 and IM 2 and
// repeat block instructions, for charges of every size.
TEST_F(Run, CatchUpStopsWhereTheStepLoopStops) {
    struct Card {
        Z80Registers cpu;
        int32_t budget;
        uint32_t m1, interrupts;
        std::array<uint8_t, 4> dac;
        uint64_t ram;  // a hash of the RAM the ROMs use: pages 3, 4 and 5
    };
    auto snapshot = [] {
        uint64_t hash = 14695981039346656037ull;
        for (uint32_t a = 3 * GS_PAGE_BYTES; a < 6 * GS_PAGE_BYTES; a += 8) {
            uint64_t word;
            std::memcpy(&word, gs_memory + a, 8);
            hash = (hash ^ word) * 1099511628211ull;
        }
        return Card{gs_cpu, gs_budget, gs_m1_count, gs_int_count, {gs_dac[0], gs_dac[1], gs_dac[2], gs_dac[3]}, hash};
    };
    for (const char* rom : {"busy", "blocks", "square"}) {
        SCOPED_TRACE(rom);
        std::vector<uint8_t> image = read_file_bytes(fixture_file(std::string("gs/") + rom + ".bin"));
        ASSERT_EQ(image.size(), 0x8000u);
        std::vector<Card> stepped, caught_up;
        for (bool fast : {false, true}) {
            std::memset(gs_memory, 0, sizeof gs_memory);
            std::memcpy(gs_memory, image.data(), image.size());
            init_gs_board();
            gs_budget = 0;
            std::vector<Card>& states = fast ? caught_up : stepped;
            uint32_t seed = 7;
            for (int k = 0; k < 3000; ++k) {
                seed = seed * 1103515245 + 12345;
                // From a part of one instruction to several interrupt periods.
                uint32_t charge = (seed >> 8) % (k % 3 == 0 ? 400000 : 20000);
                charge_gs_budget(int32_t(charge));
                if (fast) gs_catch_up();
                else
                    while (gs_budget <= 0) gs_step();
                states.push_back(snapshot());
            }
        }
        ASSERT_EQ(stepped.size(), caught_up.size());
        for (size_t k = 0; k < stepped.size(); ++k) {
            const Card &a = stepped[k], &b = caught_up[k];
            ASSERT_EQ(std::memcmp(&a.cpu, &b.cpu, sizeof a.cpu), 0) << "registers after catch-up " << k;
            ASSERT_EQ(a.budget, b.budget) << k;
            ASSERT_EQ(a.m1, b.m1) << k;
            ASSERT_EQ(a.interrupts, b.interrupts) << k;
            ASSERT_EQ(a.dac, b.dac) << k;
            ASSERT_EQ(a.ram, b.ram) << "memory after catch-up " << k;
        }
        EXPECT_GT(stepped.back().interrupts, 1000u) << "the ROM ran through many periods";
    }
}

}  // namespace
