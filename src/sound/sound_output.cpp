// The frame's sound block: beeper and tape-out conversion, the mixers, the
// frame reset and the mute.
#include "sound/sound_output.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cpu/registers.h"
#include "frontend/audio_ring.h"
#include "frontend/settings.h"
#include "machine/devices.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "sound/dac.h"
#include "sound/gs/gs.h"
#include "sound/psg.h"

// Builds a frame of 16-bit stereo sound in sound_mix_buffer. Beeper and tape-out runs are gathered
// as counts of 1/80-sample sub-positions, runs still open are closed at the frame's end, and a
// conversion turns the counts into samples. The beeper conversion overwrites the mix buffer and
// the mixers add into it in place, so converting has to come before mixing. Sound mode and frame
// length must be settled before the block size and position scale are derived from them.
uint8_t sound_mode = SOUND_MONO8;
std::atomic<uint16_t> block_length{0};
uint32_t last_sample_index;

uint8_t beeper_positions[BEEPER_POSITION_ENTRIES];
uint8_t tapeout_positions[BEEPER_POSITION_ENTRIES];
double beeper_tstates_per_position = INFINITY;

alignas(16) uint16_t sound_mix_buffer[SOUND_MIX_VALUES];
alignas(16) uint16_t tapeout_sound_buffer[TAPEOUT_SOUND_VALUES];
uint16_t* mix_output = sound_mix_buffer;
SoundMixer sound_mixer = mix_sound;

uint32_t samples_per_frame() {
    // Modes other than 88K count as 44K, so the start-up value SOUND_MONO8 gives 882 too.
    return sound_mode == SOUND_STEREO16_88K ? SAMPLES_PER_FRAME_88K : SAMPLES_PER_FRAME_44K;
}

// A negative counter becomes 0 before the unsigned conversion, which would otherwise make it huge;
// a turbo factor of 0 skips the division.
uint32_t normal_speed_tstate() {
    uint32_t t = cpu.tstates < 0 ? 0 : uint32_t(cpu.tstates);
    if (turbo_active && turbo_factor) t /= turbo_factor;
    return t;
}

void init_sound_block() {
    block_length = uint16_t(samples_per_frame() * STEREO_SAMPLE_BYTES);
    // The mixers add this buffer whether or not tape-out is converted, so it must start at zero.
    std::memset(tapeout_sound_buffer, 0, sizeof tapeout_sound_buffer);
}

void build_beeper_position_table() {
    beeper_tstates_per_position = (double(frame_length) + 1.0) / double(80 * samples_per_frame());
}

uint32_t beeper_position_of(int64_t tstate) {
    if (tstate < 0) tstate = 0;
    if (tstate >= int64_t(BEEPER_POSITION_TABLE_SIZE)) tstate = BEEPER_POSITION_TABLE_SIZE - 1;
    // Rounded to the nearest integer, ties to even, as std::nearbyint does
    // for 0 <= x < 2^52, where adding 2^52 leaves no fraction; without a
    // call into the maths library.
    constexpr double TWO_52 = 4503599627370496.0;
    double x = double(tstate) / beeper_tstates_per_position;
    // Folding the sum and difference into plain x would leave the cast to truncate: 2.7 would give
    // 2 instead of 3.
    return uint32_t((x + TWO_52) - TWO_52);
}

namespace {

// One past the last entry of each count buffer that may be non-zero: the
// frame's clear needs to go no further (a frame counts in its first
// thousand or so of the 10,001 entries, an idle one in none).
uint32_t beeper_positions_end = BEEPER_POSITION_ENTRIES;
uint32_t tapeout_positions_end = BEEPER_POSITION_ENTRIES;

uint32_t& counts_end(const uint8_t* counts) {
    return counts == tapeout_positions ? tapeout_positions_end : beeper_positions_end;
}

}  // namespace

