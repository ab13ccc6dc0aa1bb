// The replayer against libxmp in ProTracker mode, tick by tick: position,
// row, tick, speed, tempo and the tick's length in samples; each channel's
// period and volume as played (with vibrato, arpeggio and tremolo), except
// where this replayer is meant to differ:
// - 4xy and 7xy with one nibble 0 leave both values here (ProTracker sets
//   the other): such a channel's vibrato or tremolo is not compared until
//   both agree again;
// - the vibrato and tremolo positions move before their offset is applied,
//   ProTracker's after, and the waveform tables round apart: compared one
//   step back, within 2;
// - libxmp truncates each tick to whole samples, here the fractions carry
//   over: within a sample;
// - an arpeggio from a slid period raises the period here; ProTracker and
//   libxmp reckon in notes;
// - libxmp keeps the period it plays within 113-856; here vibrato and
//   arpeggio may take it beyond;
// - finetune corrects the slid period, ProTracker slides the finetuned one:
//   the slid distance times the finetune ratio is allowed;
// - a sample without loop holds its last byte, ProTracker's voice ends;
// - a note delay silences the channel until its tick, ProTracker lets the
//   old note sound on;
// - a tone portamento without a note slides to the last note here;
//   ProTracker to the last note that came with a tone portamento: the
//   channel is compared again from its next note;
// - under a pattern delay ProTracker repeats the row's first-tick effects
//   for each repeat: such a row's channels are compared again once a new
//   note (period) or volume has set them;
// - a speed change after a pattern delay in the same row ends the delay
//   here: libxmp is brought to the same row and every channel waits as
//   above.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

#include "gs_hle/gs_hle_fixture.h"

#ifdef FG_HAVE_XMP
#include <xmp.h>
#endif

namespace {

#ifdef FG_HAVE_XMP

class Xmp {
public:
    explicit Xmp(const std::vector<uint8_t>& module, int rate = 44100) : ctx_(xmp_create_context()) {
        loaded_ = xmp_load_module_from_memory(ctx_, module.data(), long(module.size())) == 0 &&
                  xmp_start_player(ctx_, rate, 0) == 0 &&
                  xmp_set_player(ctx_, XMP_PLAYER_MODE, XMP_MODE_PROTRACKER) == 0;
    }
    ~Xmp() {
        if (loaded_) {
            xmp_end_player(ctx_);
            xmp_release_module(ctx_);
        }
        xmp_free_context(ctx_);
    }
    Xmp(const Xmp&) = delete;
    Xmp& operator=(const Xmp&) = delete;
    bool loaded() const { return loaded_; }
    const xmp_frame_info& step() {
        xmp_play_frame(ctx_);
        xmp_get_frame_info(ctx_, &info_);
        return info_;
    }

private:
    xmp_context ctx_;
    xmp_frame_info info_{};
    bool loaded_ = false;
};

struct CellFields {
    uint8_t sample;
    uint16_t period;
    uint8_t effect, param;
};

CellFields cell_at(uint32_t channel) {
    uint32_t o = MOD_PATTERN_OFFSET + MOD_PATTERN_BYTES * mod_pattern + 16u * mod_row + 4u * channel;
    uint8_t b0 = mod_byte(o), b1 = mod_byte(o + 1), b2 = mod_byte(o + 2), b3 = mod_byte(o + 3);
    return {uint8_t((b0 & 0xF0) | (b2 >> 4)), uint16_t((b0 & 0x0F) << 8 | b1), uint8_t(b2 & 0x0F), b3};
}

struct Report {
    uint32_t ticks = 0, compared = 0, excluded = 0;
    std::map<std::string, uint32_t> reasons;
    std::vector<std::string> mismatches;
};

class Comparison {
public:
    explicit Comparison(Report& r) : report_(r) {}

