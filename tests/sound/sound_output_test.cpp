// Beeper positions, the mixers, the frame reset, the mute and the PSG
// register clearing.
#include <cmath>
#include <random>

#include "frontend/audio_ring.h"
#include "sound_fixture.h"

// The length is in bytes: 882 samples * 2 channels * 2 bytes = 3,528, and twice that at 88,200.
TEST(SoundOutput, BlockLengthsByRate) {
    start_sound(SOUND_STEREO16);
    EXPECT_EQ(block_length, 3528);
    start_sound(SOUND_STEREO16_88K, 14);
    EXPECT_EQ(block_length, 7056);
}

TEST(SoundOutput, PositionTableEnds) {
    struct Case {
        uint8_t rate;
        uint32_t frame;
    };
    for (Case c : {Case{SOUND_STEREO16, 69888}, Case{SOUND_STEREO16, 70908}, Case{SOUND_STEREO16, 71680},
                   Case{SOUND_STEREO16_88K, 69888}, Case{SOUND_STEREO16_88K, 70908},
                   Case{SOUND_STEREO16_88K, 71680}}) {
        SCOPED_TRACE(testing::Message() << int(c.rate) << " " << c.frame);
        start_sound(c.rate, c.rate == SOUND_STEREO16 ? 2 : 14, c.frame);
        uint32_t n = samples_of(c.rate);
        EXPECT_EQ(beeper_position_of(0), 0u);
        // One position spans (frame + 1) / (80 * n) T-states, so the frame's end lies just short
        // of 80 * n. For 71,680 that is 70,559.02 at 44,100 and 141,118.03 at 88,200, hence the
        // different offsets.
        EXPECT_EQ(beeper_position_of(c.frame), c.rate == SOUND_STEREO16 ? 80 * n - 1 : 80 * n - 2);
        // The last T-state's position still falls inside the count buffer.
        uint32_t last = beeper_position_of(BEEPER_POSITION_TABLE_SIZE - 1);
        EXPECT_LT(last / 80, BEEPER_POSITION_ENTRIES);
        // T-states outside the table are clamped: too large gives the last entry, negative gives
        // position 0.
        EXPECT_EQ(beeper_position_of(1000000), last);
        EXPECT_EQ(beeper_position_of(-5), 0u);
        // Every position is std::nearbyint's of T / q.
        for (uint32_t t = 0; t < BEEPER_POSITION_TABLE_SIZE; ++t)
            ASSERT_EQ(beeper_position_of(t), uint32_t(std::nearbyint(double(t) / beeper_tstates_per_position))) << t;
    }
}

TEST(SoundOutput, PositionTableRoundsTiesToEven) {
    // 44,100 with frame_length 70,559: q = 70,560 / 70,560 = 1, so every
    // T-state is its own position; with 141,119 at 88,200 q is 1 as well.
    start_sound(SOUND_STEREO16, 2, 70559);
    EXPECT_EQ(beeper_position_of(12345), 12345u);
    // frame_length 141,119 at 44,100: q = 2, t / 2 ties go to even.
    start_sound(SOUND_STEREO16, 2, 141119);
    // The four results together single out ties-to-even: truncation would give 0, 1, 2, 3 and
    // rounding halves up 1, 2, 3, 4.
    EXPECT_EQ(beeper_position_of(1), 0u);  // 0.5
    EXPECT_EQ(beeper_position_of(3), 2u);  // 1.5
    EXPECT_EQ(beeper_position_of(5), 2u);  // 2.5
    EXPECT_EQ(beeper_position_of(7), 4u);  // 3.5
}

TEST(SoundOutput, SilentSourcesGiveMidLevel) {
    for (uint8_t rate : {SOUND_STEREO16, SOUND_STEREO16_88K}) {
        start_sound(rate, rate == SOUND_STEREO16 ? 2 : 14);
        // The sources are finished before the mixer runs, since it sums their buffers: PSG
        // rendered to the frame's end, open runs counted, counts converted into the mix, DAC
        // buffers filled up.
        psg_frame_end_routine();
        close_open_beeper_runs();
        rate == SOUND_STEREO16 ? convert_beeper_stereo16() : convert_beeper_88k();
        complete_dac_buffers();
        sound_mixer();
        for (uint32_t k = 0; k < 2 * samples_of(rate); ++k) ASSERT_EQ(sound_mix_buffer[k], 0x8000) << k;
    }
}

