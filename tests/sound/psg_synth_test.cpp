// Generator steps: tone counters, ultrasonic channels, noise and envelopes.
#include "sound_fixture.h"

namespace {

// Stores masked values straight into the register array, in list order. No port write takes place,
// so a test that needs an envelope restart raises that flag itself.
void set_regs(std::initializer_list<std::pair<int, uint8_t>> values) {
    for (auto [r, v] : values) psg_regs[r] = v & psg_write_masks[r];
}

// Steps between the flip-flop's changes of channel A over `count` changes.
std::vector<int> toggle_gaps(void (*step)(), int count) {
    std::vector<int> gaps;
    // The first gap counts from the call, so it depends on where the counter stands then;
    // ToneTogglePatterns runs start_sound before every case.
    uint8_t last = psg_tone_flipflops[0][0];
    int since = 0;
    while (int(gaps.size()) < count) {
        step();
        ++since;
        if (psg_tone_flipflops[0][0] != last) {
            last = psg_tone_flipflops[0][0];
            gaps.push_back(since);
            since = 0;
        }
        // A frozen flip-flop would keep this loop going for good. Giving up returns a short list,
        // which fails the caller's comparison.
        if (since > 100000) break;
    }
    return gaps;
}

}  // namespace

TEST(PsgSynth, ToneTogglePatterns) {
    struct Case {
        void (*step)();
        uint8_t period;
        std::vector<int> gaps;
    };
    // In the AY rows the counter gains 2 per step and an overshoot of one carries over. Period 5
    // runs 2, 4, 6, toggles and restarts from 1, then 3, 5, toggles and restarts from 0: gaps 3
    // and 2. The YM rows gain 1 per step, so the gap equals the period, with 0 acting as 1.
    const Case cases[] = {
        {tick_ay_44k, 5, {3, 2, 3, 2, 3, 2}},
        {tick_ay_44k, 7, {4, 3, 4, 3}},
        {tick_ay_44k, 9, {5, 4, 5, 4}},
        {tick_ay_44k, 6, {3, 3, 3, 3}},
        {tick_ay_44k, 8, {4, 4, 4}},
        {tick_ay_88k, 4, {2, 2, 2}},  // not ultrasonic at 88,200 (threshold 4)
        {tick_ym_44k, 5, {5, 5, 5}},
        {tick_ym_44k, 1, {1, 1, 1}},
        {tick_ym_44k, 0, {1, 1, 1}},
        {tick_ym_88k, 3, {3, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.period));
        start_sound();
        // Mixer bits are active low: 0x3E clears bit 0 alone, which leaves tone A on and the
        // noises off.
        set_regs({{0, c.period}, {7, 0x3E}, {8, 15}});
        EXPECT_EQ(toggle_gaps(c.step, int(c.gaps.size())), c.gaps);
    }
}

TEST(PsgSynth, UltrasonicChannelsSoundAtHalfLevelWithFrozenAyFlipFlop) {
    struct Case {
        void (*step)();
        uint8_t period;
        uint8_t mixer;
        bool ultrasonic;
    };
    // The limit depends on the chip and the rate. AY period 4 is ultrasonic at 44k and 5 is not;
    // at 88k period 3 is and 4 is not. For tick_ym_88k the limit falls between 2 and 3.
    const Case cases[] = {
        {tick_ay_44k, 0, 0x3E, true},  {tick_ay_44k, 1, 0x3E, true}, {tick_ay_44k, 4, 0x3E, true},
        {tick_ay_44k, 4, 0x3F, true},  // tone switched off: still half level
        {tick_ay_44k, 5, 0x3F, false}, {tick_ay_88k, 3, 0x3E, true}, {tick_ay_88k, 4, 0x3F, false},
        {tick_ym_44k, 0, 0x3E, true},  {tick_ym_44k, 4, 0x3F, true}, {tick_ym_88k, 2, 0x3E, true},
        {tick_ym_88k, 3, 0x3F, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "period " << int(c.period) << " mixer " << int(c.mixer));
        start_sound();
        set_regs({{0, c.period}, {7, c.mixer}, {8, 15}});
        // The frozen flip-flop is checked for the AY alone: ToneTogglePatterns expects tick_ym_44k
        // to go on toggling at periods 0 and 1, which are ultrasonic too.
        bool ay = c.step == tick_ay_44k || c.step == tick_ay_88k;
        for (int i = 0; i < 50; ++i) {
            c.step();
            EXPECT_EQ(psg_ultrasonic[0], c.ultrasonic ? 1 : 0);
            if (c.ultrasonic) {
                // 65535 >> 1 is 32767, a steady level that has to hold from the first step to the
                // last.
                EXPECT_EQ(psg_channel_out[0], 65535u >> 1);
                if (ay) {
                    EXPECT_EQ(psg_tone_flipflops[0][0], 0);
                }
            } else if (c.mixer == 0x3F) {
                // With tone and noise both off the gate stays open, so the channel puts out its
                // full volume instead of a square wave.
                EXPECT_EQ(psg_channel_out[0], 65535u);
            }
        }
    }
}

