/*
 * Lookup tables for pitch, volume and waveforms are filled once, and the song is then played from
 * them one output sample at a time. A tempo accumulator decides before which sample a tick falls.
 * A tick may begin a row, which decodes one cell per channel into the channel's fields; the
 * per-tick effects then turn those fields into an output period and a final volume for the
 * resampler. Song position, speed and pending jumps are globals the channels share, so a later
 * channel's effect can override an earlier one's. init_mod_player has to come first, since a frame
 * does nothing while the tick threshold is 0.
 */
#include "sound/gs/mod_player.h"

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>

uint16_t mod_samples_per_frame;
uint32_t mod_output_rate;
alignas(16) uint16_t mod_channel_buffers[MOD_CHANNELS][MAX_SAMPLES_PER_FRAME];
alignas(16) uint16_t mod_output_buffer[2 * MAX_SAMPLES_PER_FRAME];

// Three octaves of twelve semitones in falling order; an octave up halves the period, as in 856,
// 428, 214.
const int16_t mod_period_list[MOD_PERIOD_LIST_SIZE] = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
    302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
};
uint32_t mod_step_table[MOD_MAX_PERIOD + 1];
int16_t mod_finetune_table[MOD_MAX_PERIOD + 1][16];
int16_t mod_semitone_table[MOD_MAX_PERIOD + 1];
int16_t mod_arpeggio_table[16][MOD_MAX_PERIOD + 1];
int16_t mod_vibrato_table[4][16][64];
int8_t mod_tremolo_table[4][16][64];
uint16_t mod_volume_table[MOD_MAX_VOLUME + 1][256];
uint16_t mod_master_volume_table[MOD_MAX_VOLUME + 1][16384];
uint8_t mod_note_table[MOD_MAX_PERIOD + 1];