TEST(SoundOutput, BeeperHeldHighAllFrame) {
    for (uint8_t rate : {SOUND_STEREO16, SOUND_STEREO16_88K}) {
        SCOPED_TRACE(int(rate));
        start_sound(rate, rate == SOUND_STEREO16 ? 2 : 14);
        beeper_run_start = 0;
        close_open_beeper_runs();
        EXPECT_EQ(beeper_run_start, 0);  // the run goes on into the next frame
        uint32_t n = samples_of(rate);
        // A run over the whole frame covers all 80 sub-positions of each sample, and must stop
        // before entry n, which is past the frame's last sample.
        for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(beeper_positions[i], 80) << i;
        EXPECT_EQ(beeper_positions[n], 0);
        rate == SOUND_STEREO16 ? convert_beeper_stereo16() : convert_beeper_88k();
        // Each counted sub-position adds 64: 0x8000 + 64 * 80 = 0x9400, the same in both channels.
        for (uint32_t k = 0; k < 2 * n; ++k) ASSERT_EQ(sound_mix_buffer[k], 0x9400) << k;
    }
}

TEST(SoundOutput, BeeperRuns) {
    start_sound();
    // Set and cleared at the same T-state: one sub-position.
    uint32_t p = beeper_position_of(5000);
    // Both ends of a run are inclusive, so equal ends count 1; the entry is the position divided
    // by 80.
    add_beeper_run(beeper_positions, p, p);
    EXPECT_EQ(beeper_positions[p / 80], 1);
    clear_beeper_buffers();
    // A run across three samples.
    add_beeper_run(beeper_positions, 150, 330);
    // 150 is sub-position 70 of sample 1, leaving 70 to 79, which is 10. 330 is sub-position 10 of
    // sample 4, so 0 to 10 make 11. The total is 330 - 150 + 1 = 181.
    EXPECT_EQ(beeper_positions[1], 10);
    EXPECT_EQ(beeper_positions[2], 80);
    EXPECT_EQ(beeper_positions[3], 80);
    EXPECT_EQ(beeper_positions[4], 11);
    EXPECT_EQ(beeper_positions[5], 0);
    // Past the buffer's end nothing is written out of bounds.
    add_beeper_run(beeper_positions, 80 * BEEPER_POSITION_ENTRIES - 5, 0xFFFFFFF0u);
    // The run starts 5 positions before the end of the buffer, so the last entry gets 5 and the
    // rest of the run is dropped.
    EXPECT_EQ(beeper_positions[BEEPER_POSITION_ENTRIES - 1], 5);
    // Tape-out counts only with MIC_OUT, into the tape-out buffer.
    clear_beeper_buffers();
    // T-state 71,000 falls in sample 873, so the last sample, 881, is covered completely once the
    // run is counted.
    tape_out_run_start = 71000;
    close_open_beeper_runs();
    // With MIC_OUT off the run is neither counted nor restarted. With it on, the run is counted to
    // the frame's end and its start becomes 0, as it goes on into the next frame.
    EXPECT_EQ(tape_out_run_start, 71000);
    EXPECT_EQ(tapeout_positions[881], 0);
    mic_out_enabled = 1;
    close_open_beeper_runs();
    EXPECT_EQ(tapeout_positions[881], 80);
    EXPECT_EQ(tape_out_run_start, 0);
    convert_tapeout_stereo16();
    EXPECT_EQ(tapeout_sound_buffer[2 * 881], 64 * 80);
    EXPECT_EQ(tapeout_sound_buffer[2 * 881 + 1], 64 * 80);
}

