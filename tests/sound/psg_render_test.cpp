// Render modes: samples per frame, level sums, layouts, write timing.
#include "sound_fixture.h"

namespace {

std::string mode_name(uint8_t mode) { return "mode " + std::to_string(mode); }

// Every channel at a fixed full level, tone and noise off: a constant 65,535.
void set_constant_channels(bool a, bool b, bool c, uint8_t chip_select = 0) {
    if (chip_select) psg_out(chip_select, 0);
    psg_out(0, 100);
    psg_out(2, 100);
    psg_out(4, 100);
    psg_out(7, 0x3F);
    psg_out(8, a ? 15 : 0);
    psg_out(9, b ? 15 : 0);
    psg_out(10, c ? 15 : 0);
}

void set_constant_all_chips(bool a, bool b, bool c, bool turbo) {
    if (!turbo) {
        set_constant_channels(a, b, c);
        return;
    }
    set_constant_channels(a, b, c, 0xFF);
    set_constant_channels(a, b, c, 0xFE);
}

uint16_t left_of(uint32_t i) { return psg_sample_buffer[2 * i]; }
uint16_t right_of(uint32_t i) { return psg_sample_buffer[2 * i + 1]; }

}  // namespace

TEST(PsgRender, FrameEndAloneYieldsExactlyOneFrameOfSamples) {
    for (const ModeCase& m : all_modes()) {
        SCOPED_TRACE(mode_name(m.mode));
        start_sound(m.rate, m.mode);
        for (auto& v : psg_sample_buffer) v = 0xBEEF;
        psg_frame_end_routine();
        uint32_t n = samples_of(m.rate);
        for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(left_of(i), 0) << i;
        EXPECT_EQ(left_of(n), 0xBEEF);
        EXPECT_EQ(psg_position, 0);
        EXPECT_EQ(psg_output_index, 0);
        EXPECT_EQ(psg_phase, 0);
    }
}

TEST(PsgRender, LevelSumsAndLayoutsInEveryMode) {
    struct Case {
        bool a, b, c;
    };
    for (const ModeCase& m : all_modes()) {
        SCOPED_TRACE(mode_name(m.mode));
        bool turbo = m.mode == PSG_MODE_TURBO_SOUND;
        auto expect_frame = [&](uint16_t want_left, uint16_t want_right) {
            psg_frame_end_routine();
            for (uint32_t i = 0; i < samples_of(m.rate); ++i) {
                ASSERT_EQ(left_of(i), want_left) << "sample " << i;
                ASSERT_EQ(right_of(i), want_right) << "sample " << i;
            }
        };
        bool on[3];
        // All three channels, then each role alone.
        start_sound(m.rate, m.mode);
        set_constant_all_chips(true, true, true, turbo);
        expect_frame(9599, 9599);
        for (int role = 0; role < 3; ++role) {
            int channel = role == 0 ? m.left : role == 1 ? m.centre : m.right;
            for (int n = 0; n < 3; ++n) on[n] = n == channel;
            start_sound(m.rate, m.mode);
            set_constant_all_chips(on[0], on[1], on[2], turbo);
            if (role == 0) expect_frame(5119, 1279);
            if (role == 1) expect_frame(3199, 3199);
            if (role == 2) expect_frame(1279, 5119);
        }
        start_sound(m.rate, m.mode);
        expect_frame(0, 0);
    }
}

TEST(PsgRender, TurboSoundOneChipAtFullLevelIsHalf) {
    start_sound(SOUND_STEREO16, PSG_MODE_TURBO_SOUND);
    set_constant_channels(true, false, false, 0xFF);  // chip 1 only
    psg_frame_end_routine();
    // 5 x 32,767 on the left side alone.
    EXPECT_EQ(left_of(10), (5u * 32767) >> 6);
    EXPECT_EQ(right_of(10), ((5u * 32767) >> 2) >> 6);
}

