// The replayer's lookup tables: the worked values, ProTracker's own period
// tables where the formulas meet them, and rounding with halves to even.
#include <cstring>
#include <vector>

#include "gs_hle/gs_hle_fixture.h"

namespace {

class ModTables : public ::testing::Test {
protected:
    void SetUp() override { start_card(); }
};

TEST_F(ModTables, NoteNumbers) {
    struct Case {
        uint32_t period;
        uint8_t note;
    } cases[] = {{856, 28}, {428, 40}, {214, 52}, {113, 64}, {4095, 1}, {0, 95}};
    for (const Case& c : cases) EXPECT_EQ(mod_note_table[c.period], c.note) << c.period;
    for (uint32_t p = 1; p <= MOD_MAX_PERIOD; ++p) EXPECT_GE(mod_note_table[p - 1], mod_note_table[p]) << p;
}

// Finetune corrects by eighths of a semitone; the results match the rows of
// ProTracker's period tables for finetune -8, 1 and 7.
TEST_F(ModTables, FinetunedPeriods) {
    struct Case {
        uint32_t period;
        int finetune;
        int16_t tuned;
    } cases[] = {{856, -8, 907}, {856, 7, 814}, {856, 1, 850}, {856, -1, 862}, {428, -8, 453},
                 {428, 7, 407}, {428, 0, 428}, {113, 7, 107}, {1, 7, 1}, {4095, -8, 4339}};
    for (const Case& c : cases)
        EXPECT_EQ(mod_finetune_table[c.period][c.finetune + 8], c.tuned) << c.period << " " << c.finetune;
}

TEST_F(ModTables, StepsByOutputRate) {
    EXPECT_EQ(mod_step_table[428], 4u * 428 * 44100);
    EXPECT_EQ(mod_step_table[4095], 4u * 4095 * 44100);
    start_card(SOUND_STEREO16_88K);
    EXPECT_EQ(mod_step_table[428], 4u * 428 * 88389);
    EXPECT_EQ(mod_step_table[4095], 4u * 4095 * 88389);  // still within 32 bits
}

TEST_F(ModTables, SemitonesAndArpeggio) {
    struct Semitone {
        uint32_t period;
        int16_t nearest;
    } semitones[] = {{832, 856}, {831, 808}, {833, 856}, {4095, 856}, {1, 113}, {116, 113}, {117, 120}};
    for (const Semitone& c : semitones) EXPECT_EQ(mod_semitone_table[c.period], c.nearest) << c.period;
    struct Arpeggio {
        uint32_t semitones, period;
        int16_t raised;
    } arpeggios[] = {{0, 428, 428}, {12, 428, 214}, {7, 428, 286}, {15, 1, 1}, {15, 4095, 1722}, {4, 856, 679}};
    for (const Arpeggio& c : arpeggios)
        EXPECT_EQ(mod_arpeggio_table[c.semitones][c.period], c.raised) << c.semitones << " " << c.period;
}

// x = 32 on the ramp is exactly half a step at depth 8 (vibrato) and 4
// (tremolo): halves go to the even value, 0.
TEST_F(ModTables, WaveformsRoundHalvesToEven) {
    EXPECT_EQ(mod_vibrato_table[1][8][32], 0);
    EXPECT_EQ(mod_tremolo_table[1][4][32], 0);
    EXPECT_EQ(mod_vibrato_table[1][8][34], -2);  // -2.5
    EXPECT_EQ(mod_vibrato_table[1][15][0], 29);  // 29.06
    EXPECT_EQ(mod_vibrato_table[0][15][16], 30);
    EXPECT_EQ(mod_vibrato_table[0][15][48], -30);
    EXPECT_EQ(mod_tremolo_table[0][15][16], 60);
    EXPECT_EQ(mod_vibrato_table[2][3][0], 6);
    EXPECT_EQ(mod_vibrato_table[2][3][32], -6);
    EXPECT_EQ(mod_tremolo_table[2][3][63], -12);
}

// The random waveform is drawn once per run from a fixed seed: every start
// builds the same table, within the waveform's range, not all one value.
TEST_F(ModTables, RandomWaveformIsFixed) {
    std::vector<int16_t> first(&mod_vibrato_table[3][0][0], &mod_vibrato_table[3][0][0] + 16 * 64);
    std::vector<int8_t> tremolo(&mod_tremolo_table[3][0][0], &mod_tremolo_table[3][0][0] + 16 * 64);
    start_card(SOUND_STEREO16_88K);
    EXPECT_EQ(first, std::vector<int16_t>(&mod_vibrato_table[3][0][0], &mod_vibrato_table[3][0][0] + 16 * 64));
    EXPECT_EQ(tremolo, std::vector<int8_t>(&mod_tremolo_table[3][0][0], &mod_tremolo_table[3][0][0] + 16 * 64));
    for (int d = 1; d <= 15; ++d) {
        int low = 0, high = 0;
        for (int x = 0; x < 64; ++x) {
            EXPECT_GE(mod_vibrato_table[3][d][x], -2 * d);
            EXPECT_LE(mod_vibrato_table[3][d][x], 2 * d);
            low = std::min<int>(low, mod_vibrato_table[3][d][x]);
            high = std::max<int>(high, mod_vibrato_table[3][d][x]);
        }
        EXPECT_LT(low, 0);
        EXPECT_GT(high, 0);
    }
}

TEST_F(ModTables, Volumes) {
    struct Case {
        int volume;
        uint8_t byte;
        uint16_t value;
    } cases[] = {{64, 0x7F, 16320}, {64, 0x80, 0}, {64, 0x00, 8192}, {0, 0x7F, 8192}, {32, 0xFF, 8160}, {1, 0x80, 8064}};
    for (const Case& c : cases) EXPECT_EQ(mod_volume_table[c.volume][c.byte], c.value) << c.volume << " " << int(c.byte);
    struct Master {
        int master;
        uint16_t in, out;
    } masters[] = {{32, 16320, 8160}, {32, 1, 0}, {32, 3, 2}, {32, 5, 2}, {16, 2, 0}, {16, 6, 2},
                   {64, 12345, 12345}, {0, 16320, 0}, {63, 16383, 16127}};
    for (const Master& c : masters) EXPECT_EQ(mod_master_volume_table[c.master][c.in], c.out) << c.master << " " << c.in;
}

}  // namespace
