// The SIMD mixer against the plain one over the 88,200 block, and a frame of
// YM rendering of a sounding chip and of a silent one, each timed in the
// same run.
#include <chrono>
#include <cstdio>

#include "sound/dac.h"
#include "sound/psg.h"
#include "sound/sound_output.h"

static double seconds_of(void (*routine)(), int rounds) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) routine();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int main() {
    sound_mode = SOUND_STEREO16_88K;
    last_sample_index = 1763;
    init_sound_block();
    for (uint32_t k = 0; k < 2 * 1764; ++k) {
        psg_sample_buffer[k] = uint16_t(k * 7);
        covox_buffer[k] = uint16_t(k * 3);
    }
    const int rounds = 200000;
    double plain = seconds_of(mix_sound, rounds);
    double simd = seconds_of(mix_sound_mmx, rounds);
    std::printf("mix_sound      %.3f us per block\n", 1e6 * plain / rounds);
    std::printf("mix_sound_mmx  %.3f us per block\n", 1e6 * simd / rounds);
    std::printf("ratio plain/simd %.2f\n", plain / simd);

    init_psg_unit();
    build_psg_tables(71680, 50);
    sound_mode = SOUND_STEREO16;
    select_psg_render_mode(5);
    psg_regs[0] = 100;
    psg_regs[7] = 0x30;
    psg_regs[8] = 0x10;
    psg_regs[11] = 3;
    psg_regs[13] = 8;  // a ramp repeated for ever: the chip never falls silent
    double frame = seconds_of(psg_frame_end_routine, 2000);
    std::printf("YM frame render %.1f us (a frame lasts 20000 us)\n", 1e6 * frame / 2000);
    psg_regs[8] = 0;
    double silent = seconds_of(psg_frame_end_routine, 20000);
    std::printf("YM frame render, silent chip %.2f us\n", 1e6 * silent / 20000);
    std::printf("ratio sounding/silent %.0f\n", frame / 2000 / (silent / 20000));
    return 0;
}