    // Called at the first tick of every row, before the comparison.
    void read_row() {
        CellFields cells[MOD_CHANNELS];
        int delay_channel = -1;
        bool speed_after_delay = false;
        for (uint32_t c = 0; c < MOD_CHANNELS; ++c) {
            cells[c] = cell_at(c);
            const CellFields& f = cells[c];
            if (f.sample || (f.effect == 0xC && f.param <= 64)) volume_waits_[c] = false;
            bool porta = f.effect == 3 || f.effect == 5;
            if (f.period && !porta) {
                period_waits_[c] = false;
                note_start_[c] = f.period;
            }
            if (f.period && porta) porta_note_[c] = f.period;
            if (!f.period && porta && mod_channels[c].porta_target != porta_note_[c]) period_waits_[c] = true;
            note_waveform(f, 4, mod_channels[c].vibrato_speed, mod_channels[c].vibrato_depth, vibrato_apart_[c]);
            note_waveform(f, 7, mod_channels[c].tremolo_speed, mod_channels[c].tremolo_depth, tremolo_apart_[c]);
            if (f.effect == 0xE && (f.param >> 4) == 0xE && (f.param & 0x0F)) delay_channel = int(c);
            if (delay_channel >= 0 && int(c) > delay_channel && f.effect == 0xF && f.param && f.param <= 32)
                speed_after_delay = true;
        }
        if (delay_channel < 0) return;
        for (uint32_t c = 0; c < MOD_CHANNELS; ++c)
            if (cells[c].effect || cells[c].param || speed_after_delay) volume_waits_[c] = period_waits_[c] = true;
        resync_ = speed_after_delay;
    }

    // 4xy and 7xy keep both values here unless both nibbles are given;
    // ProTracker takes a nibble alone.
    static void note_waveform(const CellFields& f, uint8_t effect, uint8_t speed, uint8_t depth, bool& apart) {
        if (f.effect != effect) return;
        uint8_t xh = f.param >> 4, xl = f.param & 0x0F;
        if (xh && xl) apart = false;
        else if ((xh && xh != speed) || (xl && xl != depth)) apart = true;
    }

    bool resync_pending() const { return resync_; }
    void resynced() {
        resync_ = false;
        for (uint32_t c = 0; c < MOD_CHANNELS; ++c) volume_waits_[c] = period_waits_[c] = true;
    }

    void compare(const xmp_frame_info& fi) {
        ++report_.ticks;
        if (fi.pos != mod_position || fi.row != mod_row || fi.frame != mod_tick || fi.speed != mod_speed ||
            fi.bpm != mod_tempo)
            fail("song", fi, -1, "xmp %d/%d/%d speed %d tempo %d, here %d/%d/%d speed %d tempo %d", fi.pos, fi.row,
                 fi.frame, fi.speed, fi.bpm, mod_position, mod_row, mod_tick, mod_speed, mod_tempo);
        for (uint32_t c = 0; c < MOD_CHANNELS; ++c) compare_channel(fi, c);
    }