// A frame rendered in pieces by writes (to R14, which the synthesizer does
// not use) is the same as the frame rendered at once: the cycle resumes at
// psg_phase, with the partial sums kept.
TEST(PsgRender, RenderingInPiecesEqualsRenderingAtOnce) {
    auto program = [] {
        psg_out(0xFF, 0);  // chip 1 in Turbo Sound
        psg_out(0, 37);
        psg_out(8, 0x10);
        psg_out(0xFE, 0);
        psg_out(0, 37);
        psg_out(1, 0);
        psg_out(2, 11);
        psg_out(4, 3);
        psg_out(6, 5);
        psg_out(7, 0x30);
        psg_out(8, 0x10);
        psg_out(9, 12);
        psg_out(10, 9);
        psg_out(11, 7);
        psg_out(13, 10);
    };
    for (const ModeCase& m : all_modes()) {
        SCOPED_TRACE(mode_name(m.mode));
        start_sound(m.rate, m.mode);
        program();
        psg_frame_end_routine();
        psg_frame_end_routine();
        std::vector<uint16_t> whole(psg_sample_buffer, psg_sample_buffer + 2 * samples_of(m.rate));

        start_sound(m.rate, m.mode);
        program();
        psg_frame_end_routine();
        for (int32_t t = 1; t < 71680; t += 1 + (t % 97)) psg_out(14, uint8_t(t), t);
        psg_frame_end_routine();
        std::vector<uint16_t> pieces(psg_sample_buffer, psg_sample_buffer + 2 * samples_of(m.rate));
        EXPECT_EQ(whole, pieces);
    }
}

TEST(PsgRender, TwoWritesInOneHalfTickRenderOnceAndTakeEffectTogether) {
    for (const ModeCase& m : all_modes()) {
        SCOPED_TRACE(mode_name(m.mode));
        start_sound(m.rate, m.mode);
        // 71,680 / 4,410 T-states per half-tick: T-states 1,000 and 1,004
        // share half-tick 61 (and the AY step 60-61).
        psg_out(8, 15, 1000);
        uint16_t position = psg_position, index = psg_output_index;
        uint8_t phase = psg_phase;
        EXPECT_EQ(position, m.ym ? 61 : 60);
        psg_out(9, 15, 1004);
        EXPECT_EQ(psg_position, position);
        EXPECT_EQ(psg_output_index, index);
        EXPECT_EQ(psg_phase, phase);
        EXPECT_EQ(psg_regs[8], 15);
        EXPECT_EQ(psg_regs[9], 15);
        // The phase matches the position.
        if (m.ym)
            EXPECT_EQ(psg_position % 5, psg_phase);
        else
            EXPECT_EQ(psg_position % 10, 2 * psg_phase);
    }
}

TEST(PsgRender, WriteInTheOverrunLandsOnTheLastHalfTick) {
    for (const ModeCase& m : all_modes()) {
        SCOPED_TRACE(mode_name(m.mode));
        for (int32_t t : {71680, 71700, 71729, 80000, 2000000}) {
            start_sound(m.rate, m.mode);
            psg_out(14, 0, t);
            EXPECT_EQ(psg_position, m.ym ? 4409 : 4408) << t;
            psg_frame_end_routine();
            EXPECT_EQ(psg_position, 0);
        }
    }
}

TEST(PsgRender, WriteMasksAndRegistersAbove15) {
    for (uint8_t mode : {uint8_t(2), uint8_t(3), PSG_MODE_TURBO_SOUND}) {
        SCOPED_TRACE(mode_name(mode));
        start_sound(SOUND_STEREO16, mode);
        for (uint8_t r = 0; r < 16; ++r) psg_out(r, 0xFF);
        for (int r = 0; r < 16; ++r) EXPECT_EQ(psg_regs[r], psg_write_masks[r]) << r;
        uint8_t before[32];
        std::memcpy(before, psg_regs, 32);
        for (int r = 16; r < 256; ++r) psg_out(uint8_t(r), 0x55);
        EXPECT_EQ(0, std::memcmp(before, psg_regs, 32));
    }
    EXPECT_EQ(psg_write_masks[1], 0x0F);
    EXPECT_EQ(psg_write_masks[8], 0x1F);
    EXPECT_EQ(psg_write_masks[13], 0x0F);
}

TEST(PsgRender, R13WriteRestartsTheEnvelopeAtTheWritesPosition) {
    // YM, ABC: channel A on the envelope, shape 0 falls to 0 and stays.
    start_sound(SOUND_STEREO16, 5);
    psg_out(0, 100);
    psg_out(7, 0x3F);
    psg_out(8, 0x10);
    psg_out(11, 1);
    psg_out(13, 0);
    int32_t t = 40000;
    psg_out(13, 0, t);  // same value: still a restart
    psg_frame_end_routine();
    uint32_t target = uint32_t(t) * 4410 / 71680;
    uint32_t sample = target / 5;
    EXPECT_EQ(left_of(sample - 1), 0);
    EXPECT_GT(left_of(sample), 4000);
    EXPECT_EQ(left_of(sample + 20), 0);
}