// The frame's clear leaves both count buffers all zero wherever runs were
// counted since; the tape-out buffer is cleared only with MIC_OUT, and then
// also of what it counted while MIC_OUT was on before.
TEST(SoundOutput, FrameClearLeavesNoCountBehind) {
    start_sound();
    struct Run {
        bool tape;
        uint32_t first, last;
    };
    // The cases are a single position, a run over several samples, a tape-out run, entries far
    // beyond a frame's samples, a run cut off at the buffer's end, and one whose last position
    // lies before its first.
    const Run runs[] = {{false, 0, 0}, {false, 150, 330}, {true, 70000, 70600}, {false, 80 * 9000, 80 * 9001},
                        {true, 80 * BEEPER_POSITION_ENTRIES - 3, 0xFFFFFFF0u}, {false, 5, 4}};
    // Scans the whole buffer, not just one frame's samples, because runs can land in entries past
    // those.
    auto all_zero = [](const uint8_t* counts) {
        for (uint32_t i = 0; i < BEEPER_POSITION_ENTRIES; ++i)
            if (counts[i]) return false;
        return true;
    };
    mic_out_enabled = 1;
    // Clears after each run, so that a leftover count is reported under the run that caused it.
    for (const Run& r : runs) {
        SCOPED_TRACE(testing::Message() << r.tape << " " << r.first);
        add_beeper_run(r.tape ? tapeout_positions : beeper_positions, r.first, r.last);
        clear_beeper_buffers();
        EXPECT_TRUE(all_zero(beeper_positions));
        EXPECT_TRUE(all_zero(tapeout_positions));
    }
    add_beeper_run(tapeout_positions, 80 * 9999, 80 * 9999);
    mic_out_enabled = 0;
    clear_beeper_buffers();
    // The count survives a clear made with MIC_OUT off. The next clear with it on must still reach
    // entry 9999, although nothing was counted in between.
    EXPECT_EQ(tapeout_positions[9999], 1);
    mic_out_enabled = 1;
    clear_beeper_buffers();
    EXPECT_TRUE(all_zero(tapeout_positions));
    mic_out_enabled = 0;
}

namespace {

void fill_random_sources(std::mt19937& rng, uint32_t values) {
    // The full 16-bit range makes the sums overflow often, so the mixers are compared on wrapping
    // too.
    std::uniform_int_distribution<int> any(0, 0xFFFF);
    for (uint32_t k = 0; k < values; ++k) {
        sound_mix_buffer[k] = uint16_t(any(rng));
        tapeout_sound_buffer[k] = uint16_t(any(rng));
        gs_sound_buffer16[k] = uint16_t(any(rng));
        psg_sample_buffer[k] = uint16_t(any(rng));
        covox_buffer[k] = uint16_t(any(rng));
        soundrive_out_a[k] = uint16_t(any(rng));
        soundrive_out_b[k] = uint16_t(any(rng));
        mod_output_buffer[k] = uint16_t(any(rng));
    }
    // The DAC buffers were written directly above, so this follows, as it does after the clearing
    // in start_sound.
    forget_dac_buffers();
}

}  // namespace

TEST(SoundOutput, PlainAndSimdMixersAgreeBitForBit) {
    // The fixed seed gives the same generator sequence on each run, so a mismatch can be
    // reproduced.
    std::mt19937 rng(8);
    for (uint8_t rate : {SOUND_STEREO16, SOUND_STEREO16_88K}) {
        // 0 is no card, 1 the card without gs_hle_playing, 2 the card with it.
        for (int gs = 0; gs < 3; ++gs) {
            SCOPED_TRACE(testing::Message() << int(rate) << " gs " << gs);
            start_sound(rate, rate == SOUND_STEREO16 ? 2 : 14);
            gs_enabled = gs > 0;
            gs_hle_playing = gs == 2;
            uint32_t values = block_length / 2;
            fill_random_sources(rng, values);
            // Eight values behind the block serve as guards: a mixer that works in wide steps and
            // runs past the end would change them.
            for (uint32_t k = values; k < values + 8; ++k) sound_mix_buffer[k] = uint16_t(rng());
            // Both mixers add in place to sound_mix_buffer, so its contents are saved here and put
            // back before the second one runs.
            std::vector<uint16_t> start(sound_mix_buffer, sound_mix_buffer + values + 8);
            mix_sound();
            std::vector<uint16_t> plain(sound_mix_buffer, sound_mix_buffer + values + 8);
            std::copy(start.begin(), start.end(), sound_mix_buffer);
            mix_sound_mmx();
            std::vector<uint16_t> simd(sound_mix_buffer, sound_mix_buffer + values + 8);
            EXPECT_EQ(plain, simd);
            // Only the block is touched.
            for (uint32_t k = values; k < values + 8; ++k) EXPECT_EQ(plain[k], start[k]);
            // The sum of the first value, by hand, wrapping.
            uint32_t sum = start[0] + tapeout_sound_buffer[0] + gs_sound_buffer16[0] + psg_sample_buffer[0] +
                           covox_buffer[0] + soundrive_out_a[0] + soundrive_out_b[0];
            // With the card on, the mixer adds either the constant 0x2000 or, while gs_hle_playing
            // is set, the value from mod_output_buffer, not both.
            if (gs == 1) sum += 0x2000;
            if (gs == 2) sum += mod_output_buffer[0];
            EXPECT_EQ(plain[0], uint16_t(sum));
        }
    }
}

