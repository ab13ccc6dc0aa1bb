/*
 * Turns the card's interrupts into sound for the mixer. gs_take_interrupt adds a step to an
 * accumulator and writes one ring sample for each threshold reached, while a frame-end copy takes
 * the half named by gs_ring_half and flips it. init_gs_sound_ring must set the step and the ring's
 * end before samples can flow.
 */
#include "sound/gs/gs_run.h"

#include <algorithm>
#include <cstring>

#include "frontend/settings.h"
#include "machine/devices.h"
#include "machine/machine_state.h"
#include "monitor/monitor_state.h"
#include "sound/gs/gs.h"
#include "sound/gs/gs_core.h"
#include "sound/gs/gs_ops.h"

uint32_t gs_int_count;
uint8_t gs_frame_mark;
alignas(16) uint16_t gs_ring[2 * GS_RING_CAPACITY];
uint32_t gs_ring_write, gs_ring_end, gs_ring_acc, gs_ring_step;
uint32_t gs_ring_threshold = 3 * 71680;
uint8_t gs_ring_half;
uint8_t gs_exact_interleave;
alignas(16) uint16_t gs_sound_buffer16[2 * MAX_SAMPLES_PER_FRAME];

namespace {

constexpr uint32_t RING_STEP_PER_SAMPLE = 280;

// A channel at the middle sample stays near one level whatever its volume.
uint32_t channel_level(uint32_t c) {
    uint32_t v = gs_ports.gs_volumes[c];
    // At middle sample 128, volume 63 gives 8,064, volume 32 gives 4,096 + 15 * 256 = 7,936, and
    // volume 0 gives 31 * 256 = 7,936.
    return uint32_t(gs_dac[c]) * v + (uint32_t(uint8_t(63 - v)) >> 1) * 256;
}

void copy_gs_sound(uint32_t samples) {
    // The second half is taken to start at samples, so the count must equal the N given to
    // init_gs_sound_ring.
    uint32_t first = gs_ring_half ? samples : 0;
    std::memcpy(gs_sound_buffer16, gs_ring + 2 * first, 4 * samples);
    gs_ring_half = uint8_t(1 - gs_ring_half);
}

}  // namespace

void gs_mix_sample(uint16_t& left, uint16_t& right) {
    left = uint16_t(channel_level(0) + channel_level(1));
    right = uint16_t(channel_level(2) + channel_level(3));
}

void gs_take_interrupt() {
    ++gs_int_count;
    gs_ring_acc += gs_ring_step;
    if (gs_ring_acc >= gs_ring_threshold) {
        uint16_t left, right;
        gs_mix_sample(left, right);
        // With N = 882 and threshold 215,040 the step is 246,960, so an interrupt stores the same
        // mix once or twice and carries the remainder.
        do {
            gs_ring_acc -= gs_ring_threshold;
            gs_ring[2 * gs_ring_write] = left;
            gs_ring[2 * gs_ring_write + 1] = right;
            if (++gs_ring_write >= gs_ring_end) {
                gs_ring_write = 0;
                // The second half has just been filled, so the next copy takes it, whatever the
                // toggle said.
                gs_ring_half = 1;
            }
        } while (gs_ring_acc >= gs_ring_threshold);
    }
    gsz80::accept_interrupt();
}

void init_gs_sound_ring(uint16_t samples_per_frame) {
    uint32_t n = std::min<uint32_t>(samples_per_frame, MAX_SAMPLES_PER_FRAME);
    gs_ring_half = 1;
    // Without the live mix's level term: a ring of zeros unless a snapshot
    // has set the volumes already.
    const uint8_t* v = gs_ports.gs_volumes;
    uint16_t left = uint16_t(gs_dac[0] * v[0] + gs_dac[1] * v[1]);
    uint16_t right = uint16_t(gs_dac[2] * v[2] + gs_dac[3] * v[3]);
    for (uint32_t i = 0; i < 2 * n; ++i) {
        gs_ring[2 * i] = left;
        gs_ring[2 * i + 1] = right;
    }
    gs_ring_acc = 0;
    gs_ring_write = 0;
    gs_ring_step = RING_STEP_PER_SAMPLE * n;
    gs_ring_end = 2 * n;
}

void copy_gs_sound_stereo16() { copy_gs_sound(SAMPLES_PER_FRAME_44K); }
void copy_gs_sound_88k() { copy_gs_sound(SAMPLES_PER_FRAME_88K); }

void update_gs_ring_threshold() {
    uint32_t f = frame_length;
    if (turbo_active && turbo_factor) f /= turbo_factor;
    // F = 71,680 gives 215,040, or 768 interrupts; turbo x2 gives 107,520, so the floor of 210,000
    // applies.
    gs_ring_threshold = std::max(RING_STEP_PER_SAMPLE * GS_INTS_PER_FRAME, 3 * f);
}

void gs_check_breakpoints() {
    // A cached answer, stale until this runs again after a map change.
    gs_exact_interleave = any_breakpoint(gs_breakpoint_map);
}
