// Covox and SounDrive: each write lands on the sample of its T-state, and
// the samples since the channel's previous write ramp to it.
#include "sound/dac.h"

#include <cmath>
#include <cstring>

alignas(16) uint16_t covox_buffer[DAC_BUFFER_VALUES];
alignas(16) uint16_t soundrive_out_a[DAC_BUFFER_VALUES];
alignas(16) uint16_t soundrive_out_b[DAC_BUFFER_VALUES];

uint8_t covox_level;
uint32_t covox_last_sample;
uint8_t covox_active;
uint8_t soundrive_levels[4];
uint32_t soundrive_last_samples[4];
uint8_t soundrive_active;
uint8_t soundrive_unlocked;
double tstates_per_sample;

namespace {

// Where one channel lives: a buffer, the half (0 left, 1 right), and whether
// both halves carry it (the Covox).
struct DacChannel {
    uint16_t* buffer;
    uint32_t half;
    bool both;
    uint8_t* level;
    uint32_t* last_sample;
    uint8_t* active;
    uint32_t scale;
    uint32_t index;  // into settled
};

const DacChannel covox_channel = {covox_buffer, 0, true, &covox_level, &covox_last_sample, &covox_active, 64, 0};
const DacChannel soundrive_channels[4] = {
    {soundrive_out_a, 0, false, &soundrive_levels[0], &soundrive_last_samples[0], &soundrive_active, 32, 1},
    {soundrive_out_a, 1, false, &soundrive_levels[1], &soundrive_last_samples[1], &soundrive_active, 32, 2},
    {soundrive_out_b, 0, false, &soundrive_levels[2], &soundrive_last_samples[2], &soundrive_active, 32, 3},
    {soundrive_out_b, 1, false, &soundrive_levels[3], &soundrive_last_samples[3], &soundrive_active, 32, 4},
};

// A channel whose every sample 0 ... last holds `value`: completing it up
// to last or less would write what is there (a DAC left alone, mostly).
struct Settled {
    bool on;
    uint16_t value;
    uint32_t last;
};
Settled settled[5];

inline void unsettle_if_not(const DacChannel& ch, uint16_t value) {
    if (settled[ch.index].value != value) settled[ch.index].on = false;
}

// The highest sample a write may reach: one past the block.
uint32_t last_writable_sample() {
    uint32_t last = last_sample_index + 1;
    return last < MAX_SAMPLES_PER_FRAME + 1 ? last : MAX_SAMPLES_PER_FRAME + 1;
}

void put(const DacChannel& ch, uint32_t sample, uint16_t value) {
    if (ch.both) {
        ch.buffer[2 * sample] = value;
        ch.buffer[2 * sample + 1] = value;
    } else {
        ch.buffer[2 * sample + ch.half] = value;
    }
}

void write_dac(const DacChannel& ch, uint8_t value) {
    *ch.active = 1;
    settled[ch.index].on = false;
    uint32_t t = normal_speed_tstate();
    double at = tstates_per_sample > 0 ? std::nearbyint(double(t) / tstates_per_sample) : 0.0;
    uint32_t limit = last_writable_sample();
    uint32_t s = at > double(limit) ? limit : uint32_t(at);
    put(ch, s, uint16_t(value * ch.scale));

    uint32_t m = *ch.last_sample;
    if (m > limit) m = limit;
    int32_t n = int32_t(s) - int32_t(m + 1);
    uint32_t old = *ch.level;
    if (n > 0) {
        if (value > old) {
            uint16_t step = uint16_t(std::lrint(double((value - old) * ch.scale) / double(n + 1)));
            for (int32_t j = 1; j <= n; ++j) put(ch, m + uint32_t(j), uint16_t(old * ch.scale + uint32_t(step) * uint32_t(j)));
        } else {
            int32_t step = int32_t(std::lrint(double((old - value) * ch.scale) / double(n + 1)));
            for (int32_t j = 1; j <= n; ++j) {
                int32_t x = int16_t(uint16_t(int32_t(old * ch.scale) - step * j));
                put(ch, m + uint32_t(j), uint16_t(x < 0 ? 0 : x));
            }
        }
    }
    *ch.last_sample = s;
    *ch.level = value;
}

// The level from sample `from` to the block's end, a stereo sample (two
// little-endian halves) at a time, the other half kept: a loop the compiler
// fills whole vectors with.
void complete_channel(const DacChannel& ch, uint32_t from) {
    uint32_t v = uint16_t(*ch.level * ch.scale);
    uint32_t last = last_sample_index < MAX_SAMPLES_PER_FRAME ? last_sample_index : MAX_SAMPLES_PER_FRAME - 1;
    *ch.last_sample = 0;
    Settled& s = settled[ch.index];
    if (s.on && s.value == v && s.last >= last) return;
    uint32_t keep = ch.both ? 0 : ch.half ? 0xFFFFu : 0xFFFF0000u;
    uint32_t level = ch.both ? v | (v << 16) : v << (16 * ch.half);
    uint16_t* out = ch.buffer;
    for (uint32_t i = from; i <= last; ++i) {
        uint32_t sample;
        std::memcpy(&sample, out + 2 * i, 4);
        sample = (sample & keep) | level;
        std::memcpy(out + 2 * i, &sample, 4);
    }
    // Below `from` lie the frame's ramps, unless that is sample 0 alone.
    s = {from == 0 || (from == 1 && out[ch.half] == v && (!ch.both || out[1] == v)), uint16_t(v), last};
}

}  // namespace

void write_covox(uint8_t value) { write_dac(covox_channel, value); }
void write_soundrive_1f(uint8_t value) { write_dac(soundrive_channels[0], value); }
void write_soundrive_5f(uint8_t value) { write_dac(soundrive_channels[1], value); }
void write_soundrive_0f(uint8_t value) { write_dac(soundrive_channels[2], value); }
void write_soundrive_4f(uint8_t value) { write_dac(soundrive_channels[3], value); }

void complete_dac_buffers() {
    // Sample 0 already holds the level the frame started with.
    complete_channel(covox_channel, covox_last_sample ? covox_last_sample : 1);
    // Every SounDrive channel, also while locked, so that a channel switched
    // off in the menu does not keep replaying its last frame.
    for (const DacChannel& ch : soundrive_channels) complete_channel(ch, *ch.last_sample);
}

void clear_dac_outputs() {
    covox_level = 0;
    covox_last_sample = 0;
    for (uint8_t& l : soundrive_levels) l = 0;
    for (uint32_t& s : soundrive_last_samples) s = 0;
}

void fill_covox_buffer(uint32_t samples) {
    uint16_t covox = uint16_t(64u * covox_level);
    const Settled& s = settled[covox_channel.index];
    if (s.on && s.value == covox && s.last + 1 >= samples) return;
    for (uint32_t i = 0; i < samples; ++i) {
        covox_buffer[2 * i] = covox;
        covox_buffer[2 * i + 1] = covox;
    }
    settled[covox_channel.index] = {samples > 0, covox, samples - 1};
}

void forget_dac_buffers() {
    for (Settled& s : settled) s.on = false;
}

void start_dac_frame() {
    uint16_t covox = uint16_t(64u * covox_level);
    unsettle_if_not(covox_channel, covox);
    put(covox_channel, 0, covox);
    for (const DacChannel& ch : soundrive_channels) {
        uint16_t v = uint16_t(*ch.level * ch.scale);
        unsettle_if_not(ch, v);
        put(ch, 0, v);
    }
    covox_active = 0;
    soundrive_active = 0;
}
