// Covox and SounDrive: sample placement, ramps, frame completion.
#include <cmath>
#include <random>
#include <vector>

#include "sound_fixture.h"

namespace {

// Gives a T-state that lands on sample s. Rounding shifts it by at most half a T-state, far less
// than half a sample: sample 10 lies at 813.6, becomes 814, and 814 / 81.3621 rounds back to 10.
// It uses the current tstates_per_sample, so the rate must be set up first.
int32_t tstate_of_sample(uint32_t s) { return int32_t(std::lrint(s * tstates_per_sample)); }

void dac_out(void (*writer)(uint8_t), uint8_t value, int32_t tstate) {
    // The writers take no time argument and place the value by cpu.tstates, so this has to come
    // first.
    cpu.tstates = tstate;
    writer(value);
}

}  // namespace

TEST(Dac, WriteLandsOnTheRoundedSample) {
    start_sound();
    EXPECT_NEAR(tstates_per_sample, 81.3621, 1e-4);
    // 40000 / 81.3621 is 491.6, which rounds to 492. Covox scales the level by 64 and stores it in
    // both halves of the interleaved pair.
    dac_out(write_covox, 1, 40000);
    EXPECT_EQ(covox_last_sample, 492u);
    EXPECT_EQ(covox_buffer[2 * 492], 64);
    EXPECT_EQ(covox_buffer[2 * 492 + 1], 64);
    EXPECT_EQ(covox_active, 1);
    // At frame_length: the last sample of the block.
    dac_out(write_covox, 2, 71680);
    EXPECT_EQ(covox_last_sample, 881u);
    // Turbo: the T-state is divided first.
    start_sound();
    turbo_active = 1;
    turbo_factor = 2;
    dac_out(write_covox, 1, 80000);
    EXPECT_EQ(covox_last_sample, 492u);
}

TEST(Dac, OverrunWritesStayInsideTheBuffers) {
    for (uint8_t rate : {SOUND_STEREO16, SOUND_STEREO16_88K}) {
        SCOPED_TRACE(int(rate));
        start_sound(rate, rate == SOUND_STEREO16 ? 2 : 14);
        uint32_t n = samples_of(rate);
        uint16_t guard = covox_buffer[DAC_BUFFER_VALUES - 1];
        // The last instruction of a frame at 88,200 lands one sample past.
        dac_out(write_covox, 9, 71680 + 23);
        EXPECT_LE(covox_last_sample, n);
        // Far beyond the frame, the sample index is clamped to n, one past the block's last
        // sample. The level is still stored there (10 x 64), and the buffer's last value must not
        // change.
        dac_out(write_covox, 10, 5000000);
        EXPECT_EQ(covox_last_sample, n);
        EXPECT_EQ(covox_buffer[2 * n], 640);
        EXPECT_EQ(covox_buffer[DAC_BUFFER_VALUES - 1], guard);
    }
    start_sound(SOUND_STEREO16_88K, 14);
    // The 1764 samples span 71680 T-states in 1763 steps of about 40.66, so T-state 71703 falls at
    // 1763.6 and rounds up to 1764.
    dac_out(write_covox, 9, 71680 + 23);
    EXPECT_EQ(covox_last_sample, 1764u);
}

TEST(Dac, RisingRampToTheWrite) {
    start_sound();
    // 255 x 64 = 16320 spread over ten samples gives a step of 1632.
    dac_out(write_covox, 255, tstate_of_sample(10));
    for (uint32_t j = 1; j <= 9; ++j) EXPECT_EQ(covox_buffer[2 * j], 1632 * j) << j;
    EXPECT_EQ(covox_buffer[2 * 10], 16320);
    // Completion holds the last level to the end of the block and returns the write position to
    // sample 0.
    complete_dac_buffers();
    for (uint32_t i = 10; i <= 881; ++i) ASSERT_EQ(covox_buffer[2 * i + 1], 16320) << i;
    EXPECT_EQ(covox_last_sample, 0u);
}

TEST(Dac, FallingRampIsClampedAtZero) {
    start_sound();
    // The frame start below takes this level as the value of sample 0, so it must be set before.
    covox_level = 255;
    reset_frame_sound_buffers();
    start_dac_frame();
    // 16,320 / 213 = 76.6 rounds to 77: 77 x 212 passes 16,320.
    dac_out(write_covox, 0, tstate_of_sample(213));
    EXPECT_EQ(covox_buffer[0], 16320);
    EXPECT_EQ(covox_buffer[2 * 1], 16320 - 77);
    EXPECT_EQ(covox_buffer[2 * 211], 16320 - 77 * 211);
    // After 211 steps 73 is left. One more step of 77 would give -4, which an unsigned 16-bit
    // sample would turn into 65532.
    EXPECT_EQ(covox_buffer[2 * 212], 0);
    EXPECT_EQ(covox_buffer[2 * 213], 0);
}