// Splits the run into a partial first entry, full entries of 80 and a partial last one. Positions
// 100 to 250 add 60 to entry 1, 80 to entry 2 and 11 to entry 3, together the run's 151 positions.
void add_beeper_run(uint8_t* counts, uint32_t first, uint32_t last) {
    constexpr uint32_t end = 80 * BEEPER_POSITION_ENTRIES - 1;
    if (last > end) last = end;
    // Tested after the clamp, so a run that starts past the buffer is dropped as well.
    if (last < first) return;
    uint32_t e0 = first / 80, e1 = last / 80;
    uint32_t& written = counts_end(counts);
    if (e1 + 1 > written) written = e1 + 1;
    if (e0 == e1) {
        counts[e0] = uint8_t(counts[e0] + (last - first + 1));
        return;
    }
    counts[e0] = uint8_t(counts[e0] + (80 - first % 80));
    for (uint32_t e = e0 + 1; e < e1; ++e) counts[e] = uint8_t(counts[e] + 80);
    counts[e1] = uint8_t(counts[e1] + (last % 80 + 1));
}

void close_open_beeper_runs() {
    // With last_sample_index at 881 this is 70,559, the last of 882 x 80 sub-positions.
    uint32_t last = 80 * (last_sample_index + 1) - 1;
    if (beeper_run_start >= 0) {
        add_beeper_run(beeper_positions, beeper_position_of(beeper_run_start), last);
        beeper_run_start = 0;
    }
    if (mic_out_enabled && tape_out_run_start >= 0) {
        add_beeper_run(tapeout_positions, beeper_position_of(tape_out_run_start), last);
        tape_out_run_start = 0;
    }
}

void clear_beeper_buffers() {
    std::memset(beeper_positions, 0, beeper_positions_end);
    beeper_positions_end = 0;
    // With MIC_OUT off the tape-out bound is kept, so a later clear still covers what was counted.
    if (mic_out_enabled) {
        std::memset(tapeout_positions, 0, tapeout_positions_end);
        tapeout_positions_end = 0;
    }
}

// Writes the same value left and right. A full count of 80 adds 5,120, so a beeper sample held
// high all through is 0x9400. Tape-out uses base 0 because it is added to a buffer that already
// carries the 0x8000 midpoint.
static void convert_counts(const uint8_t* counts, uint16_t* out, uint32_t samples, uint16_t base) {
    for (uint32_t i = 0; i < samples; ++i) {
        uint16_t v = uint16_t(base + 64 * counts[i]);
        out[2 * i] = v;
        out[2 * i + 1] = v;
    }
}

void convert_beeper_stereo16() { convert_counts(beeper_positions, sound_mix_buffer, SAMPLES_PER_FRAME_44K, 0x8000); }
void convert_beeper_88k() { convert_counts(beeper_positions, sound_mix_buffer, SAMPLES_PER_FRAME_88K, 0x8000); }
void convert_tapeout_stereo16() { convert_counts(tapeout_positions, tapeout_sound_buffer, SAMPLES_PER_FRAME_44K, 0); }
void convert_tapeout_88k() { convert_counts(tapeout_positions, tapeout_sound_buffer, SAMPLES_PER_FRAME_88K, 0); }

// The card's term: its module player's frame, or its constant offset.
static void add_gs_term(uint32_t first, uint32_t values) {
    if (!gs_enabled) return;
    if (gs_hle_playing) {
        for (uint32_t k = first; k < values; ++k) sound_mix_buffer[k] = uint16_t(sound_mix_buffer[k] + mod_output_buffer[k]);
    } else {
        // On a buffer filled by reset_frame_sound_buffers this joins the 0x6000 added there to
        // make 0x8000.
        for (uint32_t k = first; k < values; ++k) sound_mix_buffer[k] = uint16_t(sound_mix_buffer[k] + 0x2000);
    }
}

static void mix_values_plain(uint32_t first, uint32_t values) {
    for (uint32_t k = first; k < values; ++k)
        sound_mix_buffer[k] = uint16_t(sound_mix_buffer[k] + tapeout_sound_buffer[k] + gs_sound_buffer16[k] +
                                       psg_sample_buffer[k] + covox_buffer[k] + soundrive_out_a[k] +
                                       soundrive_out_b[k]);
}

void mix_sound() {
    uint32_t values = block_length / 2u;
    mix_values_plain(0, values);
    add_gs_term(0, values);
}

