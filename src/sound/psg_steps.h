// The generator steps as inline templates, so that each render mode's loop
// carries its own copy of the step with no call and no test of the mode.
#pragma once
#include <bit>
#include <cstdint>

#include "sound/psg.h"

// One chip's generator state in locals for a run of steps, loaded from the
// globals before the run and stored after it: the compiler keeps it in
// registers, where the globals (bytes among them, which may alias anything)
// would be stored and loaded again at every step. The registers do not
// change within a run, so what follows from them alone is worked out once.
template <int CHIP, bool YM, uint32_t U>
struct PsgChipRun {
    uint32_t period[3], counter[3], flipflop[3];
    uint32_t ultrasonic[3];
    uint32_t noise_off[3], tone_open[3];  // the mixer's gates that stay open
    uint32_t fixed_level[3], uses_envelope[3];
    uint32_t env_period, env_counter, env_step, env_level, restart;
    const uint16_t* env_row;
    const uint16_t* restart_row;
    uint32_t noise_period, noise_counter, lfsr, pattern;
    bool stepped;

    [[gnu::always_inline]] void load() {
        const uint8_t* reg = psg_regs + 16 * CHIP;
        for (int n = 0; n < 3; ++n) {
            period[n] = reg[2 * n] | (uint32_t(reg[2 * n + 1]) << 8);
            counter[n] = psg_tone_counters[CHIP][n];
            flipflop[n] = psg_tone_flipflops[CHIP][n];
            ultrasonic[n] = period[n] < U;
            noise_off[n] = (reg[7] >> (n + 3)) & 1;
            tone_open[n] = ((reg[7] >> n) & 1) | ultrasonic[n];
            uint32_t amplitude = reg[8 + n];
            uses_envelope[n] = amplitude & 0x10;
            fixed_level[n] = YM ? ym_volume_table[2 * (amplitude & 15) + 1] : psg_volume_table[amplitude & 15];
        }
        env_period = reg[11] | (uint32_t(reg[12]) << 8);
        env_counter = psg_envelope_counters[CHIP];
        env_step = psg_envelope_steps[CHIP];
        env_level = psg_envelope_levels[CHIP];
        env_row = psg_envelope_rows[CHIP];
        restart = psg_envelope_restart[CHIP];
        uint32_t shape = reg[13] & 15;
        restart_row = YM ? ym_envelope_table.data() + 128 * shape : psg_envelope_table + 64 * shape;
        noise_period = reg[6];
        noise_counter = psg_noise_counters[CHIP];
        lfsr = psg_noise_lfsr[CHIP];
        pattern = psg_noise_pattern[CHIP];
        stepped = false;
    }

    [[gnu::always_inline]] void store() const {
        for (int n = 0; n < 3; ++n) {
            psg_tone_counters[CHIP][n] = uint16_t(counter[n]);
            psg_tone_flipflops[CHIP][n] = uint8_t(flipflop[n]);
            if (stepped) psg_ultrasonic[n] = uint8_t(ultrasonic[n]);
        }
        psg_envelope_counters[CHIP] = uint16_t(env_counter);
        psg_envelope_steps[CHIP] = uint8_t(env_step);
        psg_envelope_levels[CHIP] = uint16_t(env_level);
        psg_envelope_rows[CHIP] = env_row;
        psg_envelope_restart[CHIP] = uint8_t(restart);
        psg_noise_counters[CHIP] = uint8_t(noise_counter);
        psg_noise_lfsr[CHIP] = lfsr;
        psg_noise_pattern[CHIP] = uint8_t(pattern);
    }