    bool lost() const { return lost_; }

private:
    void compare_channel(const xmp_frame_info& fi, uint32_t c) {
        const ModChannel& ch = mod_channels[c];
        const xmp_channel_info& ci = fi.channel_info[c];
        double theirs = ci.period / 4096.0;
        bool sounding = ch.step != 0;
        bool first = mod_tick == 0;
        bool vibrato = ch.vibrato_on && !first, tremolo = ch.tremolo_on && !first;
        int32_t period = ch.output_period;
        if (vibrato) {
            const int16_t* wave = mod_vibrato_table[ch.vibrato_wave][ch.vibrato_depth];
            period += wave[(ch.vibrato_pos - ch.vibrato_speed) & 63] - wave[ch.vibrato_pos];
        }
        const char* excluded = period_waits_[c]                  ? "waits for a note"
                               : ch.delay_on                      ? "note delay"
                               : arpeggio_off_the_notes(ch)       ? "arpeggio off the notes"
                               : vibrato && vibrato_apart_[c]     ? "vibrato nibble"
                               : sounding && (period < 113 || period > 856) ? "beyond 113-856"
                                                                  : nullptr;
        if (excluded) {
            ++report_.excluded;
            ++report_.reasons[excluded];
        } else {
            ++report_.compared;
            int f = ch.finetune;
            double ours = sounding ? mod_finetune_table[clamp_mod_period(period)][f + 8] : 0;
            double tolerance = 0.006 * theirs + (vibrato ? 2 : 0);
            if (f) tolerance += std::fabs(1 - std::exp2(-f / 96.0)) * std::abs(ch.period - note_start_[c]) + 1;
            bool same = (ours == 0 && theirs == 0) || (ours > 0 && theirs > 0 && std::fabs(ours - theirs) <= tolerance);
            if (!same) fail("period", fi, int(c), "xmp %.2f, here %.0f (period %d, finetune %d)", theirs, ours, ch.period, f);
        }
        bool held = ch.loop_end == MOD_NO_LOOP &&
                    (int64_t(ch.position) == int64_t(ch.sample_length) - 1 ||
                     ci.position + std::max<uint32_t>(8, ch.sample_length / 50) >= ch.sample_length);
        if (volume_waits_[c] || !sounding || theirs == 0 || held || (tremolo && tremolo_apart_[c])) return;
        int32_t volume = ch.final_volume;
        if (tremolo) {
            const int8_t* wave = mod_tremolo_table[ch.tremolo_wave][ch.tremolo_depth];
            volume += wave[(ch.tremolo_pos - ch.tremolo_speed) & 63] - wave[ch.tremolo_pos];
        }
        int ours = int(clamp_mod_volume(volume));
        if (std::abs(ours - int(ci.volume)) > (tremolo ? 2 : 0))
            fail("volume", fi, int(c), "xmp %d, here %d", int(ci.volume), ours);
    }

    template <typename... A>
    void fail(const char* what, const xmp_frame_info& fi, int channel, const char* format, A... args) {
        if (std::string(what) == "song") lost_ = true;
        if (report_.mismatches.size() >= 10) return;
        char text[200];
        std::snprintf(text, sizeof text, format, args...);
        std::ostringstream s;
        s << "tick " << report_.ticks << " at " << fi.pos << "/" << fi.row << "/" << fi.frame << " " << what;
        if (channel >= 0) s << " channel " << channel + 1;
        s << ": " << text;
        report_.mismatches.push_back(s.str());
    }

    // An arpeggio on a slid period: ProTracker searches its note table and
    // libxmp reckons in notes; here the period itself is raised.
    static bool arpeggio_off_the_notes(const ModChannel& ch) {
        if (!ch.arpeggio_on || ch.arpeggio_phase == 1 || ch.step == 0) return false;
        if ((ch.arpeggio_phase == 2 ? ch.arpeggio_first : ch.arpeggio_second) == 0) return false;
        bool on_a_note = std::find(std::begin(mod_period_list), std::end(mod_period_list), ch.period) !=
                         std::end(mod_period_list);
        return !on_a_note;
    }

