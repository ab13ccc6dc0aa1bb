// A silent chip's steps are skipped in whole cycles: the generators jump
// ahead by arithmetic and the samples are zeros. Both must be exactly what
// stepping gives, from any generator state, in every render mode.
#include "sound_fixture.h"
#include "sound/psg_render_modes.h"

#include <map>
#include <random>

namespace {

// Everything a step or a render call can change, in the order the hash
// chains below take it.
struct StatePart {
    const char* name;
    void* at;
    size_t size;
};
#define PART(g) StatePart{#g, &g, sizeof g}
const StatePart STATE[] = {
    PART(psg_regs),           PART(psg_tone_counters),     PART(psg_tone_flipflops),  PART(psg_noise_counters),
    PART(psg_noise_lfsr),     PART(psg_noise_pattern),     PART(psg_envelope_steps),  PART(psg_envelope_counters),
    PART(psg_envelope_levels), PART(psg_envelope_restart), PART(psg_ultrasonic),      PART(psg_channel_out),
    PART(psg_envelope_rows),  PART(psg_position),          PART(psg_phase),           PART(psg_output_index),
    PART(psg_partial_sums),   PART(psg_sample_buffer),
};
#undef PART

using PsgState = std::vector<uint8_t>;

PsgState capture() {
    PsgState s;
    for (const StatePart& p : STATE) {
        const uint8_t* bytes = static_cast<const uint8_t*>(p.at);
        s.insert(s.end(), bytes, bytes + p.size);
    }
    return s;
}

void restore(const PsgState& s) {
    size_t at = 0;
    for (const StatePart& p : STATE) {
        std::memcpy(p.at, s.data() + at, p.size);
        at += p.size;
    }
}

// Which part of the state differs, for the failure message.
std::string first_difference(const PsgState& a, const PsgState& b) {
    size_t at = 0;
    for (const StatePart& p : STATE) {
        if (std::memcmp(a.data() + at, b.data() + at, p.size) != 0) return p.name;
        at += p.size;
    }
    return "nothing";
}

// Counters anywhere in their range, often near the edges that wrap.
template <class T>
T edgy(std::mt19937& rng, uint32_t near) {
    switch (rng() % 4) {
    case 0: return T(rng());
    case 1: return T(near + rng() % 4 - 2);
    case 2: return T(~uint32_t(0) - rng() % 3);
    default: return T(rng() % 8);
    }
}

// A period register pair: often 0, 1 or near the ultrasonic thresholds
// (3, 4, 5), where the steps treat the counters apart.
void random_period(std::mt19937& rng, uint8_t* low, uint8_t* high) {
    switch (rng() % 4) {
    case 0: *low = uint8_t(rng() % 7), *high = 0; break;
    case 1: *low = uint8_t(rng()), *high = 0; break;
    default: break;  // as drawn
    }
}

// A random generator state; registers through the write masks.
void randomise_generators(std::mt19937& rng) {
    for (int j = 0; j < 32; ++j) psg_regs[j] = uint8_t(rng()) & psg_write_masks[j];
    for (int chip = 0; chip < 2; ++chip) {
        uint8_t* reg = psg_regs + 16 * chip;
        for (int n = 0; n < 3; ++n) random_period(rng, &reg[2 * n], &reg[2 * n + 1]);
        random_period(rng, &reg[11], &reg[12]);
        if (rng() % 4 == 0) reg[6] = uint8_t(rng() % 3);
        for (int n = 0; n < 3; ++n) {
            uint32_t period = reg[2 * n] | (reg[2 * n + 1] << 8);
            psg_tone_counters[chip][n] = edgy<uint16_t>(rng, period);
            psg_tone_flipflops[chip][n] = rng() % 2 ? 0xFF : 0;
        }
        psg_noise_counters[chip] = edgy<uint8_t>(rng, reg[6]);
        psg_noise_lfsr[chip] = rng() & 0x1FFFF;
        psg_noise_pattern[chip] = uint8_t(rng());
        psg_envelope_rows[chip] =
            rng() % 2 ? psg_envelope_table + 64 * (rng() % 16) : ym_envelope_table.data() + 128 * (rng() % 16);
        psg_envelope_steps[chip] = rng() % 3 ? uint8_t(rng() % 128) : uint8_t(rng());
        psg_envelope_counters[chip] = edgy<uint16_t>(rng, reg[11] | (reg[12] << 8));
        psg_envelope_levels[chip] = uint16_t(rng());
        psg_envelope_restart[chip] = rng() % 8 == 0;
    }
    for (uint8_t& u : psg_ultrasonic) u = uint8_t(rng() % 2);
    for (uint32_t& o : psg_channel_out) o = rng() % 65536;
}

// An amplitude register value: fixed 0 or the envelope as often as not,
// so that chips fall silent and sound again.
uint8_t random_amplitude(std::mt19937& rng) {
    switch (rng() % 4) {
    case 0:
    case 1: return 0;
    case 2: return 0x10;
    default: return uint8_t(rng() % 32);
    }
}

// Silences chip `chip`'s channels: fixed level 0, or the envelope. The
// envelope then often stands at 0 on a row that holds only 0 from its index
// on (silent), else at 0 anywhere on its row (silent only where the row
// stays 0).
void silence_channels(std::mt19937& rng, int chip, bool ym) {
    for (int n = 0; n < 3; ++n) psg_regs[16 * chip + 8 + n] = rng() % 3 ? 0 : 0x10;
    uint32_t entries = ym ? 128 : 64;
    if (rng() % 2) {
        // Shapes that end at 0: the first 32 (or 16) entries decide nothing.
        uint32_t shape = std::array<uint32_t, 4>{0, 4, 9, 15}[rng() % 4];
        psg_envelope_rows[chip] = (ym ? ym_envelope_table.data() : psg_envelope_table) + entries * shape;
        psg_envelope_steps[chip] = uint8_t((ym ? 33 : 17) + rng() % (ym ? 95 : 47));
        psg_envelope_levels[chip] = 0;
    } else if (rng() % 2) {
        // A 0 anywhere, on any shape: the ends of the ramps.
        const uint16_t* row = (ym ? ym_envelope_table.data() : psg_envelope_table) + entries * (rng() % 16);
        uint32_t step = rng() % entries;
        while (row[step] != 0) step = (step + 1) % entries;
        psg_envelope_rows[chip] = row;
        psg_envelope_steps[chip] = uint8_t(step);
        psg_envelope_levels[chip] = 0;
    }
}

struct Generator {
    const char* name;
    bool ym, turbo;
    void (*step)();
    bool (*silent)();
    void (*skip_silent)(uint32_t);
};
const Generator GENERATORS[] = {
    {"AY 44,100", false, false, step_once<AySteps44k>, AySteps44k::silent, AySteps44k::skip_silent},
    {"YM 44,100", true, false, step_once<YmSteps44k>, YmSteps44k::silent, YmSteps44k::skip_silent},
    {"AY 88,200", false, false, step_once<AySteps88k>, AySteps88k::silent, AySteps88k::skip_silent},
    {"YM 88,200", true, false, step_once<YmSteps88k>, YmSteps88k::silent, YmSteps88k::skip_silent},
    {"Turbo Sound", true, true, step_once<TurboSoundSteps>, TurboSoundSteps::silent, TurboSoundSteps::skip_silent},
};

// Whether the mode's chips are silent now.
bool mode_silent(const ModeCase& m) {
    if (m.mode == PSG_MODE_TURBO_SOUND) return TurboSoundSteps::silent();
    return m.ym ? YmSteps44k::silent() : AySteps44k::silent();
}

// A frame's register writes, levels often 0, short envelopes often; in
// Turbo Sound, chip selects among them (register 0xFE chip 0, 0xFF chip 1).
struct Write {
    int32_t tstate;
    uint8_t reg, value;
};
std::vector<Write> random_frame_writes(std::mt19937& rng, bool turbo) {
    std::vector<Write> writes;
    int32_t t = int32_t(rng() % 3000);
    while (t < int32_t(frame_length) + 40) {
        uint8_t reg = uint8_t(rng() % 17);
        uint8_t value = uint8_t(rng());
        if (reg >= 8 && reg <= 10) value = random_amplitude(rng);
        if (reg == 12 && rng() % 2) value = 0;
        if (turbo && rng() % 4 == 0) writes.push_back({t, uint8_t(rng() % 2 ? 0xFF : 0xFE), 0});
        writes.push_back({t, reg, value});
        // Mostly far apart, now and then close together (one draw, then the
        // other: the order of a % b's operands is not fixed).
        uint32_t gap = rng();
        t += int32_t(1 + gap % (rng() % 4 ? 9000 : 60));
    }
    return writes;
}

// Plays the writes through `write`; `after` runs after each register write.
template <class After>
void play_writes(const std::vector<Write>& writes, PsgRoutine write, After after) {
    for (const Write& w : writes) {
        if (w.reg >= 0xFE) {
            psg_chip_offset = w.reg == 0xFF ? 16 : 0;
            continue;
        }
        psg_write_register = w.reg;
        psg_write_value = w.value;
        psg_write_tstate = uint32_t(w.tstate);
        write();
        after();
    }
}

}  // namespace