TEST(PsgSynth, LoweringThePeriodBelowTheCounter) {
    // AY: counter at 9 with period 20; period 8 then toggles at the next
    // step (counter 11) and the count restarts from 0.
    start_sound();
    set_regs({{0, 20}, {7, 0x3E}, {8, 15}});
    psg_tone_counters[0][0] = 9;
    // 9 + 2 = 11 is more than one past the new period 8, so nothing carries over, unlike the
    // overshoot of exactly one tested below.
    psg_regs[0] = 8;
    tick_ay_44k();
    EXPECT_EQ(psg_tone_flipflops[0][0], 0xFF);
    EXPECT_EQ(psg_tone_counters[0][0], 0);
    // Counter at exactly the new period + 1 after the step: restarts from 1.
    psg_tone_counters[0][0] = 7;
    psg_regs[0] = 8;
    tick_ay_44k();
    EXPECT_EQ(psg_tone_flipflops[0][0], 0);
    EXPECT_EQ(psg_tone_counters[0][0], 1);
    // YM: from 0.
    psg_tone_counters[0][0] = 30;
    // Period 8 is still set. One YM step takes the counter from 30 to 31, far past it, and that
    // must toggle at once rather than wait for a wrap.
    tick_ym_44k();
    EXPECT_EQ(psg_tone_flipflops[0][0], 0xFF);
    EXPECT_EQ(psg_tone_counters[0][0], 0);
}

TEST(PsgSynth, NoiseShiftRegisterAndPeriodZeroAsOne) {
    // Hand-derived: new bit = NOT bit 16 XOR bit 13, shifted in at bit 0.
    start_sound();
    set_regs({{6, 0}});
    EXPECT_EQ(psg_noise_lfsr[0], 0xFFFFu);
    tick_ay_44k();
    // Bit 16 of 0x0FFFF is 0 and bit 13 is 1, so the new bit is 1 XOR 1 = 0. In the next two steps
    // bit 16 is 1, the new bit is 0 XOR 1 = 1, and the 17-bit register drops its old top bit.
    EXPECT_EQ(psg_noise_lfsr[0], 0x1FFFEu);
    tick_ay_44k();
    EXPECT_EQ(psg_noise_lfsr[0], 0x1FFFDu);
    tick_ay_44k();
    EXPECT_EQ(psg_noise_lfsr[0], 0x1FFFBu);

    struct Case {
        void (*step)();
        uint8_t period;
        int shifts_in_60;
    };
    // The AY shifts once every period steps, 60 / 3 = 20, while the YM takes twice as long, 60 /
    // (2 x 2) = 15.
    const Case cases[] = {
        {tick_ay_44k, 0, 60}, {tick_ay_44k, 1, 60}, {tick_ay_44k, 2, 30}, {tick_ay_44k, 3, 20},
        {tick_ym_44k, 0, 30}, {tick_ym_44k, 1, 30}, {tick_ym_44k, 2, 15}, {tick_ym_88k, 0, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.period));
        start_sound();
        set_regs({{6, c.period}});
        int shifts = 0;
        for (int i = 0; i < 60; ++i) {
            uint32_t before = psg_noise_lfsr[0];
            uint8_t counter = psg_noise_counters[0];
            c.step();
            // A shift shows as a changed register or as a counter that fell back; a step with both
            // signs counts once.
            if (psg_noise_lfsr[0] != before || psg_noise_counters[0] < counter) ++shifts;
        }
        EXPECT_EQ(shifts, c.shifts_in_60);
    }
}

TEST(PsgSynth, NoiseGatesTheChannel) {
    start_sound();
    // Tone period 100 keeps channel A out of the ultrasonic range, where it would sit at half
    // level and hide the noise.
    set_regs({{0, 100}, {7, 0x37}, {8, 15}, {6, 0}});  // A: noise on, tone off
    int high = 0, low = 0;
    for (int i = 0; i < 200; ++i) {
        tick_ay_44k();
        // Read after the step, because the output has to follow bit 16 as this same step left it.
        uint32_t expect = (psg_noise_lfsr[0] >> 16) & 1 ? 65535u : 0u;
        EXPECT_EQ(psg_channel_out[0], expect);
        (expect ? high : low)++;
    }
    // Both levels must turn up often, or a noise bit stuck at one value would pass the comparison
    // above.
    EXPECT_GT(high, 20);
    EXPECT_GT(low, 20);
}

