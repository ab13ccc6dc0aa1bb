// The generator steps as inline templates, so that each render mode's loop
// carries its own copy of the step with no call and no test of the mode.
#pragma once
#include <cstdint>

#include "sound/psg.h"

// One step of one chip. AY steps cover two half-ticks, YM steps one.
// SHIFT is 1 in Turbo Sound (each chip at half level); ADD makes the chip's
// outputs add to psg_channel_out instead of replacing them.
template <int CHIP, bool YM, uint32_t U, uint32_t SHIFT, bool ADD>
[[gnu::always_inline]] inline void psg_step() {
    const uint8_t* reg = psg_regs + 16 * CHIP;

    // Tone.
    for (int n = 0; n < 3; ++n) {
        uint32_t period = reg[2 * n] | (uint32_t(reg[2 * n + 1]) << 8);
        uint16_t counter = uint16_t(psg_tone_counters[CHIP][n] + (YM ? 1 : 2));
        uint8_t ultrasonic = period < U;
        psg_ultrasonic[n] = ultrasonic;
        if constexpr (YM) {
            if (counter >= period) {
                psg_tone_flipflops[CHIP][n] ^= 0xFF;
                counter = 0;
            }
        } else {
            if (!ultrasonic && counter >= period) {
                psg_tone_flipflops[CHIP][n] ^= 0xFF;
                counter = counter == period + 1 ? 1 : 0;
            }
        }
        psg_tone_counters[CHIP][n] = counter;
    }

    // Envelope. An index past its loop end (left by the other kind of step
    // before the restart has loaded a row of this kind) loops back as well.
    uint32_t env_period = reg[11] | (uint32_t(reg[12]) << 8);
    if (psg_envelope_counters[CHIP] >= env_period) {
        uint8_t step = psg_envelope_steps[CHIP];
        if constexpr (YM)
            step = step >= 127 ? 64 : step + 1;
        else
            step = step >= 63 ? 32 : step + 1;
        psg_envelope_steps[CHIP] = step;
        psg_envelope_counters[CHIP] = 0;
        psg_envelope_levels[CHIP] = psg_envelope_rows[CHIP][step];
    }
    psg_envelope_counters[CHIP] = uint16_t(psg_envelope_counters[CHIP] + 1);
    if (psg_envelope_restart[CHIP]) {
        psg_envelope_restart[CHIP] = 0;
        uint32_t shape = reg[13] & 15;
        psg_envelope_rows[CHIP] = YM ? ym_envelope_table.data() + 128 * shape : psg_envelope_table + 64 * shape;
        psg_envelope_steps[CHIP] = 0;
        psg_envelope_counters[CHIP] = 0;
        psg_envelope_levels[CHIP] = psg_envelope_rows[CHIP][0];
    }

    // Noise; on YM steps only when the pattern lets it.
    bool noise_runs = true;
    if constexpr (YM) {
        uint8_t pattern = psg_noise_pattern[CHIP];
        noise_runs = (pattern & 1) == 0;
        psg_noise_pattern[CHIP] = uint8_t((pattern >> 1) | (pattern << 7));
    }
    if (noise_runs) {
        if (psg_noise_counters[CHIP] >= reg[6]) {
            uint32_t lfsr = psg_noise_lfsr[CHIP];
            uint32_t bit = ((~lfsr >> 16) ^ (lfsr >> 13)) & 1;
            psg_noise_lfsr[CHIP] = ((lfsr << 1) | bit) & 0x1FFFF;
            psg_noise_counters[CHIP] = 0;
        }
        psg_noise_counters[CHIP] = uint8_t(psg_noise_counters[CHIP] + 1);
    }

    // Mixer.
    uint32_t noise = (psg_noise_lfsr[CHIP] >> 16) & 1;
    uint32_t mixer = reg[7];
    for (int n = 0; n < 3; ++n) {
        uint32_t amplitude = reg[8 + n];
        uint32_t level;
        if (amplitude & 0x10)
            level = psg_envelope_levels[CHIP];
        else
            level = YM ? ym_volume_table[2 * (amplitude & 15) + 1] : psg_volume_table[amplitude & 15];
        uint32_t ultrasonic = psg_ultrasonic[n];
        bool noise_gate = ((mixer >> (n + 3)) & 1) || noise;
        bool tone_gate = ((mixer >> n) & 1) || psg_tone_flipflops[CHIP][n] || ultrasonic;
        uint32_t out = noise_gate && tone_gate ? level >> (SHIFT + ultrasonic) : 0;
        if constexpr (ADD)
            psg_channel_out[n] += out;
        else
            psg_channel_out[n] = out;
    }
}

[[gnu::always_inline]] inline void step_ay_44k() { psg_step<0, false, 5, 0, false>(); }
[[gnu::always_inline]] inline void step_ym_44k() { psg_step<0, true, 5, 0, false>(); }
[[gnu::always_inline]] inline void step_ay_88k() { psg_step<0, false, 4, 0, false>(); }
[[gnu::always_inline]] inline void step_ym_88k() { psg_step<0, true, 3, 0, false>(); }
[[gnu::always_inline]] inline void step_turbo_sound() {
    psg_step<0, true, 5, 1, false>();
    psg_step<1, true, 5, 1, true>();
}