    // One step. AY steps cover two half-ticks, YM steps one. SHIFT is 1 in
    // Turbo Sound (each chip at half level); ADD makes the outputs add to
    // `out` instead of replacing them.
    template <uint32_t SHIFT, bool ADD>
    [[gnu::always_inline]] void step(uint32_t (&out)[3]) {
        stepped = true;
        // Tone.
        for (int n = 0; n < 3; ++n) {
            uint32_t c = (counter[n] + (YM ? 1 : 2)) & 0xFFFF;
            if constexpr (YM) {
                if (c >= period[n]) {
                    flipflop[n] ^= 0xFF;
                    c = 0;
                }
            } else {
                if (!ultrasonic[n] && c >= period[n]) {
                    flipflop[n] ^= 0xFF;
                    c = c == period[n] + 1 ? 1 : 0;
                }
            }
            counter[n] = c;
        }

        // Envelope. An index past its loop end (left by the other kind of
        // step before the restart has loaded a row of this kind) loops back
        // as well.
        if (env_counter >= env_period) {
            if constexpr (YM)
                env_step = env_step >= 127 ? 64 : env_step + 1;
            else
                env_step = env_step >= 63 ? 32 : env_step + 1;
            env_counter = 0;
            env_level = env_row[env_step];
        }
        env_counter = (env_counter + 1) & 0xFFFF;
        if (restart) {
            restart = 0;
            env_row = restart_row;
            env_step = 0;
            env_counter = 0;
            env_level = env_row[0];
        }

        // Noise; on YM steps only when the pattern lets it.
        bool noise_runs = true;
        if constexpr (YM) {
            noise_runs = (pattern & 1) == 0;
            pattern = ((pattern >> 1) | (pattern << 7)) & 0xFF;
        }
        if (noise_runs) {
            if (noise_counter >= noise_period) {
                uint32_t bit = ((~lfsr >> 16) ^ (lfsr >> 13)) & 1;
                lfsr = ((lfsr << 1) | bit) & 0x1FFFF;
                noise_counter = 0;
            }
            noise_counter = (noise_counter + 1) & 0xFF;
        }

        // Mixer.
        uint32_t noise = (lfsr >> 16) & 1;
        for (int n = 0; n < 3; ++n) {
            uint32_t level = uses_envelope[n] ? env_level : fixed_level[n];
            bool open = (noise_off[n] | noise) && (tone_open[n] | flipflop[n]);
            uint32_t o = open ? level >> (SHIFT + ultrasonic[n]) : 0;
            if constexpr (ADD)
                out[n] += o;
            else
                out[n] = o;
        }
    }
};

// ---- Many steps of a silent chip at once --------------------------------
//
// While no channel can sound, the outputs are 0 whatever the generators do,
// so a run of steps only has to leave the generators where stepping would:
// each counter advances by arithmetic instead of step by step.

// A counter that each step compares with its threshold (an event, and back
// to 0, when at or above it) and then counts up: the envelope and noise
// counters. Returns the events in `steps` steps.
template <class T>
inline uint32_t skip_compare_then_count(T& counter, uint32_t threshold, uint32_t steps) {
    if (steps == 0) return 0;
    uint32_t x = counter;
    uint32_t first = x >= threshold ? 1 : threshold - x + 1;
    if (steps < first) {
        counter = T(x + steps);
        return 0;
    }
    uint32_t period = threshold ? threshold : 1;
    uint32_t rest = steps - first;
    counter = T(1 + rest % period);
    return 1 + rest / period;
}

// The envelope's entry index after `count` advances: up to HI, then round
// LO..HI.
template <uint32_t LO, uint32_t HI>
inline uint32_t skip_envelope_steps(uint32_t step, uint32_t count) {
    if (step < HI) {
        uint32_t up = count < HI - step ? count : HI - step;
        step += up;
        count -= up;
    }
    if (count == 0) return step;
    return LO + (count - 1) % (HI - LO + 1);
}

// A shift of the noise register is affine over GF(2): s -> A s ^ c on its
// 17 bits. NoiseJumps holds the shift done 2^i times for every i, as the
// images of the 17 unit vectors and of 0, so that any number of shifts
// takes one such map per set bit of the number.
struct NoiseJump {
    uint32_t column[17], offset;

    constexpr uint32_t operator()(uint32_t s) const {
        uint32_t r = offset;
        for (uint32_t j = 0; j < 17; ++j) r ^= column[j] & (0u - ((s >> j) & 1));
        return r;
    }
};

struct NoiseJumps {
    NoiseJump power[32];

    constexpr NoiseJumps() : power{} {
        auto shift = [](uint32_t s) { return ((s << 1) | ((~(s >> 16) ^ (s >> 13)) & 1)) & 0x1FFFF; };
        NoiseJump& once = power[0];
        once.offset = shift(0);
        for (uint32_t j = 0; j < 17; ++j) once.column[j] = shift(1u << j) ^ once.offset;
        for (uint32_t i = 1; i < 32; ++i) {
            const NoiseJump& half = power[i - 1];
            power[i].offset = half(half.offset);
            for (uint32_t j = 0; j < 17; ++j) power[i].column[j] = half(half.column[j]) ^ half.offset;
        }
    }
};

inline constexpr NoiseJumps noise_jumps{};

// The noise register shifted `count` times. Up to 14 new bits depend only on
// the old register, so they are made at once; a long run (a silent chip's
// frame shifts it thousands of times) jumps.
inline uint32_t skip_noise_shifts(uint32_t lfsr, uint32_t count) {
    if (count > 8 * 14) {
        lfsr &= 0x1FFFF;
        for (uint32_t i = 0; count; ++i, count >>= 1)
            if (count & 1) lfsr = noise_jumps.power[i](lfsr);
        return lfsr;
    }
    while (count > 0) {
        uint32_t k = count < 14 ? count : 14;
        uint32_t bits = (~(lfsr >> (17 - k)) ^ (lfsr >> (14 - k))) & ((1u << k) - 1);
        lfsr = ((lfsr << k) | bits) & 0x1FFFF;
        count -= k;
    }
    return lfsr;
}

