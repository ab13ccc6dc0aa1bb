// The render modes as templates, one per family, stereo layout and
// generator (psg_render.cpp instantiates them into psg_render_modes).
#pragma once
#include <array>
#include <cstdint>
#include <cstring>

#include "sound/psg.h"
#include "sound/psg_steps.h"

namespace psg_render {

enum Family { AY_44K, YM_44K, AY_88K, YM_88K };

constexpr bool is_ay(int family) { return family == AY_44K || family == AY_88K; }
// The shift balances the steps summed per sample: 2.5, 5, 1.25 and 2.5 in the order of Family.
// Divided by 32, 64, 16 and 32 they all give 5/64, so the modes are equally loud. A change to the
// shares needs a matching change here.
constexpr uint32_t final_shift(int family) {
    return family == AY_44K ? 5 : family == YM_44K ? 6 : family == AY_88K ? 4 : 5;
}

// Channels placed left, centre and right by layout 0 ACB, 1 ABC, 2 BAC.
constexpr int left_channel[3] = {0, 0, 1};
constexpr int centre_channel[3] = {2, 1, 0};
constexpr int right_channel[3] = {1, 2, 2};

struct Sums {
    uint32_t left, right, centre;
};

template <int FAMILY>
[[gnu::always_inline]] inline void emit_sample(const Sums& s, uint32_t& out) {
    constexpr uint32_t k = final_shift(FAMILY);
    uint32_t half_centre = s.centre >> 1;
    // The centre channel goes to both sides at 1/2 + 1/8 of its level, so 800 adds 500 to each;
    // the opposite side adds a quarter.
    uint32_t both = half_centre + (half_centre >> 2);
    psg_sample_buffer[out / 2] = uint16_t((s.left + both + (s.right >> 2)) >> k);
    psg_sample_buffer[out / 2 + 1] = uint16_t((s.right + both + (s.left >> 2)) >> k);
    // The offset counts bytes, and a stereo sample is two 16-bit values.
    out += 4;
}

// How the output of step PHASE of a cycle is shared among the samples.
template <int FAMILY, int PHASE>
[[gnu::always_inline]] inline uint32_t share_before(uint32_t o) {
    // Five steps are spread evenly over a cycle's samples, so a step on a boundary is split. In
    // AY_44K a sample spans 2.5 steps: steps 0, 1 and half of 2, then the other half with 3 and 4.
    if constexpr (PHASE == 0) return o;
    if constexpr (FAMILY == YM_44K) return o;
    if constexpr (FAMILY == AY_44K || FAMILY == YM_88K) return PHASE == 2 ? o >> 1 : o;
    // AY, 88,200
    if constexpr (PHASE == 1) return o >> 2;
    // In AY_88K a sample spans 1.25 steps, and steps 1, 2 and 3 give 1/4, 1/2 and 3/4 to the
    // sample they complete. share_after passes on the rest.
    if constexpr (PHASE == 2) return o >> 1;
    if constexpr (PHASE == 3) return o - (o >> 2);
    return o;
}
// The share that starts the next sample when step PHASE completes one.
template <int FAMILY, int PHASE>
[[gnu::always_inline]] inline uint32_t share_after(uint32_t o) {
    if constexpr (FAMILY == AY_88K) {
        // Subtracting the quarter, instead of computing three quarters directly, makes both shares
        // add up to the step's whole output despite truncation.
        if constexpr (PHASE == 1) return o - (o >> 2);
        if constexpr (PHASE == 2) return o >> 1;
        return o >> 2;
    }
    return o >> 1;
}
template <int FAMILY, int PHASE>
constexpr bool completes_sample() {
    // Step 4 completes a sample in each family, so nothing is carried from one cycle into the
    // next.
    if (PHASE == 4) return true;
    if (FAMILY == YM_44K) return false;
    if (FAMILY == AY_88K) return PHASE >= 1;
    return PHASE == 2;
}

template <int FAMILY, int LAYOUT, class RUN, int PHASE>
[[gnu::always_inline]] inline void render_phase(RUN& run, Sums& s, uint32_t& out) {
    run.step();
    uint32_t ol = run.out[left_channel[LAYOUT]];
    uint32_t orr = run.out[right_channel[LAYOUT]];
    uint32_t om = run.out[centre_channel[LAYOUT]];
    if constexpr (PHASE == 0) {
        // Assigned rather than added, because a cycle starts with empty sums.
        s = {ol, orr, om};
    } else {
        s.left += share_before<FAMILY, PHASE>(ol);
        s.right += share_before<FAMILY, PHASE>(orr);
        s.centre += share_before<FAMILY, PHASE>(om);
    }
    if constexpr (completes_sample<FAMILY, PHASE>()) {
        emit_sample<FAMILY>(s, out);
        if constexpr (PHASE != 4)
            s = {share_after<FAMILY, PHASE>(ol), share_after<FAMILY, PHASE>(orr),
                 share_after<FAMILY, PHASE>(om)};
    }
}

// Step PHASE of the five-step cycle, when it is its turn and steps remain.
template <int FAMILY, int LAYOUT, class RUN, int PHASE>
[[gnu::always_inline]] inline void step_if_due(RUN& run, Sums& s, uint32_t& out, uint32_t& steps, uint8_t& phase) {
    // Calls for successive phases can be chained: each one that runs makes the next due, and the
    // chain stops doing anything once the steps run out.
    if (phase != PHASE || steps == 0) return;
    --steps;
    render_phase<FAMILY, LAYOUT, RUN, PHASE>(run, s, out);
    phase = PHASE == 4 ? 0 : PHASE + 1;
}

// Must equal the number of phases for which completes_sample is true, because the silent skip
// advances the output by this count.
constexpr uint32_t samples_per_cycle(int family) {
    return family == AY_44K ? 2 : family == YM_44K ? 1 : family == AY_88K ? 4 : 2;
}

// Runs `steps` generator steps, continuing the cycle at psg_phase: the rest
// of the cycle an earlier call began, whole cycles, then the first steps of
// the next one. With SKIP_SILENT the whole cycles of a silent chip are
// zeros and the generators jump ahead: the same samples and state.
template <int FAMILY, int LAYOUT, class GEN, bool SKIP_SILENT>
[[gnu::always_inline]] inline void render_steps(uint32_t steps) {
    using Run = typename GEN::Run;
    Sums s = {psg_partial_sums[0], psg_partial_sums[1], psg_partial_sums[2]};
    uint32_t out = psg_output_index;
    uint8_t phase = psg_phase;
    Run run;
    run.load();
    step_if_due<FAMILY, LAYOUT, Run, 1>(run, s, out, steps, phase);
    step_if_due<FAMILY, LAYOUT, Run, 2>(run, s, out, steps, phase);
    step_if_due<FAMILY, LAYOUT, Run, 3>(run, s, out, steps, phase);
    step_if_due<FAMILY, LAYOUT, Run, 4>(run, s, out, steps, phase);
    // A phase other than 0 here means the steps ran out inside the earlier cycle.
    if (phase == 0) {
        if constexpr (SKIP_SILENT) {
            if (steps >= 5) {
                // The test and the skip work on the globals.
                run.store();
                if (GEN::silent()) {
                    // Only whole cycles are skipped, so the phase stays 0. In AY_44K 2,205 steps
                    // are 441 cycles and 1,764 values, which take 3,528 bytes.
                    uint32_t cycles = steps / 5;
                    GEN::skip_silent(5 * cycles);
                    uint32_t values = 2 * samples_per_cycle(FAMILY) * cycles;
                    std::memset(&psg_sample_buffer[out / 2], 0, 2 * values);
                    out += 2 * values;
                    s = {0, 0, 0};
                    steps -= 5 * cycles;
                }
                // The skip moved the generators in the globals, so the local copy has to be read
                // again.
                run.load();
            }
        }
        for (; steps >= 5; steps -= 5) {
            render_phase<FAMILY, LAYOUT, Run, 0>(run, s, out);
            render_phase<FAMILY, LAYOUT, Run, 1>(run, s, out);
            render_phase<FAMILY, LAYOUT, Run, 2>(run, s, out);
            render_phase<FAMILY, LAYOUT, Run, 3>(run, s, out);
            render_phase<FAMILY, LAYOUT, Run, 4>(run, s, out);
        }
        // Fewer than five steps remain, so step 4 cannot come due.
        step_if_due<FAMILY, LAYOUT, Run, 0>(run, s, out, steps, phase);
        step_if_due<FAMILY, LAYOUT, Run, 1>(run, s, out, steps, phase);
        step_if_due<FAMILY, LAYOUT, Run, 2>(run, s, out, steps, phase);
        step_if_due<FAMILY, LAYOUT, Run, 3>(run, s, out, steps, phase);
    }
    run.store();
    psg_partial_sums[0] = s.left;
    psg_partial_sums[1] = s.right;
    psg_partial_sums[2] = s.centre;
    psg_output_index = uint16_t(out);
    psg_phase = phase;
}

[[gnu::always_inline]] inline void store_psg_register(uint32_t offset) {
    uint32_t i = psg_write_register;
    // The port passes on the full selected number, and only 0 to 15 exist on a chip.
    if (i >= 16) return;
    uint32_t j = (i + offset) & 31;
    psg_regs[j] = psg_write_value & psg_write_masks[j];
    // Registers 13 and 29 are the envelope shapes of the two chips; writing one restarts its
    // envelope even if the value is unchanged.
    if (j == 13) psg_envelope_restart[0] = 1;
    if (j == 29) psg_envelope_restart[1] = 1;
}

template <int FAMILY, int LAYOUT, class GEN, bool TURBO, bool SKIP_SILENT>
void write_psg_reg() {
    uint32_t target = psg_tick_of(psg_write_tstate);
    // An AY step covers two half-ticks, so an odd target is rounded down to leave no half step
    // over. Half-tick 2,205 becomes 2,204, which is 1,102 steps from the frame's start.
    if constexpr (is_ay(FAMILY)) target &= ~1u;
    // Writes that fall on a half-tick already rendered just store their value, and the position
    // never moves back.
    if (target > psg_position) {
        uint32_t half_ticks = target - psg_position;
        render_steps<FAMILY, LAYOUT, GEN, SKIP_SILENT>(is_ay(FAMILY) ? half_ticks / 2 : half_ticks);
        psg_position = uint16_t(target);
    }
    // Storing after rendering keeps the old value in the sound up to the moment of the write.
    store_psg_register(TURBO ? psg_chip_offset : 0);
}

template <int FAMILY, int LAYOUT, class GEN, bool SKIP_SILENT>
void finish_psg_frame() {
    if (psg_position < PSG_HALF_TICKS_PER_FRAME) {
        uint32_t half_ticks = PSG_HALF_TICKS_PER_FRAME - psg_position;
        render_steps<FAMILY, LAYOUT, GEN, SKIP_SILENT>(is_ay(FAMILY) ? half_ticks / 2 : half_ticks);
    }
    // A frame's 4,410 half-ticks, or 2,205 AY steps, are a multiple of five, so the cycle is
    // complete here and resetting the phase loses no partial sample.
    psg_position = 0;
    psg_output_index = 0;
    psg_phase = 0;
}

template <int FAMILY, int LAYOUT, class GEN, bool SKIP_SILENT, bool TURBO = false>
constexpr PsgRenderMode mode() {
    return {&finish_psg_frame<FAMILY, LAYOUT, GEN, SKIP_SILENT>,
            &write_psg_reg<FAMILY, LAYOUT, GEN, TURBO, SKIP_SILENT>};
}

// The table of render modes by number (psg_render_modes).
template <bool SKIP_SILENT>
constexpr std::array<PsgRenderMode, PSG_RENDER_MODE_COUNT> render_mode_table() {
    // Numbers not assigned below keep null routines, which select_psg_render_mode uses to
    // recognize and refuse them.
    std::array<PsgRenderMode, PSG_RENDER_MODE_COUNT> t{};
    t[2] = mode<AY_44K, 0, AySteps44k, SKIP_SILENT>();  // AY, ACB
    t[3] = mode<YM_44K, 0, YmSteps44k, SKIP_SILENT>();  // YM, ACB
    t[4] = mode<AY_44K, 1, AySteps44k, SKIP_SILENT>();  // AY, ABC
    t[5] = mode<YM_44K, 1, YmSteps44k, SKIP_SILENT>();  // YM, ABC
    t[6] = mode<AY_44K, 2, AySteps44k, SKIP_SILENT>();  // AY, BAC
    t[7] = mode<YM_44K, 2, YmSteps44k, SKIP_SILENT>();  // YM, BAC
    t[14] = mode<AY_88K, 0, AySteps88k, SKIP_SILENT>();
    t[15] = mode<YM_88K, 0, YmSteps88k, SKIP_SILENT>();
    t[16] = mode<AY_88K, 1, AySteps88k, SKIP_SILENT>();
    t[17] = mode<YM_88K, 1, YmSteps88k, SKIP_SILENT>();
    t[18] = mode<AY_88K, 2, AySteps88k, SKIP_SILENT>();
    t[19] = mode<YM_88K, 2, YmSteps88k, SKIP_SILENT>();
    // Only this mode sets TURBO, so in the others psg_chip_offset has no effect and writes reach
    // chip 0.
    t[PSG_MODE_TURBO_SOUND] = mode<YM_44K, 0, TurboSoundSteps, SKIP_SILENT, true>();
    return t;
}

}  // namespace psg_render
