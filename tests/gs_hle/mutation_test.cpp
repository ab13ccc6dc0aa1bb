// A corpus of damaged modules: each real module in a few hundred variants
// (bytes flipped, sample headers and the order table garbled, pattern cells
// with any sample, period and effect, files cut short or run long) is
// uploaded, played for 300 frames at both output rates and asked for its
// replies. Under the sanitizers nothing may read or write out of bounds, and
// every channel stays within 0-16,320.
#include <random>

#include "gs_hle/gs_hle_fixture.h"

namespace {

constexpr uint32_t VARIANTS = 200;
constexpr uint32_t FRAMES = 300;

uint32_t pick(std::mt19937& rng, uint32_t below) { return below ? uint32_t(rng() % below) : 0; }

void mutate(std::vector<uint8_t>& m, std::mt19937& rng) {
    uint32_t changes = 1 + pick(rng, 6);
    for (uint32_t k = 0; k < changes; ++k) {
        switch (pick(rng, 7)) {
        case 0:  // bytes anywhere
            for (uint32_t n = 1 + pick(rng, 40); n > 0; --n) m[pick(rng, uint32_t(m.size()))] ^= uint8_t(1 + pick(rng, 255));
            break;
        case 1: {  // a sample header field, often an extreme
            uint32_t h = 20 + 30 * pick(rng, MOD_SAMPLES) + 22 + pick(rng, 8);
            m[h] = pick(rng, 2) ? uint8_t(rng()) : (pick(rng, 2) ? 0xFF : 0x00);
            break;
        }
        case 2:  // song length and order entries
            m[MOD_SONG_LENGTH_OFFSET] = uint8_t(rng());
            for (uint32_t n = pick(rng, 4); n > 0; --n) m[MOD_ORDER_OFFSET + pick(rng, MOD_ORDER_ENTRIES)] = uint8_t(rng());
            break;
        case 3: {  // pattern cells
            uint32_t patterns = (uint32_t(m.size()) - MOD_PATTERN_OFFSET) / MOD_PATTERN_BYTES;
            for (uint32_t n = 1 + pick(rng, 64); n > 0; --n) {
                uint32_t cell = MOD_PATTERN_OFFSET + 4 * pick(rng, std::max<uint32_t>(patterns, 1) * 256);
                for (uint32_t b = 0; b < 4 && cell + b < m.size(); ++b) m[cell + b] = uint8_t(rng());
            }
            break;
        }
        case 4:  // cut short
            m.resize(MOD_PATTERN_OFFSET + pick(rng, uint32_t(m.size()) - MOD_PATTERN_OFFSET));
            break;
        case 5:  // run long
            for (uint32_t n = pick(rng, 5000); n > 0; --n) m.push_back(uint8_t(rng()));
            break;
        default:  // the signature, now and then
            if (pick(rng, 4) == 0) m[MOD_SIGNATURE_OFFSET + pick(rng, 4)] ^= 0x20;
            break;
        }
    }
}

void play_and_ask(uint32_t frames) {
    for (uint32_t f = 0; f < frames; ++f) {
        mix_mod_frame();
        uint16_t loudest = 0;
        for (uint32_t c = 0; c < MOD_CHANNELS; ++c)
            for (uint32_t i = 0; i < mod_samples_per_frame; ++i) loudest = std::max(loudest, mod_channel_buffers[c][i]);
        ASSERT_LE(loudest, 16320) << "frame " << f;
        if (f % 50 == 0) {
            for (uint8_t command : {0x60, 0x61, 0x63, 0x64}) {
                gs_hle_write_command(command);
                for (int k = 0; k < 5; ++k) gs_hle_read_data();
            }
            gs_hle_write_data(uint8_t(f));
            gs_hle_write_command(0x65);  // a jump to wherever
        }
    }
}

class MutatedModules : public ::testing::TestWithParam<std::string> {};

TEST_P(MutatedModules, PlayWithinBounds) {
    if (GetParam().empty()) GTEST_SKIP() << "skipped: tecnoballz-data modules not found";
    const std::vector<uint8_t> original = read_file_bytes(GetParam());
    uint32_t seed = 0;
    for (char c : GetParam()) seed = seed * 31 + uint8_t(c);
    uint32_t refused = 0;
    for (uint8_t rate : {SOUND_STEREO16, SOUND_STEREO16_88K}) {
        start_card(rate);
        for (uint32_t v = 0; v < VARIANTS; ++v) {
            std::mt19937 rng(seed + v);
            std::vector<uint8_t> module = original;
            mutate(module, rng);
            SCOPED_TRACE(testing::Message() << "variant " << v << " at rate " << int(rate));
            testing::internal::CaptureStderr();
            bool plays = upload_and_play(module);
            testing::internal::GetCapturedStderr();
            if (!plays) {
                ++refused;
                continue;
            }
            play_and_ask(FRAMES);
            if (HasFatalFailure()) return;
        }
    }
    EXPECT_LT(refused, VARIANTS / 2);  // a quarter of the runs at most
}

INSTANTIATE_TEST_SUITE_P(Tecnoballz, MutatedModules, testing::ValuesIn(tecnoballz_params()), module_test_name);

}  // namespace