TEST(SoundOutput, SumsWrapInsteadOfClipping) {
    start_sound();
    for (uint32_t k = 0; k < 2 * 882; ++k) {
        sound_mix_buffer[k] = 0x8000;
        psg_sample_buffer[k] = 0x4000;
        covox_buffer[k] = 0x4000;
    }
    mix_sound();
    // 0x8000 + 0x4000 + 0x4000 = 0x10000, which leaves 0 in 16 bits; a saturating add would leave
    // 0xFFFF.
    EXPECT_EQ(sound_mix_buffer[0], 0);
    EXPECT_EQ(sound_mix_buffer[1763], 0);
}

TEST(SoundOutput, FrameResetFill) {
    start_sound();
    covox_level = 10;
    soundrive_levels[0] = 1;
    soundrive_levels[1] = 2;
    soundrive_levels[2] = 3;
    soundrive_levels[3] = 4;
    reset_frame_sound_buffers();
    // Covox goes to both channels at 64 per step, 10 * 64 = 640. Soundrive levels count 32 per
    // step, 0 and 1 on the left (32 + 64), 2 and 3 on the right (96 + 128).
    EXPECT_EQ(sound_mix_buffer[0], 0x8000 + 640 + 32 + 64);
    EXPECT_EQ(sound_mix_buffer[1], 0x8000 + 640 + 96 + 128);
    EXPECT_EQ(sound_mix_buffer[2 * 881 + 1], 0x8000 + 640 + 96 + 128);
    // The Covox buffer holds its own term alone, without the 0x8000 centre.
    EXPECT_EQ(covox_buffer[2 * 881], 640);
    // With the card: 0xE000 plus the DAC terms, wrapping past 65,535.
    gs_enabled = 1;
    covox_level = 0;
    for (auto& l : soundrive_levels) l = 0;
    reset_frame_sound_buffers();
    EXPECT_EQ(sound_mix_buffer[5], 0xE000);
    covox_level = 255;
    for (auto& l : soundrive_levels) l = 255;
    reset_frame_sound_buffers();
    // 32,768 + 16,320 + 16,320 + 24,576 = 89,984, which wraps to 24,448.
    uint16_t wrapped = uint16_t(0x8000 + 64 * 255 + 2 * 32 * 255 + 0x6000);
    EXPECT_EQ(sound_mix_buffer[0], wrapped);
    EXPECT_EQ(sound_mix_buffer[1], wrapped);
}