// The noise register's runs of shifts against shifting one at a time; runs
// longer than any frame's against the register's period, 2^17 - 1 from every
// state but all ones, which shifts into itself.
TEST(PsgSilent, NoiseShiftRunsEndWhereShiftingOneByOneDoes) {
    auto shift = [](uint32_t s) { return ((s << 1) | ((~(s >> 16) ^ (s >> 13)) & 1)) & 0x1FFFF; };
    auto shifted = [&](uint32_t s, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) s = shift(s);
        return s;
    };
    constexpr uint32_t PERIOD = (1u << 17) - 1;
    for (uint32_t start : {0x00000u, 0x00001u, 0x1FFFEu, 0x12345u, 0x1FFFFu, 0xFFFE1234u}) {
        SCOPED_TRACE(testing::Message() << std::hex << start);
        for (uint32_t count : {1u, 13u, 14u, 112u, 113u, 5000u, 8191u, 8192u, PERIOD - 1, PERIOD, (1u << 20) + 3})
            ASSERT_EQ(skip_noise_shifts(start, count), shifted(start, count)) << count;
        EXPECT_EQ(skip_noise_shifts(start, 0), start);
        uint32_t s = start & 0x1FFFF;
        if (s == 0x1FFFF) {
            EXPECT_EQ(shift(s), s);
            continue;
        }
        ASSERT_EQ(shifted(s, PERIOD), s) << "not the full period";
        for (uint32_t count : {1u << 31, 3000000000u, 0xFFFFFFFFu})
            EXPECT_EQ(skip_noise_shifts(start, count), shifted(s, count % PERIOD)) << count;
    }
}