namespace {

// Envelope levels seen step by step after a restart, as indices into the
// chip's volume table.
std::vector<uint16_t> envelope_run(void (*step)(), uint8_t shape, uint16_t period, int steps) {
    start_sound();
    // The period is split over two registers: 300 is 0x012C, so R11 gets 0x2C and R12 gets 0x01.
    set_regs({{11, uint8_t(period)}, {12, uint8_t(period >> 8)}, {13, shape}});
    // set_regs stores the shape without restarting the envelope, so the restart is requested here,
    // before the first step.
    psg_envelope_restart[0] = 1;
    std::vector<uint16_t> levels;
    for (int i = 0; i < steps; ++i) {
        step();
        // These are output levels, so callers turn their index lists into volume table entries
        // before they compare.
        levels.push_back(psg_envelope_levels[0]);
    }
    return levels;
}

std::vector<int> ramp(int from, int to) {
    std::vector<int> r;
    // Both ends are included. The value is stored before the test for the end, so equal ends give
    // one element.
    for (int v = from;; v += from < to ? 1 : -1) {
        r.push_back(v);
        if (v == to) break;
    }
    return r;
}

std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::vector<int> repeat(const std::vector<int>& part, int times) {
    std::vector<int> all;
    for (int i = 0; i < times; ++i) all.insert(all.end(), part.begin(), part.end());
    return all;
}

}  // namespace