// A YM tone counter: count up, then flip and back to 0 at or above the
// period. Returns the flips.
inline uint32_t skip_ym_tone(uint16_t& counter, uint32_t period, uint32_t steps) {
    uint32_t flips = 0, x = counter;
    if (steps > 0 && x == 0xFFFF) {  // wraps to 0 first
        x = 0;
        --steps;
        if (period == 0) ++flips;
    }
    if (steps == 0) {
    } else if (period == 0) {
        flips += steps;
        x = 0;
    } else {
        uint32_t first = x + 1 >= period ? 1 : period - x;
        if (steps < first) {
            x += steps;
        } else {
            flips += 1 + (steps - first) / period;
            x = (steps - first) % period;
        }
    }
    counter = uint16_t(x);
    return flips;
}

// An AY tone counter above the ultrasonic threshold: count up by 2, then
// flip at or above the period and restart from 1 when exactly one past it,
// else from 0. Returns the flips.
inline uint32_t skip_ay_tone(uint16_t& counter, uint32_t period, uint32_t steps) {
    uint32_t x = counter;
    if (steps > 0 && x >= 0xFFFE) {  // wraps to 0 or 1, below the period
        x -= 0xFFFE;
        --steps;
    }
    uint32_t first = x + 2 >= period ? 1 : (period - x + 1) / 2;
    if (steps < first) {
        counter = uint16_t(x + 2 * steps);
        return 0;
    }
    uint32_t v = x + 2 * first;
    x = v == period + 1 ? 1 : 0;
    uint32_t flips = 1, rest = steps - first;
    if (period % 2 == 0) {
        // From 0 back to 0, or from 1 back to 1, every period / 2 steps.
        uint32_t q = period / 2;
        flips += rest / q;
        x += 2 * (rest % q);
    } else {
        // From 0 to 1 in (period + 1) / 2 steps, from 1 to 0 in (period - 1) / 2.
        flips += 2 * (rest / period);
        rest %= period;
        uint32_t next = x == 0 ? (period + 1) / 2 : (period - 1) / 2;
        if (rest >= next) {
            ++flips;
            rest -= next;
            x ^= 1;
        }
        x += 2 * rest;
    }
    counter = uint16_t(x);
    return flips;
}

// Whether no channel of the chip can sound over any run of steps from now:
// each channel at fixed level 0 (level 0 is 0 in both volume tables), or on
// an envelope that stands at 0 and holds only 0 from here on, with no
// restart pending (the restart's row starts a ramp).
template <int CHIP, bool YM>
inline bool psg_chip_silent() {
    constexpr uint32_t LO = YM ? 64 : 32, HI = YM ? 127 : 63;
    const uint8_t* reg = psg_regs + 16 * CHIP;
    bool envelope_used = false;
    for (int n = 0; n < 3; ++n) {
        uint8_t amplitude = reg[8 + n];
        if (amplitude & 0x10) envelope_used = true;
        else if (amplitude & 15) return false;
    }
    if (!envelope_used) return true;
    if (psg_envelope_restart[CHIP] || psg_envelope_levels[CHIP] != 0) return false;
    uint32_t step = psg_envelope_steps[CHIP];
    const uint16_t* row = psg_envelope_rows[CHIP];
    for (uint32_t k = step < LO ? step + 1 : LO; k <= HI; ++k)
        if (row[k]) return false;
    return true;
}

// The envelope over `steps` steps: it advances when the counter reaches the
// period. A pending restart takes effect in the first step and overwrites
// all that step's advance could change.
template <int CHIP, bool YM>
inline void skip_envelope(uint32_t period, uint32_t steps) {
    if (psg_envelope_restart[CHIP]) {
        psg_envelope_restart[CHIP] = 0;
        uint32_t shape = psg_regs[16 * CHIP + 13] & 15;
        psg_envelope_rows[CHIP] = YM ? ym_envelope_table.data() + 128 * shape : psg_envelope_table + 64 * shape;
        psg_envelope_steps[CHIP] = 0;
        psg_envelope_counters[CHIP] = 0;
        psg_envelope_levels[CHIP] = psg_envelope_rows[CHIP][0];
        --steps;
    }
    uint32_t advances = skip_compare_then_count(psg_envelope_counters[CHIP], period, steps);
    if (advances) {
        uint32_t step = YM ? skip_envelope_steps<64, 127>(psg_envelope_steps[CHIP], advances)
                           : skip_envelope_steps<32, 63>(psg_envelope_steps[CHIP], advances);
        psg_envelope_steps[CHIP] = uint8_t(step);
        psg_envelope_levels[CHIP] = psg_envelope_rows[CHIP][step];
    }
}

