#include "frontend/audio_ring.h"
#include "frontend/sdl_glue.h"
#include "sdl_test_helpers.h"
#include "sound/sound_output.h"

#include "support/test_support.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Ring, counters and callback mode back to a known start for each test.
struct AudioRingTest : ::testing::Test {
    void SetUp() override { reset_ring(); }
    void TearDown() override { reset_ring(); }
    static void reset_ring() {
        audio_write_slot.store(0);
        audio_ticks.store(0);
        audio_ticks_seen = 0;
        block_length.store(0);
        audio_byte_stream.store(false);
        reset_audio_stream();
        std::memset(&audio_ring, 0, sizeof audio_ring);
    }
    // A block whose every 16-bit word is its number: a torn block shows.
    static std::vector<uint8_t> numbered_block(uint16_t n, uint32_t length) {
        std::vector<uint8_t> b(length);
        for (uint32_t i = 0; i + 1 < length; i += 2) {
            b[i] = uint8_t(n);
            b[i + 1] = uint8_t(n >> 8);
        }
        return b;
    }
    // The block number of a whole block, or -1 when it is torn.
    static int block_number(const uint8_t* p, uint32_t length) {
        int n = p[0] | p[1] << 8;
        for (uint32_t i = 0; i + 1 < length; i += 2)
            if ((p[i] | p[i + 1] << 8) != n) return -1;
        return n;
    }
};

TEST_F(AudioRingTest, CallbackPlaysTheSlotTwoBehindTheWriter) {
    block_length.store(3528);
    for (int s = 0; s < AUDIO_RING_SLOTS; ++s) std::memset(audio_ring.slot[s], 0x10 + s, AUDIO_SLOT_BYTES);
    audio_write_slot.store(1);  // as start-up leaves it
    // write slot -> slot played: 1 -> 3, 2 -> 0, 3 -> 1, 0 -> 2.
    const uint32_t played[] = {3, 0, 1, 2, 3};
    std::vector<uint8_t> stream(4000);
    for (uint32_t i = 0; i < 5; ++i) {
        std::fill(stream.begin(), stream.end(), 0xEE);
        audio_callback(nullptr, stream.data(), int(stream.size()));
        EXPECT_EQ(audio_ticks.load(), i + 1);
        EXPECT_EQ(stream[0], 0x10 + played[i]) << "write slot " << audio_write_slot.load();
        EXPECT_EQ(stream[3527], 0x10 + played[i]);
        EXPECT_EQ(stream[3528], 0xEE) << "bytes past block_length are not written";
        ASSERT_TRUE(audio_block_taken());
        std::vector<uint8_t> block(3528, uint8_t(0x10 + audio_write_slot.load()));
        hand_over_audio_block(block.data(), 3528);
        EXPECT_EQ(audio_ticks_seen, i + 1);
        EXPECT_FALSE(audio_block_taken());
    }
    // A short stream takes only what fits.
    std::vector<uint8_t> small(100, 0xEE);
    audio_callback(nullptr, small.data(), int(small.size()));
    EXPECT_EQ(small[99], 0x10 + audio_play_slot());
}

TEST_F(AudioRingTest, HandOverFillsTheWriteSlotAndMovesOn) {
    audio_write_slot.store(3);
    audio_ticks.store(41);
    auto block = numbered_block(7, 7056);
    hand_over_audio_block(block.data(), 7056);
    EXPECT_EQ(audio_write_slot.load(), 0u);
    EXPECT_EQ(audio_ticks_seen, 41u);
    EXPECT_EQ(block_number(audio_ring.slot[3], 7056), 7);
    EXPECT_EQ(audio_play_slot(), 2u);
}