// Gives the same sums as mix_sound, eight values at a time, because the vector addition wraps at
// 16 bits just as the scalar casts do. Of 1,764 values the loop takes 1,760 and the scalar pair
// below the last 4; without SSE2 k stays 0 and they do everything.
void mix_sound_mmx() {
    uint32_t values = block_length / 2u;
    uint32_t k = 0;
#if defined(__SSE2__)
    auto at = [](const uint16_t* p, uint32_t i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)); };
    bool gs = gs_enabled != 0, mod = gs_hle_playing != 0;
    __m128i offset = _mm_set1_epi16(0x2000);
    for (; k + 8 <= values; k += 8) {
        __m128i v = at(sound_mix_buffer, k);
        v = _mm_add_epi16(v, at(tapeout_sound_buffer, k));
        v = _mm_add_epi16(v, at(gs_sound_buffer16, k));
        v = _mm_add_epi16(v, at(psg_sample_buffer, k));
        v = _mm_add_epi16(v, at(covox_buffer, k));
        v = _mm_add_epi16(v, at(soundrive_out_a, k));
        v = _mm_add_epi16(v, at(soundrive_out_b, k));
        if (gs) v = _mm_add_epi16(v, mod ? at(mod_output_buffer, k) : offset);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sound_mix_buffer + k), v);
    }
#endif
    mix_values_plain(k, values);
    add_gs_term(k, values);
}

// Fills the frame with the level the devices hold at this moment. The first two soundrive levels
// go left and the last two right; a covox level of 16 alone gives 0x8400 on both sides.
void reset_frame_sound_buffers() {
    uint32_t left = 0x8000u + 64u * covox_level + 32u * soundrive_levels[0] + 32u * soundrive_levels[1];
    uint32_t right = 0x8000u + 64u * covox_level + 32u * soundrive_levels[2] + 32u * soundrive_levels[3];
    if (gs_enabled) {
        left += 0x6000;
        right += 0x6000;
    }
    uint32_t samples = last_sample_index + 1;
    if (samples > MAX_SAMPLES_PER_FRAME + 2) samples = MAX_SAMPLES_PER_FRAME + 2;
    for (uint32_t i = 0; i < samples; ++i) {
        sound_mix_buffer[2 * i] = uint16_t(left);
        sound_mix_buffer[2 * i + 1] = uint16_t(right);
    }
    fill_covox_buffer(samples);
}

// Puts the current block in every ring slot, then spreads the last stereo pair over the mix buffer
// so that it holds a steady level. The slots are filled first, while the block is still intact.
void mute_sound_output() {
    uint32_t bytes = block_length;
    if (bytes > uint32_t(AUDIO_SLOT_BYTES)) bytes = AUDIO_SLOT_BYTES;
    // The callback may be copying any of the slots: keep it off meanwhile.
    lock_audio();
    for (int slot = 0; slot < AUDIO_RING_SLOTS; ++slot) std::memcpy(audio_ring.slot[slot], mix_output, bytes);
    unlock_audio();
    uint32_t last = last_sample_index < MAX_SAMPLES_PER_FRAME ? last_sample_index : MAX_SAMPLES_PER_FRAME - 1;
    uint16_t left = sound_mix_buffer[2 * last], right = sound_mix_buffer[2 * last + 1];
    for (uint32_t i = 0; i <= last; ++i) {
        sound_mix_buffer[2 * i] = left;
        sound_mix_buffer[2 * i + 1] = right;
    }
}

void silence_psg() {
    std::memset(psg_regs, 0, sizeof psg_regs);
    std::memset(psg_port_regs, 0, 16);
    psg_selected_register = 0;
    if (!digi_res) return;
    psg_regs[7] = 0xFF;
    psg_port_regs[7] = 0xFF;
    // With the real chip on or at full speed, the register images alone are set and no write is
    // rendered.
    if (real_ay_enabled || max_speed) return;
    // The write routine takes no arguments, so register, value and time must be in place before
    // the call.
    psg_write_register = 7;
    psg_write_value = 0xFF;
    psg_write_tstate = normal_speed_tstate();
    if (psg_write_routine) psg_write_routine();
    if (psg_frame_end_routine) psg_frame_end_routine();
}

void stop_sound_output() {}