TEST(SoundOutput, TwoMutesHoldOneSampleInEverySlot) {
    start_sound();
    // Each sample gets its own value, and left and right different ranges, so a wrong sample or
    // swapped channels would show.
    for (uint32_t i = 0; i < 882; ++i) {
        sound_mix_buffer[2 * i] = uint16_t(1000 + i);
        sound_mix_buffer[2 * i + 1] = uint16_t(5000 + i);
    }
    mix_output = sound_mix_buffer;
    mute_sound_output();
    // The first copies the block as it was; the buffer now holds its last sample.
    const uint16_t* slot0 = reinterpret_cast<const uint16_t*>(audio_ring.slot[0]);
    EXPECT_EQ(slot0[0], 1000);
    EXPECT_EQ(sound_mix_buffer[0], 1000 + 881);
    EXPECT_EQ(sound_mix_buffer[1], 5000 + 881);
    mute_sound_output();
    // The second mute copies the now constant buffer, so whichever slot is played next holds the
    // same steady level.
    for (int s = 0; s < AUDIO_RING_SLOTS; ++s) {
        const uint16_t* slot = reinterpret_cast<const uint16_t*>(audio_ring.slot[s]);
        for (uint32_t i = 0; i < 882; ++i) {
            ASSERT_EQ(slot[2 * i], 1000 + 881) << s << " " << i;
            ASSERT_EQ(slot[2 * i + 1], 5000 + 881) << s << " " << i;
        }
    }
}

TEST(SoundOutput, SilencePsgClearsRegisters) {
    start_sound(SOUND_STEREO16, 3);
    for (uint8_t r = 0; r < 16; ++r) psg_out(r, 0x0A);
    // Index 20 lies above the 16 registers that silencing clears in psg_port_regs, so this value
    // must survive, while psg_regs is cleared over all 32 entries.
    psg_port_regs[20] = 0x77;
    // Leaves register 9 selected, so that the 0 expected below can only come from the silencing.
    psg_out(9, 0x0B);
    silence_psg();
    for (int r = 0; r < 32; ++r) EXPECT_EQ(psg_regs[r], 0) << r;
    for (int r = 0; r < 16; ++r) EXPECT_EQ(psg_port_regs[r], 0) << r;
    EXPECT_EQ(psg_port_regs[20], 0x77);
    EXPECT_EQ(psg_selected_register, 0);
}

TEST(SoundOutput, DigiResSilenceWritesR7OfTheSelectedChip) {
    start_sound(SOUND_STEREO16, 3);
    digi_res = 1;
    cpu.tstates = 30000;
    silence_psg();
    EXPECT_EQ(psg_regs[7], 0xFF);
    EXPECT_EQ(psg_port_regs[7], 0xFF);
    EXPECT_EQ(psg_position, 0);  // the frame was rendered to its end

    for (int chip = 0; chip < 2; ++chip) {
        SCOPED_TRACE(chip);
        start_sound(SOUND_STEREO16, PSG_MODE_TURBO_SOUND);
        // Writing 0xFF as the register number selects the second chip, 0xFE the first. Entry 7
        // becomes 0xFF in both cases, entry 16 + 7 just when the second chip is selected.
        psg_out(chip ? 0xFF : 0xFE, 0);
        digi_res = 1;
        silence_psg();
        EXPECT_EQ(psg_regs[7], 0xFF);
        EXPECT_EQ(psg_regs[16 + 7], chip ? 0xFF : 0);
    }
    // With MAXSPEED only the stores.
    start_sound(SOUND_STEREO16, 3);
    // This write renders up to T-state 2,000 and leaves psg_position above 0. If silencing then
    // rendered to the frame's end, the position would be back at 0.
    psg_out(14, 0, 2000);
    digi_res = 1;
    max_speed = 1;
    silence_psg();
    EXPECT_EQ(psg_regs[7], 0xFF);
    EXPECT_NE(psg_position, 0);
}

TEST(SoundOutput, TurboDividesTheWriteTstate) {
    start_sound();
    turbo_active = 1;
    turbo_factor = 2;
    // Beyond the 71,680 T-states of a normal frame, as turbo allows: 100,000 / 2 = 50,000. With
    // turbo off the factor is ignored, though it is still 2.
    cpu.tstates = 100000;
    EXPECT_EQ(normal_speed_tstate(), 50000u);
    turbo_active = 0;
    EXPECT_EQ(normal_speed_tstate(), 100000u);
    // A negative T-state gives 0 instead of wrapping to a huge unsigned value.
    cpu.tstates = -3;
    EXPECT_EQ(normal_speed_tstate(), 0u);
}