// How many hand-overs answer a jump of the tick count: in block mode one
// (a late frame is not made up); in the byte-stream mode two blocks started
// by one callback get two, a longer backlog is dropped.
TEST_F(AudioRingTest, HandOversPerTickJump) {
    struct Case {
        bool stream;
        uint32_t jump;
        int hand_overs;
    } cases[] = {{false, 1, 1}, {false, 2, 1}, {false, 3, 1}, {true, 1, 1}, {true, 2, 2}, {true, 3, 1}};
    auto block = numbered_block(1, 3528);
    for (Case c : cases) {
        audio_byte_stream.store(c.stream);
        audio_ticks.store(audio_ticks_seen + c.jump);
        int n = 0;
        while (audio_block_taken()) {
            hand_over_audio_block(block.data(), 3528);
            ++n;
        }
        EXPECT_EQ(n, c.hand_overs) << (c.stream ? "stream" : "blocks") << ", jump " << c.jump;
    }
}

TEST(AudioSpecCheck, OnlyTheSpecAskedForGivesFrames) {
    auto spec = [](int freq, Uint16 format, int channels, int samples) {
        SDL_AudioSpec s{};
        s.freq = freq;
        s.format = format;
        s.channels = Uint8(channels);
        s.samples = Uint16(samples);
        return s;
    };
    EXPECT_TRUE(audio_spec_gives_frames(spec(44100, AUDIO_S16LSB, 2, 882), 44100));
    EXPECT_TRUE(audio_spec_gives_frames(spec(88200, AUDIO_S16LSB, 2, 1764), 88200));
    EXPECT_FALSE(audio_spec_gives_frames(spec(44100, AUDIO_S16LSB, 2, 1024), 44100));
    EXPECT_FALSE(audio_spec_gives_frames(spec(44100, AUDIO_S16LSB, 2, 1764), 44100));
    EXPECT_FALSE(audio_spec_gives_frames(spec(48000, AUDIO_S16LSB, 2, 960), 44100));
    EXPECT_FALSE(audio_spec_gives_frames(spec(44100, AUDIO_U16LSB, 2, 882), 44100));
    EXPECT_FALSE(audio_spec_gives_frames(spec(44100, AUDIO_S16MSB, 2, 882), 44100));
    EXPECT_FALSE(audio_spec_gives_frames(spec(44100, AUDIO_S16LSB, 1, 882), 44100));
}

// A device with its own callback size: the ring is read as a stream of
// blocks and each block_length bytes count as one tick.
TEST_F(AudioRingTest, ByteStreamFallbackTicksOncePerBlock) {
    const uint32_t bl = 3528;
    block_length.store(uint16_t(bl));
    audio_byte_stream.store(true);
    audio_write_slot.store(1);
    uint16_t next = 1;
    // The writer side as the frame loop runs it: one hand-over per tick.
    auto writer_catch_up = [&] {
        while (audio_block_taken()) {
            auto b = numbered_block(next++, bl);
            hand_over_audio_block(b.data(), bl);
        }
    };
    std::vector<uint8_t> played;
    uint64_t consumed = 0;
    // Device sizes up to two blocks play seamlessly.
    for (uint32_t chunk : {1000u, 4096u, 1u, 3527u, 3529u, 7056u, 2048u, 3528u, 5000u, 777u}) {
        for (int round = 0; round < 6; ++round) {
            std::vector<uint8_t> stream(chunk, 0xEE);
            audio_callback(nullptr, stream.data(), int(chunk));
            consumed += chunk;
            EXPECT_EQ(audio_ticks.load(), (consumed + bl - 1) / bl) << "after " << consumed << " bytes";
            played.insert(played.end(), stream.begin(), stream.end());
            writer_catch_up();
            EXPECT_EQ(audio_ticks_seen, audio_ticks.load()) << "the frames keep pace with the bytes";
        }
    }
    // Every block played whole, each once, in order, two hand-overs behind.
    size_t blocks = played.size() / bl;
    ASSERT_GT(blocks, 20u);
    int previous = -1;
    for (size_t i = 0; i < blocks; ++i) {
        int n = block_number(&played[i * bl], bl);
        ASSERT_NE(n, -1) << "block " << i << " is torn";
        if (i >= 3) {
            EXPECT_EQ(n, previous + 1) << "block " << i;
        }
        previous = n;
    }
}

