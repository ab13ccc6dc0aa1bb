// The synthesizer's state, its tables and the public generator steps.
#include <algorithm>

#include "frontend/settings.h"
#include "sound/psg.h"
#include "sound/psg_steps.h"

// Holds the generator state of two sound chips as globals, builds the level tables and offers
// single generator steps. Each tick function copies that state into locals, advances it once and
// writes it back, so everything lasting between steps lives here. init_psg_unit sets a quiet
// start. build_psg_tables must run before AY envelopes can sound, since their table is zero until
// then, while the YM table needs no call.
uint8_t psg_regs[32];
const uint8_t psg_write_masks[32] = {
    0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0x1F, 0xFF, 0x1F, 0x1F, 0x1F, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF,
    0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0x1F, 0xFF, 0x1F, 0x1F, 0x1F, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF,
};

uint8_t psg_write_register;
uint8_t psg_write_value;
uint32_t psg_write_tstate;
uint32_t psg_chip_offset;

uint16_t psg_tone_counters[2][3];
uint8_t psg_tone_flipflops[2][3];
uint8_t psg_noise_counters[2];
uint32_t psg_noise_lfsr[2];
uint8_t psg_noise_pattern[2];
// Points into psg_envelope_table (64 entries a shape) or ym_envelope_table (128), whichever kind
// of step last took a restart.
const uint16_t* psg_envelope_rows[2];
uint8_t psg_envelope_steps[2];
uint16_t psg_envelope_counters[2];
uint16_t psg_envelope_levels[2];
uint8_t psg_envelope_restart[2];
uint8_t psg_ultrasonic[3];
uint32_t psg_channel_out[3];

const uint16_t psg_volume_table[16] = {
    0, 836, 1212, 1773, 2619, 3875, 5397, 8823, 10392, 16706, 23339, 29292, 36969, 46421, 55195, 65535,
};
// A fixed amplitude a reads entry 2 * a + 1, so amplitude 15 gives entry 31. Entry 1 must stay 0,
// as the silence test counts on amplitude 0 making no sound.
const uint16_t ym_volume_table[32] = {
    0,     0,     248,   450,   670,   826,   1010,  1239,  1552,  1919,  2314,
    2626,  3131,  3778,  4407,  5031,  5968,  7161,  8415,  9622,  11421, 13689,
    15957, 18280, 21759, 26148, 30523, 34879, 41434, 49404, 57492, 65535,
};

uint16_t psg_envelope_table[PSG_ENVELOPE_TABLE_SIZE];

// The YM level (0-31) of envelope step s (0-126) of a shape.
static constexpr uint32_t ym_envelope_level(uint32_t shape, uint32_t s) {
    bool cont = shape & 8, attack = shape & 4, alternate = shape & 2, hold = shape & 1;
    uint32_t c = s / 32, k = s % 32;
    if (c == 0) return attack ? k : 31 - k;
    if (!cont) return 0;
    if (hold) {
        uint32_t last = attack ? 31 : 0;
        return alternate ? 31 - last : last;
    }
    // With alternate set, odd ramps run the other way: shape 10 at step 35 has c = 1 and k = 3, so
    // it rises and gives 3.
    return (attack != (alternate && (c & 1))) ? k : 31 - k;
}

static constexpr std::array<uint16_t, 2048> make_ym_envelope_table() {
    // Must match ym_volume_table, or envelope and fixed levels would differ in loudness; that
    // array is not constexpr, so it cannot be read in a constant expression.
    constexpr uint16_t volume[32] = {
        0,     0,     248,   450,   670,   826,   1010,  1239,  1552,  1919,  2314,
        2626,  3131,  3778,  4407,  5031,  5968,  7161,  8415,  9622,  11421, 13689,
        15957, 18280, 21759, 26148, 30523, 34879, 41434, 49404, 57492, 65535,
    };
    std::array<uint16_t, 2048> table{};
    // Entry p holds step p - 1, and entry 0 repeats step 0. The loop over entries 64 to 127 thus
    // plays steps 63 to 126, and going back to 64 is seamless because step 127 would equal step
    // 63.
    for (uint32_t shape = 0; shape < 16; ++shape)
        for (uint32_t p = 0; p < 128; ++p)
            table[128 * shape + p] = volume[ym_envelope_level(shape, p == 0 ? 0 : p - 1)];
    return table;
}

