// The replayer on synthetic modules: row progression, speed and tempo, the
// per-channel effects, pitch, the mix, and modules that reach past the
// tables and the buffer.
#include <cmath>
#include <cstring>
#include <utility>

#include "gs_hle/gs_hle_fixture.h"

namespace {

using Rows = std::vector<std::pair<int, int>>;

class ModPlayer : public ::testing::Test {
protected:
    void SetUp() override { start_card(); }
};

// (position, row) of the first `count` rows played.
Rows rows_played(uint32_t count) {
    Rows out;
    for_each_tick(100000, [&] {
        if (mod_tick == 0) out.push_back({mod_position, mod_row});
        return out.size() < count;
    });
    return out;
}

Rows rows_of_position(int position, std::vector<int> rows) {
    Rows out;
    for (int r : rows) out.push_back({position, r});
    return out;
}

std::vector<int> row_range(int first, int last) {
    std::vector<int> out;
    for (int r = first; r <= last; ++r) out.push_back(r);
    return out;
}

template <typename T>
std::vector<T> joined(std::vector<T> a, const std::vector<T>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(ModPlayer, RowProgression) {
    std::vector<int> loop = joined(joined(row_range(0, 8), row_range(4, 8)), joined(row_range(4, 8), {9}));
    struct Case {
        const char* name;
        std::vector<uint8_t> song;
        std::vector<Cell> cells;
        Rows rows;
    } cases[] = {
        {"B05 and D10 land one position after the jump",
         {0, 1, 2, 3, 4, 5, 6, 7},
         {{0, 0, 1, 0, 0, 0xB, 0x05}, {0, 0, 2, 0, 0, 0xD, 0x10}},
         {{0, 0}, {6, 10}, {6, 11}}},
        {"D10 is BCD", {0, 1}, {{0, 0, 1, 0, 0, 0xD, 0x10}}, {{0, 0}, {1, 10}, {1, 11}}},
        {"D64 is row 0 of the next position", {0, 1}, {{0, 0, 1, 0, 0, 0xD, 0x64}}, {{0, 0}, {1, 0}, {1, 1}}},
        {"B past the song's end restarts it", {0, 1, 2}, {{0, 0, 1, 0, 0, 0xB, 0x07}}, {{0, 0}, {0, 0}, {0, 0}}},
        {"the song repeats",
         {0, 1},
         {{0, 0, 1, 0, 0, 0xD, 0}, {1, 0, 1, 0, 0, 0xD, 0}},
         {{0, 0}, {1, 0}, {0, 0}, {1, 0}}},
        {"E60 at row 4 and E62 at row 8 play rows 4-8 three times",
         {0, 1},
         {{0, 4, 1, 0, 0, 0xE, 0x60}, {0, 8, 1, 0, 0, 0xE, 0x62}},
         rows_of_position(0, joined(loop, {10, 11}))},
        {"the loop starts afresh in the next pattern",
         {0, 0},
         {{0, 4, 1, 0, 0, 0xE, 0x60}, {0, 8, 1, 0, 0, 0xE, 0x62}, {0, 9, 2, 0, 0, 0xD, 0}},
         joined(rows_of_position(0, loop), rows_of_position(1, loop))},
        {"E61 without E60 goes back to row 0", {0}, {{0, 2, 3, 0, 0, 0xE, 0x61}},
         rows_of_position(0, {0, 1, 2, 0, 1, 2, 3})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModBuilder b;
        b.song(c.song);
        for (const Cell& cell : c.cells) b.cell(cell);
        ASSERT_TRUE(upload_and_play(b.build()));
        EXPECT_EQ(rows_played(uint32_t(c.rows.size())), c.rows);
    }
}

// The pattern count moves with every jump, break and wrap.
TEST_F(ModPlayer, PatternCountFollowsEveryPatternStart) {
    ModBuilder b;
    b.song({0, 1}).cell({0, 1, 1, 0, 0, 0xD, 0}).cell({1, 0, 1, 0, 0, 0xB, 0});
    ASSERT_TRUE(upload_and_play(b.build()));
    std::vector<int> counts;
    for_each_tick(100000, [&] {
        if (mod_tick == 0) counts.push_back(mod_pattern_count);
        return counts.size() < 5;
    });
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 2, 3, 3}));
}