    Report& report_;
    bool volume_waits_[MOD_CHANNELS] = {}, period_waits_[MOD_CHANNELS] = {};
    bool vibrato_apart_[MOD_CHANNELS] = {}, tremolo_apart_[MOD_CHANNELS] = {};
    int note_start_[MOD_CHANNELS] = {}, porta_note_[MOD_CHANNELS] = {};
    bool resync_ = false, lost_ = false;
};

// Plays the module once through (to libxmp's end of song, at most
// `max_ticks`) in both players.
// The output samples of each tick are compared too. libxmp plays at 48,000
// samples per second at most: at 88,200 its ticks at 44,100 count double.
Report compare_with_xmp(const std::vector<uint8_t>& module, uint32_t max_ticks, uint8_t rate = SOUND_STEREO16) {
    Report report;
    start_card(rate);
    Xmp xmp(module);
    uint32_t scale = rate == SOUND_STEREO16_88K ? 2 : 1;
    if (!upload_and_play(module) || !xmp.loaded()) {
        report.mismatches.push_back("not loaded");
        return report;
    }
    Comparison comparison(report);
    uint64_t tick_start = 0;
    uint32_t xmp_tick_samples = 0;
    for_each_tick(max_ticks, [&] {
        // The previous tick's length: libxmp truncates each tick to whole
        // samples, here the fractions carry over.
        uint64_t now = samples_played - 1;
        if (now > 0 && std::abs(int64_t(now - tick_start) - int64_t(xmp_tick_samples)) > int64_t(scale))
            report.mismatches.push_back("tick " + std::to_string(report.ticks) + " lasts " +
                                        std::to_string(now - tick_start) + " samples, libxmp's " +
                                        std::to_string(xmp_tick_samples));
        tick_start = now;
        const xmp_frame_info* fi = &xmp.step();
        if (fi->loop_count > 0) return false;
        if (comparison.resync_pending() && mod_tick == 0) {
            for (int i = 0; i < 10000 && (fi->pos != mod_position || fi->row != mod_row || fi->frame != 0); ++i)
                fi = &xmp.step();
            comparison.resynced();
        }
        xmp_tick_samples = scale * uint32_t(fi->buffer_size) / 4;
        if (mod_tick == 0) comparison.read_row();
        comparison.compare(*fi);
        return !comparison.lost() && report.mismatches.size() < 10;
    });
    return report;
}

std::string describe(const Report& r) {
    std::string s;
    for (const std::string& m : r.mismatches) s += "  " + m + "\n";
    return s;
}

#define REQUIRE_XMP() (void)0

#else

#define REQUIRE_XMP() GTEST_SKIP() << "skipped: libxmp (libxmp-dev) not found"

#endif

class XmpOracle : public ::testing::TestWithParam<std::string> {};

TEST_P(XmpOracle, PlaysTickByTickLikeLibxmp) {
    REQUIRE_XMP();
    if (GetParam().empty()) GTEST_SKIP() << "skipped: tecnoballz-data modules not found";
#ifdef FG_HAVE_XMP
    std::vector<uint8_t> module = read_file_bytes(GetParam());
    Report r = compare_with_xmp(module, 40000);
    std::printf("%s: %u ticks, %u channel-ticks compared, %u excluded:", GetParam().c_str(), r.ticks, r.compared,
                r.excluded);
    for (const auto& [reason, count] : r.reasons) std::printf(" %s %u;", reason.c_str(), count);
    std::printf("\n");
    EXPECT_TRUE(r.mismatches.empty()) << describe(r);
    EXPECT_GT(r.ticks, 3000u);
    EXPECT_GT(r.compared, 8 * (r.compared + r.excluded) / 10);
#endif
}

// One module with the effects on which this replayer and ProTracker agree,
// tempo changes among them; at both output rates.
std::vector<uint8_t> effects_module() {
    SynthSample square = square_sample(32, 16), saw, once;
    for (int i = 0; i < 100; ++i) saw.data.push_back(uint8_t(i * 5 - 128));
    saw.repeat_length = 100;
    saw.volume = 40;
    saw.finetune = 3;
    for (int i = 0; i < 3000; ++i) once.data.push_back(uint8_t((i * 7) & 0xFF));
    once.volume = 50;
    once.finetune = 0x0D;
    ModBuilder b;
    b.sample(1, square).sample(2, saw).sample(3, once).song({0, 1, 2});
    const Cell cells[] = {
        {0, 0, 1, 1, 428, 0x0, 0x37}, {0, 0, 2, 2, 320, 0, 0},     {0, 0, 3, 3, 214, 0xC, 0x20}, {0, 0, 4, 1, 856, 0xF, 5},
        {0, 1, 2, 0, 0, 0x1, 0x02},   {0, 1, 3, 0, 0, 0xA, 0x02},  {0, 1, 4, 0, 0, 0x2, 0x03},
        {0, 2, 1, 1, 381, 0, 0},      {0, 2, 2, 2, 360, 0x3, 0x05},
        {0, 3, 1, 0, 0, 0x4, 0x46},   {0, 3, 2, 0, 0, 0x3, 0x00},  {0, 3, 3, 0, 0, 0xE, 0x12},  {0, 3, 4, 0, 0, 0xE, 0xA4},
        {0, 4, 1, 0, 0, 0x4, 0x00},   {0, 4, 2, 0, 0, 0x5, 0x02},  {0, 4, 3, 0, 0, 0xE, 0x22},  {0, 4, 4, 0, 0, 0xE, 0xB2},
        {0, 5, 1, 0, 0, 0x6, 0x02},   {0, 5, 3, 3, 428, 0x9, 0x02}, {0, 5, 4, 0, 0, 0x7, 0x38},
        {0, 6, 1, 0, 0, 0xC, 0x30},   {0, 6, 2, 2, 254, 0xE, 0xC3}, {0, 6, 3, 0, 0, 0xE, 0x93}, {0, 6, 4, 0, 0, 0x7, 0x00},
        {0, 7, 1, 1, 285, 0xE, 0xD2}, {0, 7, 2, 0, 0, 0xF, 0x21},  {0, 7, 4, 0, 0, 0xE, 0x60},
        {0, 8, 1, 0, 0, 0x0, 0x0C},   {0, 8, 4, 0, 0, 0xE, 0x61},
        {0, 9, 1, 0, 0, 0x1, 0x01},   {0, 9, 2, 0, 0, 0xF, 0x7D},  {0, 10, 1, 0, 0, 0xD, 0x02},
        {1, 2, 1, 2, 428, 0xA, 0x30}, {1, 2, 2, 1, 214, 0xF, 0x03}, {1, 3, 3, 3, 170, 0xE, 0x61}, {1, 4, 4, 0, 0, 0xB, 0x02},
        {2, 0, 1, 1, 202, 0xF, 0x40}, {2, 1, 2, 2, 240, 0x4, 0x8F}, {2, 2, 3, 0, 0, 0xC, 0x10},  {2, 3, 4, 1, 113, 0xD, 0},
        {2, 0, 4, 1, 428, 0xC, 0x20}, {2, 1, 4, 0, 0, 0x7, 0x48},   {2, 2, 4, 0, 0, 0x7, 0x00},
    };
    for (const Cell& c : cells) b.cell(c);
    return b.build();
}

class XmpEffects : public ::testing::TestWithParam<uint8_t> {};

TEST_P(XmpEffects, SyntheticEffectsPlayLikeLibxmp) {
    REQUIRE_XMP();
#ifdef FG_HAVE_XMP
    Report r = compare_with_xmp(effects_module(), 40000, GetParam());
    std::printf("%u ticks, %u channel-ticks compared, %u excluded\n", r.ticks, r.compared, r.excluded);
    EXPECT_TRUE(r.mismatches.empty()) << describe(r);
    EXPECT_GT(r.ticks, 90u);
    EXPECT_GT(r.compared, 8 * (r.compared + r.excluded) / 10);
#endif
}

INSTANTIATE_TEST_SUITE_P(Rates, XmpEffects, testing::Values(SOUND_STEREO16, SOUND_STEREO16_88K),
                         [](const testing::TestParamInfo<uint8_t>& info) {
                             return std::string(info.param == SOUND_STEREO16_88K ? "At88200" : "At44100");
                         });

INSTANTIATE_TEST_SUITE_P(Tecnoballz, XmpOracle, testing::ValuesIn(tecnoballz_params()), module_test_name);

}  // namespace