const std::array<uint16_t, 2048> ym_envelope_table = make_ym_envelope_table();

uint32_t psg_tick_frame = 1;
uint32_t psg_tick_table_last;

uint8_t stereo_layout;

void init_psg_unit() {
    std::fill(std::begin(psg_regs), std::end(psg_regs), 0);
    for (int chip = 0; chip < 2; ++chip) {
        psg_envelope_rows[chip] = psg_envelope_table;
        psg_envelope_steps[chip] = 32;
        psg_envelope_counters[chip] = 0;
        psg_envelope_levels[chip] = 0;
        for (int n = 0; n < 3; ++n) psg_tone_flipflops[chip][n] = 0;
        psg_noise_counters[chip] = 1;
        // Any 17-bit seed but 0x1FFFF will do: with all bits set the feedback bit is 1 again and
        // the register never changes.
        psg_noise_lfsr[chip] = 0xFFFF;
        // Bit 0 is clear, so the first YM step runs the noise and then every second one does.
        psg_noise_pattern[chip] = 0xAA;
    }
    for (int n = 0; n < 3; ++n) psg_ultrasonic[n] = 1;
    psg_chip_offset = 0;
    turbo_sound = 0;
    psg_position = 0;
    psg_phase = 0;
    psg_output_index = 0;
    for (auto& sum : psg_partial_sums) sum = 0;
}

void build_psg_tables(int32_t frame_tstates, int32_t extra) {
    // Ticks (psg_tick_of). Out-of-range arguments are clamped to the span.
    uint32_t frame = uint32_t(std::clamp<int32_t>(frame_tstates, 1, int32_t(PSG_TICK_TABLE_SIZE)));
    // The extra span gets only what the frame leaves, so the last index stays below
    // PSG_TICK_TABLE_SIZE.
    uint32_t more = uint32_t(std::clamp<int32_t>(extra, 0, int32_t(PSG_TICK_TABLE_SIZE - frame)));
    psg_tick_frame = frame;
    psg_tick_table_last = frame + more - 1;

    // AY envelope: four segments of 16 per shape.
    enum { D, U, L, H };
    // The first two segments play once and the last two repeat, so shape 10 goes on as a triangle
    // and shape 9 stays at 0.
    static const uint8_t segments[16][4] = {
        {D, L, L, L}, {D, L, L, L}, {D, L, L, L}, {D, L, L, L},
        {U, L, L, L}, {U, L, L, L}, {U, L, L, L}, {U, L, L, L},
        {D, D, D, D}, {D, L, L, L}, {D, U, D, U}, {D, H, H, H},
        {U, U, U, U}, {U, H, H, H}, {U, D, U, D}, {U, L, L, L},
    };
    for (uint32_t shape = 0; shape < 16; ++shape)
        for (uint32_t k = 0; k < 4; ++k)
            for (uint32_t i = 0; i < 16; ++i) {
                uint16_t v = 0;
                switch (segments[shape][k]) {
                    case D: v = psg_volume_table[15 - i]; break;
                    case U: v = psg_volume_table[i]; break;
                    case L: v = psg_volume_table[0]; break;
                    case H: v = psg_volume_table[15]; break;
                }
                psg_envelope_table[64 * shape + 16 * k + i] = v;
            }
}

void tick_ay_44k() { step_once<AySteps44k>(); }
void tick_ym_44k() { step_once<YmSteps44k>(); }
// Only the ultrasonic limit differs from 44k: tone period 4 is below 5 there, but not below 4
// here, so it toggles normally.
void tick_ay_88k() { step_once<AySteps88k>(); }
void tick_ym_88k() { step_once<YmSteps88k>(); }
void tick_turbo_sound() { step_once<TurboSoundSteps>(); }