// From random states of silent chips, a run of steps skipped at once leaves
// every generator where stepping one by one does, outputs 0 included.
TEST(PsgSilent, SkippedStepsLeaveTheGeneratorsWhereSteppingDoes) {
    std::mt19937 rng(2205);
    for (const Generator& g : GENERATORS) {
        SCOPED_TRACE(g.name);
        uint32_t silent_cases = 0, with_envelope = 0;
        for (int k = 0; k < 4000; ++k) {
            randomise_generators(rng);
            silence_channels(rng, 0, g.ym);
            if (g.turbo) silence_channels(rng, 1, true);
            if (!g.silent()) continue;
            ++silent_cases;
            if ((psg_regs[8] | psg_regs[9] | psg_regs[10]) & 0x10) ++with_envelope;
            uint32_t steps = rng() % 2 ? 1 + rng() % 12 : 1 + rng() % 5000;
            PsgState start = capture();
            for (uint32_t i = 0; i < steps; ++i) {
                g.step();
                for (uint32_t o : psg_channel_out) ASSERT_EQ(o, 0u) << "a silent chip sounded in step " << i;
            }
            PsgState stepped = capture();
            restore(start);
            g.skip_silent(steps);
            PsgState skipped = capture();
            ASSERT_TRUE(skipped == stepped) << first_difference(skipped, stepped) << " differs after " << steps
                                            << " steps, case " << k;
        }
        EXPECT_GT(silent_cases, 1000u);
        EXPECT_GT(with_envelope, 300u);
    }
}