TEST(Dac, RampStepRoundsTiesToEven) {
    // 5 x 64 over 128 samples: a step of 2.5, rounded to 2 (not 3).
    start_sound();
    covox_level = 5;
    dac_out(write_covox, 0, tstate_of_sample(128));
    EXPECT_EQ(covox_buffer[2 * 1], 318);
    // 127 steps of 2 cover only 254 of the 320, so 66 is left here. The sample of the write holds
    // the exact level and makes up the rest in one jump.
    EXPECT_EQ(covox_buffer[2 * 127], 320 - 254);
    EXPECT_EQ(covox_buffer[2 * 128], 0);
    start_sound();
    dac_out(write_covox, 5, tstate_of_sample(128));
    EXPECT_EQ(covox_buffer[2 * 1], 2);
    EXPECT_EQ(covox_buffer[2 * 127], 254);
    EXPECT_EQ(covox_buffer[2 * 128], 320);
}

TEST(Dac, TwoWritesInOneSampleKeepTheSecond) {
    start_sound();
    dac_out(write_covox, 100, tstate_of_sample(20));
    uint16_t ramp = covox_buffer[2 * 19];
    // One T-state later is still sample 20, so no sample lies between the writes to ramp over. The
    // second value replaces the first, and the ramp aimed at 100 stays.
    dac_out(write_covox, 50, tstate_of_sample(20) + 1);
    EXPECT_EQ(covox_buffer[2 * 20], 50 * 64);
    EXPECT_EQ(covox_buffer[2 * 19], ramp);
    EXPECT_EQ(covox_level, 50);
}

TEST(Dac, SounDriveChannelsAndHalves) {
    start_sound();
    struct Case {
        void (*writer)(uint8_t);
        uint16_t* buffer;
        int half;
    };
    // The row order matters: row i must match soundrive_levels[i], and i ^ 2 must pick a row of
    // the other buffer (0 with 2, 1 with 3).
    const Case cases[] = {
        {write_soundrive_1f, soundrive_out_a, 0},
        {write_soundrive_5f, soundrive_out_a, 1},
        {write_soundrive_0f, soundrive_out_b, 0},
        {write_soundrive_4f, soundrive_out_b, 1},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        start_sound();
        dac_out(cases[i].writer, 200, tstate_of_sample(100));
        complete_dac_buffers();
        EXPECT_EQ(cases[i].buffer[2 * 100 + cases[i].half], 200 * 32);
        EXPECT_EQ(cases[i].buffer[2 * 500 + cases[i].half], 200 * 32);
        EXPECT_EQ(cases[i].buffer[2 * 50 + cases[i].half], 100 * 32);  // half way up the ramp
        EXPECT_EQ(soundrive_levels[i], 200);
        EXPECT_EQ(soundrive_active, 1);
        // The other half and the other buffer hold 0.
        for (uint32_t s = 0; s < 882; ++s) {
            ASSERT_EQ(cases[i].buffer[2 * s + 1 - cases[i].half], 0) << s;
            ASSERT_EQ(cases[i ^ 2].buffer[2 * s], 0);
            ASSERT_EQ(cases[i ^ 2].buffer[2 * s + 1], 0);
        }
    }
}

// The frame's completion fills each channel's half from its last write to
// the block's last sample, keeps the other half (here the other channel's
// ramp) and leaves the sample past the block alone, at both rates.
TEST(Dac, CompletionFillsEachHalfToTheBlockEnd) {
    for (uint8_t rate : {SOUND_STEREO16, SOUND_STEREO16_88K}) {
        SCOPED_TRACE(int(rate));
        start_sound(rate);
        uint32_t n = samples_of(rate), left_at = 100, right_at = n - 100;
        dac_out(write_soundrive_1f, 200, tstate_of_sample(left_at));
        dac_out(write_soundrive_5f, 40, tstate_of_sample(right_at));
        // Marks the pair just past the block, so a completion that runs one sample too far would
        // overwrite it.
        soundrive_out_a[2 * n] = soundrive_out_a[2 * n + 1] = 0xBEEF;
        std::vector<uint16_t> before(soundrive_out_a, soundrive_out_a + 2 * n);
        complete_dac_buffers();
        for (uint32_t i = 0; i < n; ++i) {
            ASSERT_EQ(soundrive_out_a[2 * i], i <= left_at ? before[2 * i] : 200 * 32) << i;
            ASSERT_EQ(soundrive_out_a[2 * i + 1], i <= right_at ? before[2 * i + 1] : 40 * 32) << i;
        }
        EXPECT_EQ(soundrive_out_a[2 * n], 0xBEEF);
        EXPECT_EQ(soundrive_out_a[2 * n + 1], 0xBEEF);
        // A ramp of zeros would not show whether completion kept these samples or cleared them.
        // With 882 samples the right half climbs 1280 over 782 samples, a step of 2.
        EXPECT_NE(before[2 * (right_at / 2) + 1], 0) << "the right half ramps";
    }
}