namespace {

constexpr int16_t MOD_LOWEST_PERIOD = 113, MOD_HIGHEST_PERIOD = 856;

// Halves to even, as the default rounding mode does.
inline int32_t round_even(double x) { return int32_t(std::nearbyint(x)); }

// For each period this finds the nearest listed one. The strict comparison keeps the earlier entry
// on a tie, so 832, which is 24 away from both 856 and 808, becomes 856. Periods outside the list
// end up at 856 or 113.
void build_semitone_table() {
    for (uint32_t p = 1; p <= MOD_MAX_PERIOD; ++p) {
        int16_t best = mod_period_list[0];
        for (int16_t q : mod_period_list)
            if (std::abs(int32_t(q) - int32_t(p)) < std::abs(int32_t(best) - int32_t(p))) best = q;
        mod_semitone_table[p] = best;
    }
}

// Vibrato swings 2 d, tremolo 4 d; the random waveform is drawn once, from a
// fixed seed, so every run plays alike.
template <typename T>
void build_waveform_table(T (&table)[4][16][64], int scale, std::minstd_rand& random) {
    // Depth 0 is never written, so its rows stay zero and a vibrato or tremolo without a depth
    // changes nothing.
    for (int d = 1; d <= 15; ++d) {
        double a = double(scale * d);
        for (int x = 0; x < 64; ++x) {
            table[0][d][x] = T(round_even(std::sin(x * std::numbers::pi / 32) * a));
            // A falling ramp: with a = 30 it starts at 29, crosses zero at x = 31 and ends at -30.
            table[1][d][x] = T(-round_even((x - 31) / 32.0 * a));
            table[2][d][x] = T(x < 32 ? scale * d : -scale * d);
            table[3][d][x] = T(round_even((double(random() % 96) / 48 - 1) * a));
        }
    }
}

void build_note_table() {
    const double semitone = std::exp2(1.0 / 12);
    // The start value is raised by semitones until it passes the largest period, 28 times here, so
    // the downward walk begins above the table's end.
    double x = 855.1212411828016;
    while (x <= 4095.0) x *= semitone;
    uint8_t note = 0;
    for (int p = int(MOD_MAX_PERIOD); p >= 0; --p) {
        // The note goes up by one when the period drops below the next semitone boundary, at most
        // once per period and up to 95. Period 856 gets note 28 and 855 gets note 29.
        if (x > p && note < 95) {
            x /= semitone;
            ++note;
        }
        mod_note_table[p] = note;
    }
}

void build_tables() {
    for (uint32_t p = 1; p <= MOD_MAX_PERIOD; ++p) {
        // The step is the phase one sample byte costs, while an output sample adds MOD_CLOCK.
        // Period 428 at 44,100 gives 75,499,200, or about 5.27 output samples per byte. The
        // largest value, 4 x 4095 x 88,389, still fits a positive int32_t, which the signed phase
        // relies on.
        mod_step_table[p] = 4 * p * mod_output_rate;
        // Finetune counts eighths of a semitone and a positive one shortens the period: 428
        // becomes 407 at +7 and 453 at -8.
        for (int f = -8; f <= 7; ++f) mod_finetune_table[p][f + 8] = int16_t(round_even(p * std::exp2(-f / 96.0)));
        for (int s = 0; s < 16; ++s) {
            int32_t raised = round_even(p / std::exp2(s / 12.0));
            // The floor of 1 keeps a raised period from becoming 0, whose step would be 0.
            mod_arpeggio_table[s][p] = int16_t(raised < 1 ? 1 : raised);
        }
    }
    build_semitone_table();
    // Both tables draw from this one generator, so swapping the two calls below would change both
    // random waveforms.
    std::minstd_rand random(1);
    build_waveform_table(mod_vibrato_table, 2, random);
    build_waveform_table(mod_tremolo_table, 4, random);
    // A signed byte times the volume is centred on 8192. The results run from 0 (-128 x 64) to
    // 16320 (127 x 64), so they always fit as an index into the 16384 columns of the master volume
    // table.
    for (int v = 0; v <= MOD_MAX_VOLUME; ++v)
        for (int b = 0; b < 256; ++b) mod_volume_table[v][b] = uint16_t(int8_t(uint8_t(b)) * v + 8192);
    for (int m = 0; m <= MOD_MAX_VOLUME; ++m)
        for (int u = 0; u < 16384; ++u) mod_master_volume_table[m][u] = uint16_t(round_even(u * m / 64.0));
    build_note_table();
}

int16_t limit(int32_t v, int32_t low, int32_t high) { return int16_t(v < low ? low : v > high ? high : v); }

// With glissando on, the slide itself goes on in fine steps in ch.period and just the audible
// period snaps to a semitone.
int16_t glide_period(const ModChannel& ch) {
    return ch.glissando ? mod_semitone_table[clamp_mod_period(ch.period)] : ch.period;
}

// ---- Rows ----

uint32_t cell_offset(uint32_t channel) {
    return MOD_PATTERN_OFFSET + MOD_PATTERN_BYTES * mod_pattern + 16u * mod_row + 4u * channel;
}

void advance_row() {
    // Reloading the row's length from the speed makes a pattern delay last for its own row only.
    mod_row_ticks = mod_speed;
    mod_tick = 0;
    bool looped = false;
    // A pattern loop takes precedence over the rest: the first channel with one pending sets the
    // row, and a jump or break of the same row is dropped below.
    for (ModChannel& ch : mod_channels) {
        if (!ch.loop_pending) continue;
        mod_row = ch.loop_row;
        ++ch.loop_count;
        ch.loop_pending = 0;
        looped = true;
        break;
    }
    if (!looped) {
        bool moved = mod_jump_pending || mod_break_pending;
        // A jump and a break in one row land one position after the jump's
        // target.
        if (mod_jump_pending) {
            mod_position = mod_jump_target;
            mod_row = 0;
        }
        if (mod_break_pending) {
            // The break row is given in decimal digits, so 0x32 means row 32. Digits above 9 can
            // give up to 165; a result over 63 becomes row 0 further down.
            mod_row = uint8_t((mod_break_row >> 4) * 10 + (mod_break_row & 0x0F));
            ++mod_position;
        }
        // Without a jump or break the row simply counts on, and passing row 63 moves to the next
        // position. The test below then resets the row and marks the move.
        if (!moved && ++mod_row > 63) ++mod_position;
        if (mod_row > 63) {
            mod_row = 0;
            moved = true;
        }
        if (mod_position >= mod_byte(MOD_SONG_LENGTH_OFFSET)) mod_position = 0;
        if (moved) {
            // Loop marks belong to one pattern, so a new one starts with its loop row at 0 and
            // nothing counted.
            for (ModChannel& ch : mod_channels) ch.loop_row = ch.loop_count = 0;
            ++mod_pattern_count;
        }
    }
    mod_jump_pending = mod_break_pending = 0;
    mod_pattern = mod_byte(MOD_ORDER_OFFSET + mod_position);
}

// The stored speed carries the direction as its sign. It is worked out again from the absolute
// value, because the target may have moved to the other side since the last row.
void point_porta(ModChannel& ch) {
    int16_t speed = int16_t(std::abs(ch.porta_speed));
    ch.porta_speed = ch.porta_target < ch.period ? int16_t(-speed) : speed;
}

void set_volume_slide(ModChannel& ch, uint8_t xh, uint8_t xl) {
    // One digit slides up, the other down: 0x40 gives +4 and 0x04 gives -4. With both set no slide
    // is stored, and play_cell has already cleared the old one.
    if (xh == 0 || xl == 0) ch.volume_slide = int8_t(xh - xl);
}

// Vibrato and tremolo take a new speed and depth only when both are given.
void start_waveform(uint8_t& on, uint8_t& speed, uint8_t& depth, uint8_t xh, uint8_t xl) {
    on = 1;
    if (xh && xl) {
        speed = xh;
        depth = xl;
    }
}

void play_extended_effect(ModChannel& ch, uint8_t xh, uint8_t xl) {
    switch (xh) {
    case 0x1:
        // The outer test leaves a period already below the lowest untouched, since limiting it
        // would move the pitch the wrong way.
        if (ch.period > MOD_LOWEST_PERIOD) ch.period = limit(ch.period - xl, MOD_LOWEST_PERIOD, ch.period);
        break;
    case 0x2:
        if (ch.period < MOD_HIGHEST_PERIOD) ch.period = limit(ch.period + xl, ch.period, MOD_HIGHEST_PERIOD);
        break;
    case 0x3: ch.glissando = xl; break;
    case 0x4:
        ch.vibrato_wave = xl & 3;
        ch.vibrato_restart = (xl & 4) ? 1 : 0;
        break;
    // The digit is a signed nibble: 7 stays 7, 8 becomes -8 and 15 becomes -1.
    case 0x5: ch.finetune = int8_t(xl > 7 ? xl - 16 : xl); break;
    case 0x6:
        if (xl == 0) {
            // Jumping back reaches this row again with loop_row already equal to it, and the count
            // must survive that. Resetting it regardless would make the loop endless.
            if (ch.loop_row != mod_row) {
                ch.loop_count = 0;
                ch.loop_row = mod_row;
            }
        } else {
            // advance_row adds one to the count per jump, so a value of 2 jumps back at counts 0
            // and 1 and stops at 2: the rows are heard three times.
            ch.loop_pending = ch.loop_count < xl;
        }
        break;
    case 0x7:
        ch.tremolo_wave = xl & 3;
        ch.tremolo_restart = (xl & 4) ? 1 : 0;
        break;
    case 0x9:
        ch.retrigger_on = 1;
        if (xl) ch.retrigger_interval = xl;
        ch.retrigger_count = 0;
        ch.position = 1;
        break;
    case 0xA:
        if (ch.volume < MOD_MAX_VOLUME) ch.volume = limit(ch.volume + xl, 0, MOD_MAX_VOLUME);
        break;
    case 0xB: ch.volume = limit(ch.volume - xl, 0, ch.volume); break;
    case 0xC:
        ch.cut_on = 1;
        ch.cut_tick = xl;
        // The tick effects also run on the row's first tick, so a cut at 0 silences at once and a
        // cut at 3 takes effect three ticks later.
        ch.cut_count = 0;
        break;
    case 0xD:
        ch.delay_on = 1;
        ch.delay_tick = xl;
        ch.delay_count = 0;
        ch.position = 1;
        // The channel is silent until play_tick_effects has counted the delay and enables it
        // again.
        ch.enabled = 0;
        break;
    // The row is lengthened by whole multiples of the speed: speed 6 with value 2 gives 18 ticks.
    case 0xE: mod_row_ticks = uint16_t(mod_speed * xl + mod_speed); break;
    default: break;  // E0, E8, EF
    }
}

void play_effect(ModChannel& ch, uint8_t effect, uint8_t x) {
    uint8_t xh = x >> 4, xl = x & 0x0F;
    switch (effect) {
    case 0x0:
        // Arpeggio is switched on even for an empty effect, which is harmless because semitone
        // offset 0 maps a period to itself.
        ch.arpeggio_on = 1;
        ch.arpeggio_first = xh;
        ch.arpeggio_second = xl;
        break;
    // A shorter period is a higher pitch, so sliding up is a negative speed.
    case 0x1: ch.slide_speed = int16_t(-x); break;
    case 0x2: ch.slide_speed = int16_t(x); break;
    case 0x3:
        ch.porta_on = 1;
        if (x) ch.porta_speed = x;
        point_porta(ch);
        break;
    case 0x4: start_waveform(ch.vibrato_on, ch.vibrato_speed, ch.vibrato_depth, xh, xl); break;
    case 0x5:
        ch.porta_on = 1;
        point_porta(ch);
        set_volume_slide(ch, xh, xl);
        break;
    case 0x6:
        ch.vibrato_on = 1;
        set_volume_slide(ch, xh, xl);
        break;
    case 0x7: start_waveform(ch.tremolo_on, ch.tremolo_speed, ch.tremolo_depth, xh, xl); break;
    case 0x9: {
        // An offset past the sample's end holds its last byte; an empty
        // sample stays at its start.
        uint32_t length = mod_samples[ch.sample].length;
        ch.position = uint32_t(x) * 256;
        if (ch.position >= length) ch.position = length ? length - 1 : 0;
        break;
    }
    case 0xA: set_volume_slide(ch, xh, xl); break;
    case 0xB:
        mod_jump_pending = 1;
        mod_jump_target = x;
        break;
    case 0xC:
        if (x <= MOD_MAX_VOLUME) ch.volume = x;
        break;
    case 0xD:
        mod_break_pending = 1;
        mod_break_row = x;
        break;
    case 0xE: play_extended_effect(ch, xh, xl); break;
    case 0xF:
        if (x == 0) break;
        if (x <= 32) {
            mod_speed = x;
            // advance_row has already set this row's length from the old speed, so it is replaced
            // here too for the new speed to count from this row on.
            mod_row_ticks = x;
        } else {
            mod_tempo = x;
        }
        break;
    default: break;  // 8
    }
}

void play_cell(ModChannel& ch, uint32_t offset) {
    // The sample number is split over the high nibbles of bytes 0 and 2, with a 12-bit period
    // between them. Bytes 11 AC 2C 40 (hex) give sample 0x12, period 0x1AC = 428, and effect C
    // with 0x40, volume 64.
    uint8_t b0 = mod_byte(offset), b1 = mod_byte(offset + 1), b2 = mod_byte(offset + 2), b3 = mod_byte(offset + 3);
    uint8_t number = uint8_t((b0 & 0xF0) | (b2 >> 4));
    int16_t period = int16_t((b0 & 0x0F) << 8 | b1);
    uint8_t effect = b2 & 0x0F;
    // A sample number alone changes the volume at once, but the sample being played stays until
    // the next note.
    if (number) {
        ch.sample = number;
        ch.volume = mod_samples[number].volume;
        ch.sample_pending = 1;
    }
    // A note takes the sample last named on the channel, with it or before.
    if (period && ch.sample_pending) {
        const ModSample& s = mod_samples[ch.sample];
        ch.sample_start = s.start;
        ch.sample_length = s.length;
        ch.loop_end = s.loop_end;
        ch.repeat_start = s.repeat_start;
        ch.finetune = s.finetune;
        ch.sample_pending = 0;
    }
    if (period) {
        ch.porta_target = period;
        // For the two tone-portamento effects the note is just a target; the period and the place
        // in the sample carry on.
        if (effect != 0x3 && effect != 0x5) {
            ch.position = 1;
            ch.period = period;
            if (ch.vibrato_restart) ch.vibrato_pos = 0;
            if (ch.tremolo_restart) ch.tremolo_pos = 0;
        }
    }
    // Effects hold for one row, while speeds, depths and waveform positions stay as memory for
    // later rows. delay_on is left out on purpose of the flow: a delay longer than its row must
    // finish, or the channel would remain disabled.
    ch.arpeggio_on = ch.arpeggio_phase = 0;
    ch.slide_speed = 0;
    ch.volume_slide = 0;
    ch.porta_on = ch.vibrato_on = ch.tremolo_on = ch.retrigger_on = ch.cut_on = 0;
    // The effect comes last so that it can override what the note and sample just set, such as the
    // volume, finetune or start position.
    play_effect(ch, effect, b3);
}

// ---- Ticks ----

void play_tick_effects(ModChannel& ch, bool first) {
    if (!first && ch.slide_speed) {
        ch.period = limit(ch.period + ch.slide_speed, MOD_LOWEST_PERIOD, MOD_HIGHEST_PERIOD);
        ch.output_period = glide_period(ch);
    } else if (!first && ch.porta_on) {
        // The step may pass the target, which then ends the slide exactly on it: from 428 to 404
        // at -10 the period goes 418, 408, then 398, which is set to 404.
        ch.period = int16_t(ch.period + ch.porta_speed);
        ch.porta_on = ch.porta_speed > 0 ? ch.period < ch.porta_target : ch.period > ch.porta_target;
        if (!ch.porta_on) ch.period = ch.output_period = ch.porta_target;
        else ch.output_period = glide_period(ch);
    } else {
        ch.output_period = ch.period;
    }
    // Arpeggio, and vibrato further down, alter only the output period, which is rebuilt from
    // ch.period on every tick, so their offsets never add up.
    if (ch.arpeggio_on) {
        if (ch.arpeggio_phase == 1)
            ch.output_period = mod_arpeggio_table[ch.arpeggio_first][clamp_mod_period(ch.output_period)];
        else if (ch.arpeggio_phase == 2)
            ch.output_period = mod_arpeggio_table[ch.arpeggio_second][clamp_mod_period(ch.output_period)];
        ch.arpeggio_phase = uint8_t((ch.arpeggio_phase + 1) % 3);
    }
    if (ch.cut_on) {
        if (ch.cut_count >= ch.cut_tick) ch.volume = 0;
        else ++ch.cut_count;
    }
    if (ch.delay_on) {
        if (ch.delay_count >= ch.delay_tick) {
            ch.enabled = 1;
            ch.delay_on = 0;
        } else {
            ++ch.delay_count;
        }
    }
    // On a row's first tick retrigger, vibrato, volume slide and tremolo do not act yet.
    if (first) {
        ch.final_volume = ch.volume;
        return;
    }
    if (ch.retrigger_on && ++ch.retrigger_count >= ch.retrigger_interval) {
        ch.retrigger_count = 0;
        ch.position = 1;
    }
    if (ch.vibrato_on) {
        ch.vibrato_pos = (ch.vibrato_pos + ch.vibrato_speed) & 63;
        ch.output_period = int16_t(ch.output_period + mod_vibrato_table[ch.vibrato_wave][ch.vibrato_depth][ch.vibrato_pos]);
    }
    if (ch.volume_slide) ch.volume = limit(ch.volume + ch.volume_slide, 0, MOD_MAX_VOLUME);
    if (ch.tremolo_on) {
        ch.tremolo_pos = (ch.tremolo_pos + ch.tremolo_speed) & 63;
        // The sum may leave 0 to 64, for instance 64 + 60; resample clamps it before using it as
        // an index.
        ch.final_volume = int16_t(ch.volume + mod_tremolo_table[ch.tremolo_wave][ch.tremolo_depth][ch.tremolo_pos]);
    } else {
        ch.final_volume = ch.volume;
    }
}

// ---- Resampling ----

// A sample that has ended holds its last byte; a loop jumps back.
void advance_position(ModChannel& ch) {
    // The wider signed type makes length - 1 come out as -1 for an empty sample instead of
    // wrapping to a huge number.
    int64_t position = ch.position;
    if (position == ch.loop_end) ch.position = ch.repeat_start;
    else if (position < int64_t(ch.sample_length) - 1) ++ch.position;
    else if (position > ch.loop_end) ch.position = ch.repeat_start;
}

// The phase wraps at 32 bits as it always has: a silent channel's phase
// runs on, and a negative phase ends the position loop.
inline int32_t add_phase(int32_t phase, int64_t delta) { return int32_t(uint32_t(phase) + uint32_t(delta)); }

uint16_t resample(ModChannel& ch) {
    // A channel sounds once a note has given it a sample's start: until then
    // its period is only the value loading left.
    uint32_t step = 0;
    if (ch.enabled && ch.sample_start && mod_samples[ch.sample].present) {
        // Finetuning can push a period past the table's end, 4095 at -8 gives 4338, hence the
        // second clamp below.
        int16_t finetuned = mod_finetune_table[clamp_mod_period(ch.output_period)][ch.finetune + 8];
        step = mod_step_table[clamp_mod_period(finetuned)];
    }
    ch.step = step;
    if (step != ch.last_step) {
        // On a pitch change the phase moves by half the difference of the steps, and a negative
        // result restarts at half a step.
        ch.phase = add_phase(ch.phase, (int64_t(step) - int64_t(ch.last_step)) / 2);
        if (ch.phase < 0) ch.phase = int32_t(step / 2);
        ch.last_step = step;
    }
    uint16_t out = 8192;
    if (step) {
        uint8_t byte = mod_byte(uint64_t(ch.sample_start) + ch.position);
        out = mod_master_volume_table[gs_hle_module_volume][mod_volume_table[clamp_mod_volume(ch.final_volume)][byte]];
    }
    ch.phase = add_phase(ch.phase, MOD_CLOCK);
    if (step) {
        // Several bytes can pass in one output sample when the step is below MOD_CLOCK, at 44,100
        // for periods up to 81. The remainder stays in the phase as the fraction of a byte.
        while (ch.phase >= 0 && uint32_t(ch.phase) >= step) {
            ch.phase = add_phase(ch.phase, -int64_t(step));
            advance_position(ch);
        }
    }
    return out;
}

}  // namespace