TEST_F(AudioRingTest, ByteStreamIsSilentBeforeTheBlockSizeIsKnown) {
    audio_byte_stream.store(true);
    std::vector<uint8_t> stream(5000, 0xEE);
    audio_callback(nullptr, stream.data(), int(stream.size()));
    EXPECT_EQ(audio_ticks.load(), 0u);
    for (uint8_t b : stream) ASSERT_EQ(b, 0);
}

struct AudioDevice : AudioRingTest {
    void TearDown() override {
        close_audio();
        AudioRingTest::TearDown();
    }
    // Callbacks per second over about `seconds`.
    static double measure_rate(double seconds) {
        uint32_t t0 = audio_ticks.load();
        auto c0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        uint32_t t1 = audio_ticks.load();
        double elapsed = std::chrono::duration<double>(Clock::now() - c0).count();
        return (t1 - t0) / elapsed;
    }
};

TEST_F(AudioDevice, DummyDeviceCallsBackFiftyTimesASecond) {
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    for (int rate : {44100, 88200}) {
        block_length.store(uint16_t(rate / 50 * 4));
        open_audio(rate);
        EXPECT_EQ(audio_spec.freq, rate);
        EXPECT_EQ(audio_spec.format, AUDIO_S16LSB);
        EXPECT_EQ(audio_spec.channels, 2);
        EXPECT_EQ(audio_spec.samples, rate / 50);
        EXPECT_EQ(audio_spec.silence, 0);
        EXPECT_EQ(audio_spec.callback, &audio_callback);
        EXPECT_TRUE(audio_spec_gives_frames(audio_obtained, rate));
        EXPECT_FALSE(audio_byte_stream.load());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the device settles
        double per_second = measure_rate(1.0);
        EXPECT_GT(per_second, 38.0) << rate;
        EXPECT_LT(per_second, 60.0) << rate;
        close_audio();
    }
}

TEST_F(AudioDevice, OpenFailureIsFatal) {
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    try {
        open_audio(44100);
        FAIL() << "open_audio returned";
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "SDL: Couldnt Open Audio");
    }
}

// SDL's disk driver writes what the callback gives into a file, one
// callback per SDL_DISKAUDIODELAY ms: the recording shows the rate, the
// block size and whole blocks in order.
TEST_F(AudioDevice, DiskDriverRecordsFiftyBlocksPerSecond) {
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv delay("SDL_DISKAUDIODELAY", "20");
    for (int rate : {44100, 88200}) {
        SCOPED_TRACE(rate);
        reset_ring();
        TempDir dir;
        std::string file = dir.file("stream.raw");
        ScopedEnv out("SDL_DISKAUDIOFILE", file.c_str());
        const uint32_t bl = uint32_t(rate / 50 * 4);
        block_length.store(uint16_t(bl));

        open_audio(rate);
        audio_write_slot.store(1);
        EXPECT_FALSE(audio_byte_stream.load());
        auto start = Clock::now();
        uint16_t next = 1;
        // The frame loop's pacing: wait in 1 ms steps for a tick, hand over.
        while (Clock::now() - start < std::chrono::milliseconds(1500)) {
            while (!audio_block_taken() && Clock::now() - start < std::chrono::milliseconds(2000))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            auto b = numbered_block(next++, bl);
            hand_over_audio_block(b.data(), bl);
        }
        SDL_LockAudio();
        uint32_t ticks = audio_ticks.load();
        double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        SDL_UnlockAudio();
        close_audio();

        auto recorded = read_file_bytes(file);
        ASSERT_EQ(recorded.size() % bl, 0u) << "the device takes whole blocks";
        size_t blocks = recorded.size() / bl;
        EXPECT_NEAR(double(blocks), double(ticks), 3.0);
        double per_second = ticks / elapsed;
        EXPECT_GT(per_second, 38.0);
        EXPECT_LT(per_second, 55.0);

        int previous = -1, in_order = 0;
        for (size_t i = 0; i < blocks; ++i) {
            int n = block_number(&recorded[i * bl], bl);
            ASSERT_NE(n, -1) << "block " << i << " is torn";
            if (previous >= 0 && n == previous + 1) ++in_order;
            previous = n;
        }
        EXPECT_GE(in_order, int(blocks * 9 / 10)) << "blocks follow each other";
    }
}

}  // namespace
