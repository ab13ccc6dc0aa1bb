/*
 * Turns an uploaded MOD image into playback state and reports the notes being played.
 * load_mod_module checks the signature before it touches anything, then resets song and channels
 * and derives the sample records from the headers. The samples stay in gs_hle_module and the
 * records hold only offsets, so the buffer must stay intact while the module plays.
 */
#include "sound/gs/mod_loader.h"

#include <cstdio>
#include <cstring>

#include "sound/gs/mod_player.h"

uint8_t gs_hle_module[MOD_BUFFER_SIZE];
uint8_t gs_hle_module_volume;
ModSample mod_samples[MOD_SAMPLE_RECORDS];
ModChannel mod_channels[MOD_CHANNELS];

uint32_t mod_tick_accumulator;
uint8_t mod_tempo;
uint32_t mod_tick_threshold;
uint8_t mod_speed;
uint16_t mod_tick;
uint16_t mod_row_ticks;
uint8_t mod_row;
uint8_t mod_position;
uint8_t mod_pattern;
uint8_t mod_jump_pending, mod_jump_target;
uint8_t mod_break_pending, mod_break_row;
uint16_t mod_pattern_count;
uint8_t mod_notes[MOD_CHANNELS];

namespace {

// Big-endian, as MOD files store words: bytes 1, 2 give 258.
uint32_t word_at(uint32_t offset) { return uint32_t(mod_byte(offset)) << 8 | mod_byte(offset + 1); }

// Every order entry counts, used or not: the patterns stored are those the
// whole table names, and the samples follow them.
uint32_t stored_patterns() {
    uint32_t highest = 0;
    for (uint32_t i = 0; i < MOD_ORDER_ENTRIES; ++i)
        if (gs_hle_module[MOD_ORDER_OFFSET + i] > highest) highest = gs_hle_module[MOD_ORDER_OFFSET + i];
    return highest + 1;
}

void read_sample_headers() {
    // Sample data has no offsets of its own in the file: a highest order entry of 12 means 13
    // patterns, so sample 1 starts at 1,084 + 13 * 1,024 = 14,396.
    uint32_t offset = MOD_PATTERN_OFFSET + MOD_PATTERN_BYTES * stored_patterns();
    for (uint32_t n = 1; n <= MOD_SAMPLES; ++n) {
        uint32_t header = 20 + 30 * (n - 1);
        ModSample& s = mod_samples[n];
        s.length = 2 * word_at(header + 22);
        s.present = s.length >= 4;
        s.start = offset;
        // Absent samples advance the offset too, or later ones would start early. Starts are not
        // limited to the buffer; mod_byte reads 0 past its end.
        offset += s.length;
        s.repeat_start = 2 * word_at(header + 26);
        uint32_t repeat_length = 2 * word_at(header + 28);
        // The loop end is the last byte inside the loop: start 200 and length 100 give 299. A
        // repeat length of one word or none means no loop.
        s.loop_end = repeat_length <= 2 ? MOD_NO_LOOP : int32_t(s.repeat_start + repeat_length - 1);
        int f = gs_hle_module[header + 24] & 0x0F;
        // The nibble is a signed four-bit number: 7 stays 7, 8 becomes -8 and 15 becomes -1.
        s.finetune = int8_t(f > 7 ? f - 16 : f);
        s.volume = gs_hle_module[header + 25];
    }
}

// Timed so that the first output sample of the next frame reaches a tick,
// and that tick's row advance wraps to position 0, row 0.
void reset_song() {
    mod_tempo = 125;
    // Relies on mod_tick_threshold being set already; loading does not set it.
    mod_tick_accumulator = mod_tick_threshold - 125;
    mod_position = 254;
    mod_row = 63;
    mod_speed = 6;
    mod_row_ticks = 6;
    mod_tick = 5;
    mod_pattern_count = 0;
    mod_break_pending = 0;
    mod_jump_pending = 0;
}

void reset_channel(ModChannel& ch) {
    // What a new module does not reset.
    uint32_t length = ch.sample_length, repeat = ch.repeat_start;
    int32_t loop_end = ch.loop_end;
    // Clears step as well, so the channel is silent until something gives it a step.
    ch = ModChannel{};
    ch.sample_length = length;
    ch.loop_end = loop_end;
    ch.repeat_start = repeat;
    ch.enabled = 1;
    ch.period = ch.output_period = ch.porta_target = 1;
    ch.vibrato_speed = ch.vibrato_depth = ch.vibrato_restart = 1;
    ch.tremolo_speed = ch.tremolo_depth = ch.tremolo_restart = 1;
    ch.position = 1;
    ch.retrigger_interval = ch.cut_tick = ch.delay_tick = 1;
}

}  // namespace

bool check_mod_signature() {
    static const char* const accepted[] = {"M.K.", "M!K!", "4CHN", "FLT4"};
    for (const char* s : accepted)
        if (std::memcmp(gs_hle_module + MOD_SIGNATURE_OFFSET, s, 4) == 0) return true;
    std::fprintf(stderr, "MOD decoder error: bad signature\n");
    std::fflush(stderr);
    return false;
}

bool load_mod_module() {
    if (!check_mod_signature()) return false;
    gs_hle_module_volume = 64;
    reset_song();
    for (ModChannel& ch : mod_channels) reset_channel(ch);
    read_sample_headers();
    return true;
}

void read_mod_notes() {
    for (uint32_t c = 0; c < MOD_CHANNELS; ++c) {
        const ModChannel& ch = mod_channels[c];
        // Compared in 64 bits so that length 0 gives -1, which no position equals, instead of
        // wrapping to the largest unsigned value.
        bool ended = int64_t(ch.position) == int64_t(ch.sample_length) - 1;
        uint8_t note = ch.step == 0 || ended ? MOD_NOTE_SILENT : mod_note_table[clamp_mod_period(ch.output_period, 0)];
        // Each call replaces the report it compares with: a held note 40 reads 40, then 168 on
        // every later call until it changes.
        mod_notes[c] = (mod_notes[c] & 0x7F) == note ? uint8_t(note | 0x80) : note;
    }
}