// `steps` (at least 1) steps of a silent chip (psg_chip_silent), its
// outputs not made.
template <int CHIP, bool YM, uint32_t U>
inline void skip_silent_psg_steps(uint32_t steps) {
    const uint8_t* reg = psg_regs + 16 * CHIP;
    for (int n = 0; n < 3; ++n) {
        uint32_t period = reg[2 * n] | (uint32_t(reg[2 * n + 1]) << 8);
        uint16_t& counter = psg_tone_counters[CHIP][n];
        psg_ultrasonic[n] = period < U;
        uint32_t flips;
        if constexpr (YM) {
            flips = skip_ym_tone(counter, period, steps);
        } else if (period < U) {
            counter = uint16_t(counter + 2 * steps);
            flips = 0;
        } else {
            flips = skip_ay_tone(counter, period, steps);
        }
        if (flips & 1) psg_tone_flipflops[CHIP][n] ^= 0xFF;
    }

    skip_envelope<CHIP, YM>(reg[11] | (uint32_t(reg[12]) << 8), steps);

    uint32_t noise_steps = steps;
    if constexpr (YM) {
        // Step i looks at bit i mod 8 of the pattern; the noise runs on 0s.
        uint32_t pattern = psg_noise_pattern[CHIP], tail = steps % 8;
        noise_steps = (steps / 8) * (8 - uint32_t(std::popcount(pattern))) +
                      (tail - uint32_t(std::popcount(pattern & ((1u << tail) - 1))));
        psg_noise_pattern[CHIP] = uint8_t(tail ? (pattern >> tail) | (pattern << (8 - tail)) : pattern);
    }
    uint32_t shifts = skip_compare_then_count(psg_noise_counters[CHIP], reg[6], noise_steps);
    psg_noise_lfsr[CHIP] = skip_noise_shifts(psg_noise_lfsr[CHIP], shifts);
}

// A render mode's generator: a run of steps on its chips' state in locals
// (the outputs of the last step in `out`), whether it is silent, and a run
// of silent steps (outputs 0).
template <bool YM, uint32_t U>
struct OneChipSteps {
    struct Run {
        PsgChipRun<0, YM, U> chip;
        uint32_t out[3];
        [[gnu::always_inline]] void load() {
            chip.load();
            for (int n = 0; n < 3; ++n) out[n] = psg_channel_out[n];
        }
        [[gnu::always_inline]] void step() { chip.template step<0, false>(out); }
        [[gnu::always_inline]] void store() const {
            chip.store();
            for (int n = 0; n < 3; ++n) psg_channel_out[n] = out[n];
        }
    };
    static bool silent() { return psg_chip_silent<0, YM>(); }
    static void skip_silent(uint32_t steps) {
        skip_silent_psg_steps<0, YM, U>(steps);
        for (uint32_t& out : psg_channel_out) out = 0;
    }
};
struct TurboSoundSteps {
    struct Run {
        PsgChipRun<0, true, 5> chip0;
        PsgChipRun<1, true, 5> chip1;
        uint32_t out[3];
        [[gnu::always_inline]] void load() {
            chip0.load();
            chip1.load();
            for (int n = 0; n < 3; ++n) out[n] = psg_channel_out[n];
        }
        [[gnu::always_inline]] void step() {
            chip0.step<1, false>(out);
            chip1.step<1, true>(out);
        }
        [[gnu::always_inline]] void store() const {
            chip0.store();
            chip1.store();  // its ultrasonic flags stay, as after its step
            for (int n = 0; n < 3; ++n) psg_channel_out[n] = out[n];
        }
    };
    static bool silent() { return psg_chip_silent<0, true>() && psg_chip_silent<1, true>(); }
    static void skip_silent(uint32_t steps) {
        skip_silent_psg_steps<0, true, 5>(steps);
        skip_silent_psg_steps<1, true, 5>(steps);  // its ultrasonic flags stay, as its step's do
        for (uint32_t& out : psg_channel_out) out = 0;
    }
};
using AySteps44k = OneChipSteps<false, 5>;
using YmSteps44k = OneChipSteps<true, 5>;
using AySteps88k = OneChipSteps<false, 4>;
using YmSteps88k = OneChipSteps<true, 3>;

// One step on the globals.
template <class GEN>
[[gnu::always_inline]] inline void step_once() {
    typename GEN::Run run;
    run.load();
    run.step();
    run.store();
}