// Whole frames of random writes, the chips silent for stretches, in every
// render mode: the production routines against the same templates without
// the skip, sample for sample and in every piece of state. Levels are
// written 0 often, and envelopes restart and die away, so that within a
// frame the chips fall silent and sound again.
TEST(PsgSilent, RandomFramesRenderAsWithoutTheSkip) {
    static const auto full = psg_render::render_mode_table<false>();
    std::mt19937 rng(882);
    for (const ModeCase& m : all_modes()) {
        SCOPED_TRACE("mode " + std::to_string(m.mode));
        start_sound(m.rate, m.mode);
        bool turbo = m.mode == PSG_MODE_TURBO_SOUND;
        uint32_t mixed_frames = 0, silent_frames = 0;
        for (int frame = 0; frame < 300; ++frame) {
            randomise_generators(rng);
            psg_envelope_restart[0] = psg_envelope_restart[1] = 0;
            if (rng() % 2) {
                silence_channels(rng, 0, m.ym);
                if (turbo) silence_channels(rng, 1, true);
            }
            std::vector<Write> writes = random_frame_writes(rng, turbo);
            PsgState start = capture();
            uint32_t chip_offset = psg_chip_offset;
            bool was_silent = false, was_sounding = false;
            auto note = [&] { (mode_silent(m) ? was_silent : was_sounding) = true; };
            auto run = [&](const PsgRenderMode& routines) {
                restore(start);
                psg_chip_offset = chip_offset;
                note();
                play_writes(writes, routines.write, note);
                routines.frame_end();
                return capture();
            };
            PsgState reference = run(full[m.mode]);
            PsgState ours = run(psg_render_modes[m.mode]);
            ASSERT_TRUE(ours == reference) << first_difference(ours, reference) << " differs in frame " << frame;
            mixed_frames += was_silent && was_sounding;
            silent_frames += was_silent && !was_sounding;
        }
        EXPECT_GT(mixed_frames, 50u);
        EXPECT_GT(silent_frames, 10u);
    }
}

namespace {

// FNV-1a over the state, part by part.
struct Chain {
    uint64_t h = 14695981039346656037ull;
    void add(const void* data, size_t size) {
        for (size_t i = 0; i < size; ++i) h = (h ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211ull;
    }
    template <class T>
    void add(const T& v) {
        add(&v, sizeof v);
    }
    // Envelope rows as their offsets in their tables; the samples once a
    // frame is complete (every one is final by then).
    void add_state(bool samples) {
        for (const StatePart& p : STATE) {
            if (p.at == psg_envelope_rows) {
                for (const uint16_t* row : psg_envelope_rows) {
                    bool ay = row >= psg_envelope_table && row < psg_envelope_table + PSG_ENVELOPE_TABLE_SIZE;
                    add(int64_t(ay ? row - psg_envelope_table : 100000 + (row - ym_envelope_table.data())));
                }
            } else if (p.at != psg_sample_buffer || samples) {
                add(p.at, p.size);
            }
        }
    }
};

}  // namespace

// Frames of random writes in every mode, the generators sounding and silent,
// against hash chains recorded from the step-at-a-time render: any change to
// how the steps or the modes are computed must leave every sample and every
// piece of state as it was.
TEST(PsgSilent, RandomFramesMatchTheRecordedChains) {
    const std::map<uint8_t, uint64_t> recorded = {
        {2, 0x4d17be159d195003ull}, {3, 0xf967f13cf43910bdull}, {4, 0x626c0d52b628ee06ull},
        {5, 0xdea18106da341afeull}, {6, 0x1fcdcb07f6b3b885ull}, {7, 0x63b81d4edb96c638ull},
        {14, 0x4eccb1e994ce2c4full}, {15, 0xad74d39b61d233d4ull}, {16, 0xb09227b8dc9ac312ull},
        {17, 0x921f897648b718b7ull}, {18, 0x75dd4e69262cde6eull}, {19, 0x66cf3af7f0e70f6full},
        {26, 0xcbd5b0ebadae0349ull},
    };
    // Recorded with the chain printed below on a mismatch.
    std::mt19937 rng(4410);
    for (const ModeCase& m : all_modes()) {
        SCOPED_TRACE("mode " + std::to_string(m.mode));
        start_sound(m.rate, m.mode);
        bool turbo = m.mode == PSG_MODE_TURBO_SOUND;
        Chain chain;
        for (int frame = 0; frame < 400; ++frame) {
            // Now and then a fresh state; otherwise the frames run on.
            if (frame % 25 == 0) {
                randomise_generators(rng);
                if (rng() % 2) {
                    silence_channels(rng, 0, m.ym);
                    if (turbo) silence_channels(rng, 1, true);
                }
            }
            play_writes(random_frame_writes(rng, turbo), psg_write_routine, [&] { chain.add_state(false); });
            psg_frame_end_routine();
            chain.add_state(true);
        }
        psg_chip_offset = 0;
        EXPECT_EQ(chain.h, recorded.at(m.mode)) << "{" << int(m.mode) << ", 0x" << std::hex << chain.h << "ull},";
    }
}
