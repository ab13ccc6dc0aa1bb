// The MOD loader: signatures, the pattern count, the sample headers and the
// note replies, on synthetic modules and on the real ones.
#include <cstring>

#include "gs_hle/gs_hle_fixture.h"

namespace {

class ModLoader : public ::testing::Test {
protected:
    // The player's state lives in globals that all tests share, so the card is started anew before
    // each test.
    void SetUp() override { start_card(); }
};

TEST_F(ModLoader, AcceptsTheFourSignaturesExactly) {
    struct Case {
        const char* signature;
        bool accepted;
    } cases[] = {{"M.K.", true}, {"M!K!", true}, {"4CHN", true}, {"FLT4", true}, {"m.K.", false},
                 {"M.K ", false}, {"FLT8", false}, {"6CHN", false}, {"\0\0\0\0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signature);
        // The explicit length of 4 keeps the case of four zero bytes intact; built from the bare
        // pointer, the string would end at the first zero and be empty.
        std::vector<uint8_t> module = ModBuilder().signature(std::string(c.signature, 4)).build();
        testing::internal::CaptureStderr();
        EXPECT_EQ(upload_and_play(module), c.accepted);
        // An accepted module must print nothing at all, and a refused one exactly this line.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.accepted ? "" : "MOD decoder error: bad signature\n");
    }
}

// Every order entry names a stored pattern, used by the song or not.
TEST_F(ModLoader, SamplesFollowThePatternsOfTheWholeOrderTable) {
    struct Case {
        const char* name;
        std::vector<uint8_t> song;
        uint32_t unused_entry;
        uint8_t unused_pattern;
        uint32_t patterns;
    } cases[] = {
        {"0, 3, 1", {0, 3, 1}, 0, 0, 4},
        {"unused entry names pattern 5", {0}, 100, 5, 6},
        {"last entry", {2}, 127, 9, 10},
        {"song length 0", {}, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModBuilder b;
        b.song(c.song);
        // Entry 0 stands for "write no extra entry", so a case can't place its unused pattern
        // there.
        if (c.unused_entry) b.order_entry(c.unused_entry, c.unused_pattern);
        // Sample data follows the patterns directly, so the start of sample 1 shows how many
        // patterns the loader counted.
        b.sample(1, square_sample(16, 2));
        // Checks the builder before the loader is judged by it: entry 100 naming pattern 5 means
        // patterns 0-5 are stored, six in all.
        ASSERT_EQ(b.patterns(), c.patterns);
        ASSERT_TRUE(upload_and_play(b.build()));
        EXPECT_EQ(mod_samples[1].start, MOD_PATTERN_OFFSET + MOD_PATTERN_BYTES * c.patterns);
    }
}

TEST_F(ModLoader, SampleHeaders) {
    struct Case {
        const char* name;
        uint16_t length_words;
        uint8_t finetune, volume;
        uint16_t repeat_start, repeat_length;
        uint8_t present;
        // The low nibble read as a signed 4-bit number: 0x0F gives -1, 0x08 gives -8, and 0x17
        // gives 7 because the high nibble is ignored.
        int8_t tuned;
        // Offset of the loop's last byte, itself included: 5 words from word 10 end at 2 * (10 +
        // 5) - 1 = 29. A repeat length of 0 or 1 word means no loop.
        int32_t loop_end;
    } cases[] = {
        {"1 word: absent", 1, 0, 64, 0, 1, 0, 0, MOD_NO_LOOP},
        {"2 words: present", 2, 0, 64, 0, 1, 1, 0, MOD_NO_LOOP},
        {"repeat length 2 from 0", 8, 0, 64, 0, 2, 1, 0, 3},
        {"repeat 5 words from word 10", 40, 0, 64, 10, 5, 1, 0, 29},
        {"repeat length 0", 8, 0, 64, 3, 0, 1, 0, MOD_NO_LOOP},
        {"finetune 0x0F", 8, 0x0F, 64, 0, 1, 1, -1, MOD_NO_LOOP},
        {"finetune 0x17", 8, 0x17, 64, 0, 1, 1, 7, MOD_NO_LOOP},
        {"finetune 0x08", 8, 0x08, 64, 0, 1, 1, -8, MOD_NO_LOOP},
        {"volume 200 kept", 8, 0, 200, 0, 1, 1, 0, MOD_NO_LOOP},
    };
    ModBuilder b;
    uint32_t n = 1;
    // Sample numbers count from 1, so the cases fill samples 1 to 9 in order.
    for (const Case& c : cases) b.header(n++, c.length_words, c.finetune, c.volume, c.repeat_start, c.repeat_length);
    ASSERT_TRUE(upload_and_play(b.build()));
    n = 1;
    uint32_t start = MOD_PATTERN_OFFSET + MOD_PATTERN_BYTES;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ModSample& s = mod_samples[n++];
        EXPECT_EQ(s.length, 2u * c.length_words);
        EXPECT_EQ(s.present, c.present);
        EXPECT_EQ(s.finetune, c.tuned);
        EXPECT_EQ(s.volume, c.volume);
        EXPECT_EQ(s.loop_end, c.loop_end);
        EXPECT_EQ(s.repeat_start, 2u * c.repeat_start);
        EXPECT_EQ(s.start, start);
        // An absent sample still takes up its bytes: the one-word sample 1 moves sample 2 on by 2.
        start += s.length;
    }
    // Numbers 0 and 32-255 name no sample.
    for (uint32_t k : {0u, 32u, 100u, 255u}) EXPECT_EQ(mod_samples[k].present, 0) << k;
}

// The loader restarts the song but keeps the pending jump's target, the
// break row, the reported notes and each channel's sample length.
TEST_F(ModLoader, LoadingRestartsTheSongAndKeepsWhatItShould) {
    // The values set up to the upload differ from those expected of a restart, so a field that is
    // kept can be told from one that is reset.
    mod_jump_target = 9;
    mod_break_row = 0x12;
    std::memset(mod_notes, 0x33, sizeof mod_notes);
    mod_channels[2].sample_length = 1234;
    mod_channels[2].volume = 40;
    gs_hle_module_volume = 10;
    ASSERT_TRUE(upload_and_play(ModBuilder().build()));
    EXPECT_EQ(gs_hle_module_volume, 64);
    EXPECT_EQ(mod_tempo, 125);
    EXPECT_EQ(mod_speed, 6);
    // One tempo step short of the threshold, so the very first output sample already starts a
    // tick.
    EXPECT_EQ(mod_tick_accumulator, mod_tick_threshold - 125);
    // With row 63 this is the state before the song: the first tick moves on to position 0, row 0
    // and raises the pattern count to 1.
    EXPECT_EQ(mod_position, 254);
    EXPECT_EQ(mod_row, 63);
    EXPECT_EQ(mod_pattern_count, 0);
    EXPECT_EQ(mod_jump_target, 9);
    EXPECT_EQ(mod_break_row, 0x12);
    EXPECT_EQ(mod_notes[0], 0x33);
    EXPECT_EQ(mod_channels[2].sample_length, 1234u);
    // The channel is reset field by field: its volume of 40 is gone while the sample length beside
    // it stays.
    EXPECT_EQ(mod_channels[2].volume, 0);
    EXPECT_EQ(mod_channels[2].position, 1u);
    EXPECT_EQ(mod_channels[2].enabled, 1);
}

TEST_F(ModLoader, NotesRepeatWithBit7) {
    ModBuilder b;
    b.sample(1, square_sample(32, 4)).cell({0, 0, 2, 1, 214, 0, 0});
    ASSERT_TRUE(upload_and_play(b.build()));
    // Loading plays no row, so a frame has to be mixed before the note on channel 2 can be
    // reported.
    mix_mod_frame();
    read_mod_notes();
    // Period 214 is note 52, and 127 marks a channel that is silent.
    EXPECT_EQ(std::vector<uint8_t>(mod_notes, mod_notes + 4), (std::vector<uint8_t>{127, 52, 127, 127}));
    read_mod_notes();
    // No new note came between the two reads, so each value returns with 128 added: 52 becomes 180
    // and 127 becomes 255.
    EXPECT_EQ(std::vector<uint8_t>(mod_notes, mod_notes + 4), (std::vector<uint8_t>{255, 180, 255, 255}));
}

// The 14 modules of tecnoballz-data: headers, 1084 + 1024 P and the sample
// lengths make up the file; the used order entries alone give the same P.
TEST_F(ModLoader, RealModulesAddUpToTheirFileSize) {
    std::vector<std::string> modules = tecnoballz_modules();
    REQUIRE_TECNOBALLZ(modules);
    EXPECT_EQ(modules.size(), 14u);
    for (const std::string& path : modules) {
        SCOPED_TRACE(path);
        std::vector<uint8_t> bytes = read_file_bytes(path);
        ASSERT_TRUE(upload_and_play(bytes));
        EXPECT_EQ(gs_hle_module_length, bytes.size());
        // Sample starts are running sums, so the end of the last sample covers the header, the
        // patterns and every sample length at once.
        EXPECT_EQ(mod_samples[MOD_SAMPLES].start + mod_samples[MOD_SAMPLES].length, bytes.size());
        uint32_t used = 0;
        // A song length of 0 still reads one order entry.
        for (uint32_t i = 0; i < std::max<uint32_t>(bytes[MOD_SONG_LENGTH_OFFSET], 1); ++i)
            used = std::max<uint32_t>(used, bytes[MOD_ORDER_OFFSET + i]);
        // Patterns are numbered from 0, hence the highest number plus one.
        EXPECT_EQ(mod_samples[1].start, MOD_PATTERN_OFFSET + MOD_PATTERN_BYTES * (used + 1));
    }
}

TEST_F(ModLoader, TheXmFileIsRefused) {
    std::string xm = tecnoballz_xm();
    REQUIRE_FILE(xm, "the XM file of tecnoballz-data");
    // A good module goes in first, so that there are sample headers for the refused upload to
    // leave alone.
    ASSERT_TRUE(upload_and_play(ModBuilder().sample(1, square_sample(8, 2)).build()));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(upload_and_play(read_file_bytes(xm)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "MOD decoder error: bad signature\n");
    // Still the 8 * 2 bytes of the module loaded before: the signature is refused before this
    // header is overwritten.
    EXPECT_EQ(mod_samples[1].length, 16u);
}

}  // namespace