TEST(PsgRender, TurboSoundChipSelectAndChip1Restart) {
    start_sound(SOUND_STEREO16, PSG_MODE_TURBO_SOUND);
    psg_frame_end_routine();
    ASSERT_EQ(psg_envelope_restart[0], 0);
    psg_out(0xFF, 0);
    psg_out(13, 4, 100);
    EXPECT_EQ(psg_envelope_restart[1], 1);
    EXPECT_EQ(psg_envelope_restart[0], 0);
    EXPECT_EQ(psg_regs[29], 4);
    EXPECT_EQ(psg_regs[13], 0);
    // A one-chip mode installed later writes chip 0 whatever is selected.
    select_psg_render_mode(3);
    psg_out(8, 7);  // register 8 with chip 1 still selected on the port side
    EXPECT_EQ(psg_chip_offset, 16u);
    EXPECT_EQ(psg_regs[8], 7);
    EXPECT_EQ(psg_regs[24], 0);
}

TEST(PsgRender, UnusedModeNumbersInstallNothing) {
    start_sound(SOUND_STEREO16, 4);
    PsgRoutine write = psg_write_routine, end = psg_frame_end_routine;
    for (int mode : {0, 1, 8, 13, 20, 25, 27, 255}) {
        select_psg_render_mode(uint8_t(mode));
        EXPECT_EQ(psg_write_routine, write);
        EXPECT_EQ(psg_frame_end_routine, end);
    }
    EXPECT_EQ(psg_render_modes[4].write, write);
}

TEST(PsgRender, SelectingAModeRestartsChip0AndItsNoisePattern) {
    start_sound(SOUND_STEREO16, 3);
    psg_out(13, 8);
    psg_frame_end_routine();
    psg_noise_pattern[0] = 0x12;
    psg_envelope_restart[0] = 0;
    psg_position = 40;
    select_psg_render_mode(5);
    EXPECT_EQ(psg_envelope_restart[0], 1);
    EXPECT_EQ(psg_noise_pattern[0], 0xAA);
    EXPECT_EQ(psg_position, 0);
    EXPECT_EQ(psg_phase, 0);
    EXPECT_EQ(psg_output_index, 0);
}

// A rising envelope changes the output at every step, so each sample shows
// which steps (and which shares of them) it was made of.
TEST(PsgRender, StepsAreSharedAmongSamplesAsEachFamilyCycleSays) {
    struct Case {
        uint8_t mode, rate;
        bool ym;
        uint32_t k;
        int samples_per_cycle;
    };
    const Case cases[] = {
        {4, SOUND_STEREO16, false, 5, 2},
        {5, SOUND_STEREO16, true, 6, 1},
        {16, SOUND_STEREO16_88K, false, 4, 4},
        {17, SOUND_STEREO16_88K, true, 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(mode_name(c.mode));
        start_sound(c.rate, c.mode);
        psg_out(0, 100);
        psg_out(7, 0x3F);
        psg_out(8, 0x10);  // A, the left channel of ABC, on the envelope
        psg_out(11, 0);
        psg_out(13, 12);   // rising, repeating
        psg_frame_end_routine();
        // The envelope after its restart at step 0, one entry per step; a YM
        // envelope holds its first level one step longer.
        auto o = [&](uint32_t i) -> uint32_t {
            if (c.ym) return ym_volume_table[i == 0 ? 0 : (i - 1) % 32];
            return psg_volume_table[i % 16];
        };
        for (uint32_t cycle = 0; cycle < 40; ++cycle) {
            uint32_t b = 5 * cycle;
            std::vector<uint32_t> sums;
            if (c.mode == 5) {
                sums = {o(b) + o(b + 1) + o(b + 2) + o(b + 3) + o(b + 4)};
            } else if (c.mode == 16) {
                sums = {o(b) + (o(b + 1) >> 2), (o(b + 1) - (o(b + 1) >> 2)) + (o(b + 2) >> 1),
                        (o(b + 2) >> 1) + (o(b + 3) - (o(b + 3) >> 2)), (o(b + 3) >> 2) + o(b + 4)};
            } else {
                sums = {o(b) + o(b + 1) + (o(b + 2) >> 1), (o(b + 2) >> 1) + o(b + 3) + o(b + 4)};
            }
            for (int j = 0; j < c.samples_per_cycle; ++j) {
                uint32_t sample = cycle * c.samples_per_cycle + j;
                ASSERT_EQ(left_of(sample), sums[j] >> c.k) << "sample " << sample;
                ASSERT_EQ(right_of(sample), (sums[j] >> 2) >> c.k) << "sample " << sample;
            }
        }
    }
}