void init_mod_player() {
    bool fast = sound_mode == SOUND_STEREO16_88K;
    mod_samples_per_frame = uint16_t(fast ? SAMPLES_PER_FRAME_88K : SAMPLES_PER_FRAME_44K);
    mod_output_rate = fast ? 88389 : 44100;
    // The tempo is added once per output sample, so tempo 125 makes exactly one tick per frame and
    // tempo 250 makes two.
    mod_tick_threshold = uint32_t(mod_samples_per_frame) * 125;
    build_tables();
}

void play_mod_tick() {
    ++mod_tick;
    // The new row's cells are all played before any channel's tick effects run, in the same tick.
    bool first = mod_tick >= mod_row_ticks;
    if (first) {
        advance_row();
        for (uint32_t c = 0; c < MOD_CHANNELS; ++c) play_cell(mod_channels[c], cell_offset(c));
    }
    for (ModChannel& ch : mod_channels) play_tick_effects(ch, first);
}

void play_mod_frame() {
    // Nothing to time without the tables.
    if (mod_tick_threshold == 0) return;
    for (uint32_t i = 0; i < mod_samples_per_frame; ++i) {
        mod_tick_accumulator += mod_tempo;
        while (mod_tick_accumulator >= mod_tick_threshold) {
            // Keeping the remainder carries the exact tick timing over to later samples and
            // frames.
            mod_tick_accumulator -= mod_tick_threshold;
            play_mod_tick();
        }
        for (uint32_t c = 0; c < MOD_CHANNELS; ++c) mod_channel_buffers[c][i] = resample(mod_channels[c]);
    }
}

void mix_mod_frame() {
    play_mod_frame();
    // The song has already advanced by now, so it keeps its place while the sound is off.
    if (sound_mode == SOUND_OFF) return;
    for (uint32_t i = 0; i < mod_samples_per_frame; ++i) {
        // The sum is formed as an int and halved, so two channels cannot overflow the 16-bit
        // output.
        mod_output_buffer[2 * i] = uint16_t((mod_channel_buffers[0][i] + mod_channel_buffers[3][i]) >> 1);
        mod_output_buffer[2 * i + 1] = uint16_t((mod_channel_buffers[1][i] + mod_channel_buffers[2][i]) >> 1);
    }
}