TEST(Dac, NextFrameStartsAtTheCarriedLevel) {
    start_sound();
    dac_out(write_covox, 80, tstate_of_sample(300));
    dac_out(write_soundrive_5f, 40, tstate_of_sample(300));
    complete_dac_buffers();
    reset_frame_sound_buffers();
    start_dac_frame();
    // The active flags drop with the new frame but the levels stay, so the buffers start at 80 x
    // 64 and 40 x 32 instead of falling to 0.
    EXPECT_EQ(covox_active, 0);
    EXPECT_EQ(soundrive_active, 0);
    EXPECT_EQ(covox_buffer[0], 80 * 64);
    EXPECT_EQ(covox_buffer[2 * 700], 80 * 64);
    EXPECT_EQ(soundrive_out_a[1], 40 * 32);
    // The next write ramps from sample 1 at the carried level.
    dac_out(write_covox, 90, tstate_of_sample(10));
    EXPECT_EQ(covox_buffer[2 * 1], 80 * 64 + 64);
    EXPECT_EQ(covox_buffer[2 * 10], 90 * 64);
}

// Frames of random DAC traffic, among them quiet ones, writes that return
// to the level held, levels cleared from outside (a reset) and changes of
// the block's length: the buffers after each frame's completion are those
// of a run whose completion and frame start always fill.
TEST(Dac, CompletionThatSkipsSettledChannelsFillsTheSame) {
    void (*const writers[5])(uint8_t) = {write_covox, write_soundrive_1f, write_soundrive_5f, write_soundrive_0f,
                                         write_soundrive_4f};
    const uint8_t levels[] = {0, 7, 200, 255};
    // Both runs seed the generator alike, and no draw may depend on always_fill, or they would see
    // different traffic and could not be compared.
    auto run = [&](bool always_fill) {
        std::vector<std::vector<uint16_t>> frames;
        std::mt19937 rng(2024);
        start_sound();
        for (int frame = 0; frame < 600; ++frame) {
            // Frames 100, 300 and 500 switch to the longer block, and 150, 350 and 550 switch
            // back. The T-states per sample follow from the length, so both change together.
            if (frame % 200 == 100 || frame % 200 == 150) {
                last_sample_index = frame % 200 == 100 ? 1763 : 881;
                tstates_per_sample = double(frame_length) / double(last_sample_index);
            }
            uint32_t kind = rng() % 8;
            // Kind 0 clears the levels ahead of the writes, kind 1 between completion and the next
            // frame start.
            if (kind == 0) clear_dac_outputs();
            uint32_t writes = kind < 4 ? rng() % 4 : 0;  // half the frames quiet
            for (uint32_t w = 0; w < writes; ++w)
                dac_out(writers[rng() % 5], levels[rng() % 4], int32_t(rng() % 71680));
            // Forgetting makes the next step fill in full. It is repeated before the frame start,
            // since that step may skip settled channels too.
            if (always_fill) forget_dac_buffers();
            complete_dac_buffers();
            std::vector<uint16_t> after(covox_buffer, covox_buffer + DAC_BUFFER_VALUES);
            after.insert(after.end(), soundrive_out_a, soundrive_out_a + DAC_BUFFER_VALUES);
            after.insert(after.end(), soundrive_out_b, soundrive_out_b + DAC_BUFFER_VALUES);
            frames.push_back(after);
            if (kind == 1) clear_dac_outputs();
            if (always_fill) forget_dac_buffers();
            reset_frame_sound_buffers();
            start_dac_frame();
        }
        return frames;
    };
    auto expected = run(true), got = run(false);
    for (size_t f = 0; f < expected.size(); ++f) ASSERT_EQ(got[f], expected[f]) << "frame " << f;
}

TEST(Dac, DacsReachTheMix) {
    start_sound();
    covox_level = 3;
    soundrive_levels[0] = 5;
    soundrive_levels[3] = 7;
    reset_frame_sound_buffers();
    start_dac_frame();
    complete_dac_buffers();
    convert_beeper_stereo16();
    mix_sound();
    // Left is 192 from Covox plus 160 from level 0, right is 192 plus 224 from level 3. Those two
    // levels lie in different buffers, so both buffers must reach the mix.
    EXPECT_EQ(sound_mix_buffer[2 * 400], 0x8000 + 3 * 64 + 5 * 32);
    EXPECT_EQ(sound_mix_buffer[2 * 400 + 1], 0x8000 + 3 * 64 + 7 * 32);
}