TEST(PsgSynth, YmEnvelopeShapes) {
    // Drawn from the YM2149 shape chart: \ falls 31..0, / rises 0..31; the
    // first level is held for one extra step.
    const std::vector<int> fall = ramp(31, 0), rise = ramp(0, 31);
    struct Case {
        uint8_t shape;
        std::vector<int> levels;
    };
    // Shapes 0 to 7 run one ramp and stay at 0. From 8 on, bit 0 holds after the first ramp and
    // bit 1 alternates the direction. Shape 11 has both, so it falls to 0 and then holds the
    // opposite end, 31.
    const Case cases[] = {
        {0, join({{31}, fall, std::vector<int>(64, 0)})},
        {3, join({{31}, fall, std::vector<int>(64, 0)})},
        {4, join({{0}, rise, std::vector<int>(64, 0)})},
        {7, join({{0}, rise, std::vector<int>(64, 0)})},
        {8, join({{31}, repeat(fall, 4)})},
        {9, join({{31}, fall, std::vector<int>(64, 0)})},
        {10, join({{31}, fall, rise, fall, rise})},
        {11, join({{31}, fall, std::vector<int>(64, 31)})},
        {12, join({{0}, repeat(rise, 4)})},
        {13, join({{0}, rise, std::vector<int>(64, 31)})},
        {14, join({{0}, rise, fall, rise, fall})},
        {15, join({{0}, rise, std::vector<int>(64, 0)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.shape));
        // Period 0 behaves as 1: one level per step.
        std::vector<uint16_t> got = envelope_run(tick_ym_44k, c.shape, 0, int(c.levels.size()));
        std::vector<uint16_t> want;
        for (int l : c.levels) want.push_back(ym_volume_table[l]);
        EXPECT_EQ(got, want);
    }
}

TEST(PsgSynth, AyEnvelopeShapes) {
    const std::vector<int> fall = ramp(15, 0), rise = ramp(0, 15);
    struct Case {
        uint8_t shape;
        std::vector<int> levels;
    };
    const Case cases[] = {
        {0, join({fall, std::vector<int>(48, 0)})},
        {4, join({rise, std::vector<int>(48, 0)})},
        {8, repeat(fall, 5)},
        {9, join({fall, std::vector<int>(48, 0)})},
        {10, join({fall, rise, fall, rise, fall})},
        {11, join({fall, std::vector<int>(48, 15)})},
        {12, repeat(rise, 5)},
        {13, join({rise, std::vector<int>(48, 15)})},
        {14, join({rise, fall, rise, fall, rise})},
        {15, join({rise, std::vector<int>(48, 0)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.shape));
        // With period 0 the first level lasts 0 + 1 = 1 step, the same as the later ones, so the
        // lists need no extra first entry.
        std::vector<uint16_t> got = envelope_run(tick_ay_44k, c.shape, 0, int(c.levels.size()));
        std::vector<uint16_t> want;
        for (int l : c.levels) want.push_back(psg_volume_table[l]);
        EXPECT_EQ(got, want);
    }
}

TEST(PsgSynth, EnvelopeLevelDurations) {
    // After a restart the first level lasts E + 1 steps, every later one E.
    for (uint16_t e : {1, 2, 5, 300}) {
        SCOPED_TRACE(e);
        // Six runs take (E + 1) + 5E = 6E + 1 steps, and one more step shows the change that
        // closes the sixth. For E = 2 that is 13 + 1 = 14.
        std::vector<uint16_t> levels = envelope_run(tick_ay_44k, 12, e, 6 * e + 2);
        std::vector<int> runs;
        int run = 1;
        for (size_t i = 1; i < levels.size(); ++i) {
            if (levels[i] == levels[i - 1]) {
                ++run;
            } else {
                runs.push_back(run);
                run = 1;
            }
        }
        // The run still open at the end is not stored. The assertion stops the test before the
        // indexing below could go past the vector.
        ASSERT_GE(runs.size(), 4u);
        EXPECT_EQ(runs[0], e + 1);
        EXPECT_EQ(runs[1], e);
        EXPECT_EQ(runs[2], e);
    }
}

TEST(PsgSynth, EnvelopeLevelDrivesChannelAndFixedLevelIsIgnored) {
    start_sound();
    // Bit 4 of R8 selects the envelope, while the low bits hold 15. If that fixed level were used,
    // the first check would read 65535 instead of 0.
    set_regs({{0, 100}, {7, 0x3F}, {8, 0x1F}, {13, 13}});
    psg_envelope_restart[0] = 1;
    tick_ay_44k();
    EXPECT_EQ(psg_channel_out[0], 0u);  // shape 13 starts at level 0
    // Enough steps to pass the 16-level ramp and reach the top level that shape 13 holds.
    for (int i = 0; i < 40; ++i) tick_ay_44k();
    EXPECT_EQ(psg_channel_out[0], 65535u);
}

TEST(PsgSynth, TurboChip1EnvelopeBeforeItsFirstR13Write) {
    // Chip 1 stays on row 0 of the AY table, stepped the YM way: entries 33
    // to 127 of that array, then back to 64.
    start_sound(SOUND_STEREO16, PSG_MODE_TURBO_SOUND);
    std::vector<uint16_t> got, want;
    // 95 entries for the first pass and 64 for the second make 159 steps, enough to show the wrap
    // from 127 to 64 and the whole second pass.
    for (int i = 33; i <= 127; ++i) want.push_back(psg_envelope_table[i]);
    for (int i = 64; i <= 127; ++i) want.push_back(psg_envelope_table[i]);
    for (size_t i = 0; i < want.size(); ++i) {
        tick_turbo_sound();
        got.push_back(psg_envelope_levels[1]);
    }
    EXPECT_EQ(got, want);
    // Which is row 1's falling ramp and 48 zero levels.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(psg_envelope_table[64 + i], psg_volume_table[15 - i]);
    for (int i = 80; i < 128; ++i) EXPECT_EQ(psg_envelope_table[i], 0);
}

TEST(PsgSynth, TickTable) {
    start_sound();
    EXPECT_EQ(psg_tick_of(0), 0u);
    // Rounded down: 71,679 x 4,410 / 71,680 = 4,409.94. One T-state later the quotient is 4,410,
    // which is held at the last tick, 4,409.
    EXPECT_EQ(psg_tick_of(71679), 4409u);
    EXPECT_EQ(psg_tick_of(71680), 4409u);
    EXPECT_EQ(psg_tick_of(71729), 4409u);
    EXPECT_EQ(psg_tick_of(71730), 4409u);  // clamped to the last
    EXPECT_EQ(psg_tick_of(1000000), 4409u);
    EXPECT_EQ(psg_tick_table_last, 71729u);
    EXPECT_EQ(psg_tick_of(35840), 2205u);
    EXPECT_EQ(psg_tick_of(16), 0u);  // 16 x 4,410 / 71,680 = 0.98
    EXPECT_EQ(psg_tick_of(17), 1u);
    // Arguments past the storage are clamped to it.
    build_psg_tables(1000000, 50);
    EXPECT_EQ(psg_tick_table_last, PSG_TICK_TABLE_SIZE - 1);
    // Zero and negative arguments leave a table of one entry, so a lookup at 5 is clamped to index
    // 0. These rebuilds replace the table the checks above rely on, so they come last.
    build_psg_tables(0, -5);
    EXPECT_EQ(psg_tick_table_last, 0u);
    EXPECT_EQ(psg_tick_of(5), 0u);
}