TEST_F(ModPlayer, SpeedAndTempo) {
    struct Case {
        const char* name;
        uint8_t rate, effect, param;
        uint8_t speed, tempo;
        double first_row, next_rows;  // output samples
    } cases[] = {
        {"default", SOUND_STEREO16, 0, 0, 6, 125, 5292, 5292},
        {"F7D tempo 125", SOUND_STEREO16, 0xF, 0x7D, 6, 125, 5292, 5292},
        {"F06 speed 6", SOUND_STEREO16, 0xF, 0x06, 6, 125, 5292, 5292},
        {"F03 speed 3", SOUND_STEREO16, 0xF, 0x03, 3, 125, 2646, 2646},
        {"F20 speed 32", SOUND_STEREO16, 0xF, 0x20, 32, 125, 32 * 882, 32 * 882},
        {"F21 tempo 33", SOUND_STEREO16, 0xF, 0x21, 6, 33, 6 * 110250.0 / 33, 6 * 110250.0 / 33},
        {"F00 nothing", SOUND_STEREO16, 0xF, 0x00, 6, 125, 5292, 5292},
        {"EE2 delays the row twice", SOUND_STEREO16, 0xE, 0xE2, 6, 125, 3 * 5292, 5292},
        {"88,200 per second", SOUND_STEREO16_88K, 0, 0, 6, 125, 10584, 10584},
        {"F21 at 88,200", SOUND_STEREO16_88K, 0xF, 0x21, 6, 33, 6 * 220500.0 / 33, 6 * 220500.0 / 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_card(c.rate);
        ASSERT_TRUE(upload_and_play(ModBuilder().cell({0, 0, 2, 0, 0, c.effect, c.param}).build()));
        std::vector<uint64_t> starts;
        for_each_tick(100000, [&] {
            if (mod_tick == 0) starts.push_back(samples_played - 1);
            return starts.size() < 5;
        });
        EXPECT_EQ(mod_speed, c.speed);
        EXPECT_EQ(mod_tempo, c.tempo);
        EXPECT_EQ(starts[0], 0u);  // the first sample after loading starts row 0
        EXPECT_NEAR(double(starts[1] - starts[0]), c.first_row, 1.0);
        EXPECT_NEAR(double(starts[4] - starts[1]) / 3, c.next_rows, 1.0);
    }
}

// Right after loading, the next frame plays position 0, row 0 from its first
// sample on.
TEST_F(ModPlayer, FirstRowStartsWithTheNextFrame) {
    ASSERT_TRUE(upload_and_play(ModBuilder().sample(1, square_sample(32, 8)).cell({0, 0, 1, 1, 428, 0, 0}).build()));
    EXPECT_EQ(mod_pattern_count, 0);
    mix_mod_frame();
    EXPECT_EQ(mod_pattern_count, 1);
    EXPECT_EQ(mod_position, 0);
    EXPECT_EQ(mod_row, 0);
    EXPECT_EQ(mod_tick, 0);  // tempo 125: one tick per frame
    EXPECT_NE(mod_channel_buffers[0][0], 8192);
}

TEST_F(ModPlayer, VolumeEffectsTickByTick) {
    struct Case {
        const char* name;
        uint8_t sample_volume, effect, param;
        std::vector<int> volumes;  // final volume on ticks 0-5
    } cases[] = {
        {"C30", 64, 0xC, 0x30, {48, 48, 48, 48, 48, 48}},
        {"C40", 10, 0xC, 0x40, {64, 64, 64, 64, 64, 64}},
        {"C41 is ignored", 20, 0xC, 0x41, {20, 20, 20, 20, 20, 20}},
        {"C00", 20, 0xC, 0x00, {0, 0, 0, 0, 0, 0}},
        {"EB5 at volume 2", 2, 0xE, 0xB5, {0, 0, 0, 0, 0, 0}},
        {"EA5 at volume 62", 62, 0xE, 0xA5, {64, 64, 64, 64, 64, 64}},
        {"A02 slides down", 64, 0xA, 0x02, {64, 62, 60, 58, 56, 54}},
        {"A20 slides up to 64", 60, 0xA, 0x20, {60, 62, 64, 64, 64, 64}},
        {"A12 has both nibbles: no slide", 40, 0xA, 0x12, {40, 40, 40, 40, 40, 40}},
        {"EC0 cuts at once", 64, 0xE, 0xC0, {0, 0, 0, 0, 0, 0}},
        {"EC2 cuts at tick 2", 64, 0xE, 0xC2, {64, 64, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SynthSample s = square_sample(32, 8);
        s.volume = c.sample_volume;
        ASSERT_TRUE(upload_and_play(ModBuilder().sample(1, s).cell({0, 0, 1, 1, 428, c.effect, c.param}).build()));
        std::vector<int> volumes;
        for_each_tick(6, [&] { volumes.push_back(mod_channels[0].final_volume); });
        EXPECT_EQ(volumes, c.volumes);
    }
}

// ED3 holds the note until the row's fourth tick (tick 3); EC0 silences the
// note's first sample already.
TEST_F(ModPlayer, NoteDelayAndCutReachTheOutput) {
    struct Case {
        uint8_t param;
        std::vector<bool> sounding;  // ticks 0-5
    } cases[] = {{0xD3, {false, false, false, true, true, true}}, {0xC0, {false, false, false, false, false, false}},
                 {0xD0, {true, true, true, true, true, true}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.param));
        ASSERT_TRUE(upload_and_play(ModBuilder().sample(1, square_sample(32, 8)).cell({0, 0, 1, 1, 428, 0xE, c.param}).build()));
        std::vector<bool> sounding;
        for_each_tick(6, [&] { sounding.push_back(mod_channel_buffers[0][0] != 8192); });
        EXPECT_EQ(sounding, c.sounding);
    }
}

// Bytes of sample a channel moves on per output sample, over one second.
double bytes_per_output_sample(uint8_t rate, uint16_t period) {
    start_card(rate);
    SynthSample s;
    s.data.assign(60000, 1);
    EXPECT_TRUE(upload_and_play(ModBuilder().sample(1, s).cell({0, 0, 1, 1, period, 0, 0}).build()));
    uint32_t frames = 50;
    for (uint32_t f = 0; f < frames; ++f) mix_mod_frame();
    return double(mod_channels[0].position - 1) / (frames * mod_samples_per_frame);
}

// Period 428: 14,318,181 / (4 * 428) bytes per second; at 88,200 samples per
// second the pitch is reckoned at 88,389 and so sounds 0.21 % low.
TEST_F(ModPlayer, PitchFollowsThePeriod) {
    double at44 = bytes_per_output_sample(SOUND_STEREO16, 428);
    EXPECT_NEAR(at44, 0.18965, 0.0001);
    EXPECT_NEAR(at44 * 44100, 14318181.0 / (4 * 428), 2);
    double at88 = bytes_per_output_sample(SOUND_STEREO16_88K, 428);
    EXPECT_NEAR(at88 * 88200 / (at44 * 44100), 88200.0 / 88389, 0.0002);
    EXPECT_NEAR(bytes_per_output_sample(SOUND_STEREO16, 214) / at44, 2.0, 0.001);
}

// sox measures the tone of a 32-byte square at period 428: 14,318,181 /
// (4 * 428 * 32) = 261.36 Hz. The recording is declared 100 times faster so
// that the whole hertz sox prints is a hundredth here; its sinc filter keeps
// the fundamental alone.
TEST_F(ModPlayer, SoxHearsPeriod428At261Hz) {
    if (run_process({"sox", "--version"}).exit_code != 0) GTEST_SKIP() << "skipped: sox not installed";
    ASSERT_TRUE(upload_and_play(ModBuilder().sample(1, square_sample(32, 64)).cell({0, 0, 1, 1, 428, 0, 0}).build()));
    std::vector<uint8_t> raw;
    for (uint16_t v : play_channel(1, 250)) {
        int16_t s = int16_t(v - 8192);
        raw.push_back(uint8_t(s));
        raw.push_back(uint8_t(uint16_t(s) >> 8));
    }
    TempDir dir;
    write_file_bytes(dir.file("tone.raw"), raw);
    ProcessResult r = run_process({"sox", "-t", "raw", "-r", "4410000", "-e", "signed-integer", "-b", "16", "-c", "1",
                                   dir.file("tone.raw"), "-n", "sinc", "-40000", "stat"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    size_t at = r.err.find("Rough   frequency:");
    ASSERT_NE(at, std::string::npos) << r.err;
    double hz = std::stod(r.err.substr(at + 18)) / 100;
    std::printf("sox: %.2f Hz\n", hz);
    EXPECT_NEAR(hz, 14318181.0 / (4 * 428 * 32), 0.1);
}

// A sample without loop that has ended holds its last byte, and the card
// reports the channel as silent.
TEST_F(ModPlayer, EndedSampleHoldsItsLastByte) {
    SynthSample s;
    s.data.assign(100, 10);
    s.data.back() = 50;
    ASSERT_TRUE(upload_and_play(ModBuilder().sample(1, s).cell({0, 0, 1, 1, 113, 0, 0}).build()));
    play_channel(1, 2);
    std::vector<uint16_t> after = play_channel(1, 1);
    EXPECT_EQ(after, std::vector<uint16_t>(882, 50 * 64 + 8192));
    EXPECT_EQ(mod_channels[0].position, 99u);
    read_mod_notes();
    EXPECT_EQ(mod_notes[0], 127);
}

// Channels 1 and 4 make the left side, 2 and 3 the right; a channel with no
// note is 8,192; the master volume scales every channel.
TEST_F(ModPlayer, MixingLevels) {
    auto constant = [](uint8_t byte) {
        SynthSample s;
        s.data.assign(4, byte);
        s.repeat_length = 4;
        return s;
    };
    SynthSample half = constant(64);
    half.volume = 32;
    ModBuilder b;
    b.sample(1, constant(127)).sample(2, constant(0x80)).sample(3, half);
    b.cell({0, 0, 1, 1, 428, 0, 0}).cell({0, 0, 2, 2, 428, 0, 0}).cell({0, 0, 3, 3, 428, 0, 0});
    struct Case {
        const char* name;
        std::vector<uint8_t> module;
        uint8_t master;
        uint16_t left, right;
    } cases[] = {
        {"silent", ModBuilder().build(), 64, 8192, 8192},
        {"three channels", b.build(), 64, (16320 + 8192) >> 1, (0 + 10240) >> 1},
        {"master 32", b.build(), 32, (8160 + 8192) >> 1, (0 + 5120) >> 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(upload_and_play(c.module));
        gs_hle_write_data(c.master);
        gs_hle_write_command(0x2A);
        mix_mod_frame();
        for (uint32_t i = 0; i < 882; ++i) {
            ASSERT_EQ(mod_output_buffer[2 * i], c.left) << i;
            ASSERT_EQ(mod_output_buffer[2 * i + 1], c.right) << i;
        }
    }
}

TEST_F(ModPlayer, SampleOffset) {
    SynthSample s;
    s.data.assign(1000, 0);
    struct Case {
        const char* name;
        uint8_t sample, param;
        uint32_t position;
    } cases[] = {
        {"902", 1, 0x02, 512}, {"900", 1, 0x00, 0}, {"904 past the end holds the last byte", 1, 0x04, 999},
        {"on an empty sample", 5, 0x04, 0}, {"with no sample", 0, 0x04, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(upload_and_play(ModBuilder().sample(1, s).cell({0, 0, 1, c.sample, 856, 0x9, c.param}).build()));
        for_each_tick(1, [&] { EXPECT_EQ(mod_channels[0].position, c.position); });
    }
}

// Cells may name samples 32-255, which do not exist: such a note is silent.
TEST_F(ModPlayer, SampleNumbersBeyond31AreSilent) {
    for (uint8_t number : {32, 0x5A, 0xFF}) {
        SCOPED_TRACE(int(number));
        ModBuilder b;
        b.sample(1, square_sample(32, 8)).cell({0, 0, 1, 1, 428, 0, 0}).cell({0, 1, 1, number, 428, 0, 0});
        ASSERT_TRUE(upload_and_play(b.build()));
        std::vector<uint16_t> out = play_channel(1, 12);
        EXPECT_NE(out[0], 8192);
        EXPECT_EQ(std::vector<uint16_t>(out.end() - 882, out.end()), std::vector<uint16_t>(882, 8192));
        EXPECT_EQ(mod_channels[0].volume, 0);
    }
}

// A channel sounds only once a note has started a sample on it: a sample
// number alone on a fresh channel stays silent, and the next note plays
// that sample from its start.
TEST_F(ModPlayer, SampleNumberWithoutANoteWaitsForTheNote) {
    SynthSample one = square_sample(32, 8), two;
    two.data.assign(64, 100);
    two.repeat_length = 64;
    ModBuilder b;
    b.sample(1, one).sample(2, two);
    b.cell({0, 0, 1, 2, 0, 0xC, 32});
    b.cell({0, 1, 1, 0, 428, 0, 0});
    b.cell({0, 0, 2, 1, 428, 0, 0}).cell({0, 1, 2, 2, 0, 0, 0}).cell({0, 2, 2, 0, 214, 0, 0});
    ASSERT_TRUE(upload_and_play(b.build()));
    std::vector<uint16_t> first = play_channel(1, 6);
    EXPECT_EQ(first, std::vector<uint16_t>(first.size(), 8192));
    read_mod_notes();
    EXPECT_EQ(mod_notes[0] & 0x7F, 127);
    std::vector<uint16_t> second = play_channel(1, 1);
    EXPECT_EQ(second[0], mod_volume_table[32][100]);
    // Channel 2 plays sample 1, then sample 2 from its next note on.
    EXPECT_EQ(mod_channels[1].sample_start, mod_samples[1].start);
    play_channel(2, 6);
    EXPECT_EQ(mod_channels[1].sample_start, mod_samples[2].start);
    EXPECT_EQ(mod_channel_buffers[1][0], mod_volume_table[64][100]);
}

// Volumes and periods beyond the tables: header volume 255 plays as 64,
// tremolo around 64 or 0 stays within 0-64, vibrato and finetune around
// period 4095 stay at 4095.
// The effect goes on over the first ten rows.
void play_note(uint8_t volume, uint8_t finetune, uint16_t period, uint8_t effect, uint8_t param) {
    SynthSample s = square_sample(64, 64);
    s.volume = volume;
    s.finetune = finetune;
    ModBuilder b;
    b.sample(1, s).cell({0, 0, 1, 1, period, effect, param});
    for (uint8_t row = 1; row < 10; ++row) b.cell({0, row, 1, 0, 0, effect, param});
    ASSERT_TRUE(upload_and_play(b.build()));
}

TEST_F(ModPlayer, ValuesBeyondTheTablesAreLimited) {
    play_note(255, 0, 428, 0, 0);
    std::vector<uint16_t> loudest = play_channel(1, 12);
    play_note(64, 0, 428, 0, 0);
    EXPECT_EQ(loudest, play_channel(1, 12));

    struct Tremolo {
        uint8_t volume;
        uint16_t beyond;  // the output while the tremolo passes 0-64
    } tremolos[] = {{64, 16320}, {0, 8192}};
    for (const Tremolo& t : tremolos) {
        SCOPED_TRACE(int(t.volume));
        play_note(t.volume, 0, 428, 0x7, 0x8F);
        uint32_t beyond = 0;
        for_each_tick(60, [&] {
            int v = mod_channels[0].final_volume;
            if (v > 64 || v < 0) {
                ++beyond;
                uint16_t out = mod_channel_buffers[0][0];
                EXPECT_TRUE(out == t.beyond || (t.beyond == 16320 && out == 64)) << out;
            }
        });
        EXPECT_GT(beyond, 10u);
    }

    struct Pitch {
        const char* name;
        uint8_t finetune, effect, param;
    } pitches[] = {{"vibrato", 0, 0x4, 0xFF}, {"finetune -8", 0x08, 0, 0}};
    for (const Pitch& p : pitches) {
        SCOPED_TRACE(p.name);
        play_note(64, p.finetune, 4095, p.effect, p.param);
        uint32_t low = UINT32_MAX, high = 0;
        for_each_tick(30, [&] {
            low = std::min(low, mod_channels[0].step);
            high = std::max(high, mod_channels[0].step);
        });
        EXPECT_EQ(high, mod_step_table[4095]);
        EXPECT_GT(low, 0u);
    }
}

// Headers may place samples beyond the buffer's end: those bytes read as 0.
TEST_F(ModPlayer, SampleDataBeyondTheBufferReadsZero) {
    ModBuilder b;
    for (uint32_t n = 1; n <= 31; ++n) b.header(n, 0xFFFF, 0, 64, 0, 0x8000);
    b.cell({0, 0, 1, 9, 113, 0, 0}).cell({0, 0, 2, 8, 113, 0x9, 0xFF}).cell({0, 0, 3, 31, 113, 0, 0});
    ASSERT_TRUE(upload_and_play(b.build()));
    ASSERT_GT(mod_samples[9].start, MOD_BUFFER_SIZE);
    ASSERT_LT(mod_samples[8].start + 0xFF00, MOD_BUFFER_SIZE);
    // Channel 2 runs across the buffer's end.
    for (uint32_t c = 1; c <= 3; ++c) {
        std::vector<uint16_t> out = play_channel(c, 150);
        EXPECT_EQ(out, std::vector<uint16_t>(out.size(), 8192)) << c;
    }
}

}  // namespace
