/*
 * Tests the two ways a tape reaches the emulated machine. TAP files are served block by block
 * through trap_tape_load, which reads its request from the registers and leaves its result in
 * registers and memory. WAV and VOC files are turned into global sample data that read_tape_ear
 * plays back according to frame_counter and cpu.tstates. Tests build files byte by byte or have
 * external tools make them, then check memory, the sample globals or the decoded pulses. Tape
 * position and playback state are global, so the order of loads, requests and reads matters.
 */
#include <cstring>
#include <string>
#include <vector>

#include "cpu/memory.h"
#include "cpu/registers.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "media/media_io.h"
#include "media/tape.h"
#include "media_test_support.h"
#include "support/test_support.h"

namespace {

class TapeTest : public ::testing::Test {
protected:
    // Drops any tape left by another test and sets the clock to frame 0 with 69888 T-states per
    // frame, the unit in which playback time is measured.
    void SetUp() override {
        reset_media_state();
        close_file(tap_file);
        tap_open = 0;
        release_tape_data();
        frame_counter = 0;
        frame_length = 69888;
    }
    // Runs before `dir` is destroyed, so the tape file is closed by the time its directory goes.
    void TearDown() override {
        close_file(tap_file);
        tap_open = 0;
        release_tape_data();
    }
    TempDir dir;
};

// Builds a TAP block: length word, flag, data, check byte. The length counts flag and check byte
// too, and the check byte is the XOR of flag and data. Flag 0xFF with the single byte 0x01 gives
// 03 00 FF 01 FE. The length has 16 bits, so the data may be at most 65533 bytes.
std::vector<uint8_t> tap_block(uint8_t flag, const std::vector<uint8_t>& data, bool good = true) {
    std::vector<uint8_t> out;
    uint32_t length = uint32_t(data.size()) + 2;
    out.push_back(uint8_t(length));
    out.push_back(uint8_t(length >> 8));
    out.push_back(flag);
    uint8_t check = flag;
    for (uint8_t b : data) {
        out.push_back(b);
        check ^= b;
    }
    // Flipping one bit is enough to make the check fail.
    out.push_back(good ? check : uint8_t(check ^ 1));
    return out;
}

// Sets up the registers the 48K ROM's LD-BYTES has at 0x056C.
void request(uint8_t flag, uint16_t count, uint16_t dest, bool load = true) {
    // The ROM has exchanged AF with its alternate by this point, so flag and carry are put in the
    // alternate pair. Carry set means load, clear means verify.
    set_a_alt(flag);
    set_f_alt(load ? 0x01 : 0x00);
    cpu.de = count;
    cpu.ix = dest;
}

}  // namespace

TEST_F(TapeTest, TrapServesBlocksInTurnAndWraps) {
    auto header = random_bytes(17, 1);
    auto body = random_bytes(17, 2);
    auto tap = tap_block(0x00, header);
    auto second = tap_block(0xFF, body);
    tap.insert(tap.end(), second.begin(), second.end());
    write_file_bytes(dir.file("t.tap"), tap);
    EXPECT_FALSE(trap_tape_load()) << "no tape";
    load_tap(dir.file("t.tap"));

    request(0xFF, 17, 0x8000);
    // A block with the wrong flag is used up but changes neither DE nor memory, so the same
    // request can simply be repeated for the next block.
    EXPECT_FALSE(trap_tape_load()) << "header skipped for a data request";
    EXPECT_EQ(cpu.de, 17u);
    EXPECT_EQ(read_byte(0x8000), 0);
    EXPECT_TRUE(trap_tape_load());
    EXPECT_EQ(cpu.de, 0u);
    // IX ends just past the data: 0x8000 + 17 = 0x8011.
    EXPECT_EQ(cpu.ix, 0x8011u);
    for (int i = 0; i < 17; i++) ASSERT_EQ(read_byte(0x8000 + i), body[i]);

    // Both blocks are used up, so this request is met from the start of the file.
    request(0x00, 17, 0x9000);
    EXPECT_TRUE(trap_tape_load()) << "the tape loops to its first block";
    for (int i = 0; i < 17; i++) ASSERT_EQ(read_byte(0x9000 + i), header[i]);
}

TEST_F(TapeTest, TrapLengthRulesAndChecks) {
    auto eight = random_bytes(8, 3);
    std::vector<uint8_t> tap = tap_block(0xFF, eight);
    auto bad = tap_block(0xFF, eight, false);
    tap.insert(tap.end(), bad.begin(), bad.end());
    tap.insert(tap.end(), {0, 0});           // empty block
    tap.insert(tap.end(), {1, 0, 0xFF});     // flag only
    auto wide = tap_block(0xFF, random_bytes(40, 4));
    tap.insert(tap.end(), wide.begin(), wide.end());
    write_file_bytes(dir.file("t.tap"), tap);
    load_tap(dir.file("t.tap"));

    // Each request below uses up one block, so their order must match the order in the file.
    request(0xFF, 17, 0x8000);
    EXPECT_FALSE(trap_tape_load()) << "short block";
    EXPECT_EQ(cpu.de, 0u);
    for (int i = 0; i < 8; i++) ASSERT_EQ(read_byte(0x8000 + i), eight[i]);
    // The check byte follows the eight data bytes on the tape but must not be stored as a ninth.
    EXPECT_EQ(read_byte(0x8008), 0);

    request(0xFF, 8, 0x8100);
    EXPECT_FALSE(trap_tape_load()) << "wrong check byte";
    request(0xFF, 8, 0x8200);
    EXPECT_FALSE(trap_tape_load()) << "empty block";
    request(0xFF, 8, 0x8200);
    EXPECT_FALSE(trap_tape_load()) << "flag-only block";
    EXPECT_EQ(read_byte(0x8200), 0);
    // Only 17 of the 40 bytes are wanted, so the block's check byte plays no part in the result.
    request(0xFF, 17, 0x8300);
    EXPECT_TRUE(trap_tape_load()) << "a longer block gives what was asked";
    // First address after the 17 requested bytes, which must stay untouched.
    EXPECT_EQ(read_byte(0x8311), 0);
}

// The file ends inside the last block: a request the bytes that are there
// can serve succeeds; one that needs more fails with what there was.
TEST_F(TapeTest, TrapBlockCutShortByTheEndOfTheFile) {
    auto data = random_bytes(20, 6);
    struct Case {
        size_t kept;  // data bytes left in the file, without the check byte
        uint16_t wanted;
        bool loads;
        size_t written;
    } cases[] = {
        {20, 20, true, 20},  // only the check byte is missing
        {17, 17, true, 17},
        {17, 10, true, 10},
        {10, 17, false, 10},
        {0, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kept << " bytes kept, " << c.wanted << " wanted");
        auto tap = tap_block(0xFF, data);
        // Keeps the length word, the flag and `kept` data bytes. The length word still announces
        // 22 bytes, so only the end of the file shows that some are gone.
        tap.resize(3 + c.kept);
        write_file_bytes(dir.file("cut.tap"), tap);
        load_tap(dir.file("cut.tap"));
        // Memory is not reset between cases, so bytes of the previous one could look like a
        // successful load.
        for (int i = 0; i < 32; i++) write_byte(0x8000 + i, 0);
        request(0xFF, c.wanted, 0x8000);
        EXPECT_EQ(trap_tape_load(), c.loads);
        // DE reaches zero even when the load fails, so it cannot be used to tell success from
        // failure.
        EXPECT_EQ(cpu.de, 0u);
        for (size_t i = 0; i < 32; i++) EXPECT_EQ(read_byte(uint16_t(0x8000 + i)), i < c.written ? data[i] : 0) << i;
    }
}

TEST_F(TapeTest, VerifyComparesInsteadOfWriting) {
    auto data = random_bytes(32, 5);
    auto tap = tap_block(0xFF, data);
    tap.insert(tap.end(), tap.begin(), tap.end());
    write_file_bytes(dir.file("t.tap"), tap);
    load_tap(dir.file("t.tap"));
    for (int i = 0; i < 32; i++) write_byte(0x8000 + i, data[i]);
    // A single changed bit must be enough to fail the comparison.
    write_byte(0x8010, uint8_t(data[16] ^ 0x80));
    request(0xFF, 32, 0x8000, false);
    EXPECT_FALSE(trap_tape_load()) << "difference at byte 16";
    EXPECT_EQ(read_byte(0x8010), uint8_t(data[16] ^ 0x80)) << "memory untouched";
    write_byte(0x8010, data[16]);
    // The failed verify used up the first copy of the block; this request is checked against the
    // second.
    request(0xFF, 32, 0x8000, false);
    EXPECT_TRUE(trap_tape_load());
}

TEST_F(TapeTest, TapesFromZmakebasAndPasmoLoadWithTheirExactBytes) {
    write_file_text(dir.file("p.bas"), "10 PRINT \"HELLO\"\n20 GO TO 10\n");
    ProcessResult r = run_process({"zmakebas", "-a", "10", "-n", "hello", "-o", dir.file("basic.tap"), dir.file("p.bas")});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    write_file_text(dir.file("c.asm"), "org 32768\nld a,2\nout (254),a\nret\ndefs 300,0x55\nend 32768\n");
    r = run_process({"pasmo", "--tap", dir.file("c.asm"), dir.file("code.tap")});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const char* name : {"basic.tap", "code.tap"}) {
        SCOPED_TRACE(name);
        auto tap = read_file_bytes(dir.file(name));
        load_tap(dir.file(name));
        for (const auto& block : tap_blocks(tap)) {
            uint16_t count = uint16_t(block.size() - 2);
            // Clears memory and registers but leaves the tape where it is, so the next block can
            // be requested. It has to come before request, whose values it would wipe.
            reset_media_state();
            request(block[0], count, 0x6000);
            ASSERT_TRUE(trap_tape_load());
            for (uint16_t i = 0; i < count; i++) ASSERT_EQ(read_byte(0x6000 + i), block[1 + i]);
        }
    }
}

// ---- sampled tapes ----

namespace {

// Builds a plain 44-byte PCM header followed by the samples. Both length fields stay zero, and the
// tests that use it still expect the samples to be read. The rate is stored low byte first: 22050
// is 0x5622 and becomes 22 56 00 00.
std::vector<uint8_t> wav_file(uint8_t channels, uint8_t bits, uint32_t rate, const std::vector<uint8_t>& samples) {
    std::vector<uint8_t> h(44 + samples.size(), 0);
    std::memcpy(&h[0], "RIFF", 4);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    h[16] = 16;
    h[20] = 1;
    h[22] = channels;
    for (int i = 0; i < 4; i++) h[24 + i] = uint8_t(rate >> (8 * i));
    h[34] = bits;
    std::memcpy(&h[36], "data", 4);
    // With no samples the vector ends at byte 44, and h[44] would be outside it.
    if (!samples.empty()) std::memcpy(&h[44], samples.data(), samples.size());
    return h;
}

std::vector<uint8_t> voc_header() {
    std::vector<uint8_t> v(26, 0);
    std::memcpy(&v[0], "Creative Voice File\x1a", 20);
    // Offset of the first block, which directly follows the 26-byte header.
    v[20] = 26;
    return v;
}

// Appends type, 24-bit length with the low byte first, and body. The end marker, type 0, has no
// length, so callers append that single zero themselves.
void add_voc_block(std::vector<uint8_t>& v, uint8_t type, const std::vector<uint8_t>& body) {
    v.push_back(type);
    uint32_t size = uint32_t(body.size());
    v.push_back(uint8_t(size));
    v.push_back(uint8_t(size >> 8));
    v.push_back(uint8_t(size >> 16));
    v.insert(v.end(), body.begin(), body.end());
}

// EAR levels sampled through the emulated clock every `step` T-states,
// turned into pulse lengths and decoded as the ROM's bit encoding.
std::vector<uint8_t> decode_tape_block(size_t bytes) {
    // Time between level changes in T-states, measured to the 8 T-states of a step.
    std::vector<uint32_t> halves;
    // Gives the starting level and also starts the playback clock, so later times count from here.
    uint8_t level = read_tape_ear();
    uint64_t last = 0;
    const uint32_t step = 8;
    for (uint64_t t = step; halves.size() < 40000 && tape_playing; t += step) {
        // Splits the running time into frame and position: 70000 T-states are frame 1 and 112
        // T-states.
        frame_counter = uint32_t(t / frame_length);
        cpu.tstates = int32_t(t % frame_length);
        uint8_t now = read_tape_ear();
        if (now != level) {
            halves.push_back(uint32_t(t - last));
            last = t;
            level = now;
            // Enough edges for the block: pilot, sync and 16 per byte.
            if (halves.size() > 9000 + 16 * bytes) break;
        }
    }
    std::vector<uint8_t> out;
    size_t i = 0;
    // Pilot: long halves; the sync pulse is the first short one after them.
    int pilot = 0;
    for (; i < halves.size(); i++) {
        // Pilot halves last about 2168 T-states and sync halves about 700. More than 200 pilot
        // halves in a row are required, so a stray pulse before the pilot is not taken for the
        // sync.
        if (halves[i] > 1900 && halves[i] < 2500) pilot++;
        else if (pilot > 200 && halves[i] < 1000) break;
        else pilot = 0;
    }
    i += 2;  // both sync halves
    while (out.size() < bytes && i + 16 <= halves.size()) {
        uint8_t b = 0;
        // A 0 bit has two halves of 855 T-states and a 1 bit two of 1710, so their sums are 1710
        // and 3420, and 2565 lies midway. Adding the halves cancels a threshold that makes one
        // longer at the cost of the other. Bits arrive highest first.
        for (int bit = 0; bit < 8; bit++, i += 2) b = uint8_t(b << 1 | (halves[i] + halves[i + 1] > 2565 ? 1 : 0));
        out.push_back(b);
    }
    // Too few edges give a shorter result, which then differs from the expected block.
    return out;
}

}  // namespace

TEST_F(TapeTest, WavAndVocFromTheToolsDecodeToTheTapBytes) {
    write_file_text(dir.file("p.bas"), "10 PRINT \"TAPE\"\n");
    ASSERT_EQ(run_process({"zmakebas", "-n", "tape", "-o", dir.file("p.tap"), dir.file("p.bas")}).exit_code, 0);
    ASSERT_EQ(run_process({"tape2wav", dir.file("p.tap"), dir.file("p.wav")}).exit_code, 0);
    ASSERT_EQ(run_process({"sox", dir.file("p.wav"), "-b", "16", "-c", "2", dir.file("s16.wav")}).exit_code, 0);
    // At 32 bits sox writes the extensible format and a fact chunk: the
    // samples start past byte 44.
    ASSERT_EQ(run_process({"sox", dir.file("p.wav"), "-b", "32", dir.file("s32.wav")}).exit_code, 0);
    ASSERT_EQ(run_process({"sox", dir.file("p.wav"), dir.file("p8.voc")}).exit_code, 0);
    ASSERT_EQ(run_process({"sox", dir.file("p.wav"), "-b", "16", dir.file("p16.voc")}).exit_code, 0);
    // Only the first block, the program's header, is decoded from each recording.
    auto header = tap_blocks(read_file_bytes(dir.file("p.tap")))[0];
    struct Case {
        const char* file;
        // Bytes of one sample in one channel, so 16-bit stereo is 2 and 2 and not 4.
        uint8_t channels, bytes;
    } cases[] = {{"p.wav", 1, 1}, {"s16.wav", 2, 2}, {"s32.wav", 1, 4}, {"p8.voc", 1, 1}, {"p16.voc", 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = dir.file(c.file);
        if (std::string(c.file).find(".voc") != std::string::npos)
            load_voc(path);
        else
            load_wav(path);
        EXPECT_EQ(tape_channels, c.channels);
        EXPECT_EQ(tape_sample_bytes, c.bytes);
        EXPECT_TRUE(tape_playing) << "a loaded tape starts from its first block";
        EXPECT_EQ(tape_play_offset, 0u);
        // Flag and check byte are part of the comparison.
        EXPECT_EQ(decode_tape_block(header.size()), header);
    }
}

TEST_F(TapeTest, WavHeaderFieldsAreChecked) {
    write_file_bytes(dir.file("a.wav"), wav_file(3, 8, 22050, {1, 2}));
    try {
        load_wav(dir.file("a.wav"));
        ADD_FAILURE();
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "Unknown value of channels");
    }
    write_file_bytes(dir.file("a.wav"), wav_file(2, 24, 22050, {1, 2, 3}));
    try {
        load_wav(dir.file("a.wav"));
        ADD_FAILURE();
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "Unknown value of bits/sample");
    }
    write_file_bytes(dir.file("a.wav"), std::vector<uint8_t>(20, 0));
    EXPECT_THROW(load_wav(dir.file("a.wav")), FatalError);
    // A header without samples is accepted: the block is listed, but there is nothing to play.
    write_file_bytes(dir.file("a.wav"), wav_file(1, 8, 22050, {}));
    load_wav(dir.file("a.wav"));
    EXPECT_FALSE(tape_playing) << "an empty tape never starts";
    EXPECT_EQ(tape_block_count, 1u);
    // Blocks are numbered from 1, so the first one is not at index 0.
    EXPECT_EQ(tape_blocks[1].name, "WAVE FILE");
}

// Chunks before and between "fmt " and "data" are stepped over, odd ones
// with their pad byte; a length that runs past the file stops the walk.
TEST_F(TapeTest, WavChunksAreFoundByWalkingThem) {
    // Builds a chunk from id, length and body. An odd body gets a pad byte that the length does
    // not count: the five-byte LIST body is stored with length 5 but takes 6 bytes.
    auto chunk = [](const char* id, const std::vector<uint8_t>& body) {
        std::vector<uint8_t> c(id, id + 4);
        for (int i = 0; i < 4; i++) c.push_back(uint8_t(body.size() >> (8 * i)));
        c.insert(c.end(), body.begin(), body.end());
        if (body.size() & 1) c.push_back(0);
        return c;
    };
    // PCM, 2 channels, 22050 samples per second, 88200 bytes per second, 4 bytes per sample frame,
    // 16 bits.
    std::vector<uint8_t> format = {1, 0, 2, 0, 0x22, 0x56, 0, 0, 0x88, 0x58, 1, 0, 4, 0, 16, 0};
    const std::vector<uint8_t> samples = {0x10, 0x00, 0xF0, 0xFF, 0x20, 0x00, 0xE0, 0xFF};
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> chunks;
        size_t expected;  // sample bytes read
    } cases[] = {
        {"LIST before fmt and data", {chunk("LIST", {'I', 'N', 'F', 'O', 'x'}), chunk("fmt ", format), chunk("data", samples)}, 8},
        {"fact between them", {chunk("fmt ", format), chunk("fact", {8, 0, 0, 0}), chunk("data", samples)}, 8},
        {"data length past the end", {chunk("fmt ", format), chunk("data", samples)}, 8},
        {"no data chunk", {chunk("fmt ", format), chunk("LIST", {1, 2, 3})}, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> f = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
        for (const auto& k : c.chunks) f.insert(f.end(), k.begin(), k.end());
        // Changes the low byte of the data length to 0xF0, so the chunk claims 240 bytes where 8
        // follow. The position is counted back from the end, so data must be the last chunk.
        if (std::string(c.what) == "data length past the end") f[f.size() - samples.size() - 4] = 0xF0;
        write_file_bytes(dir.file("c.wav"), f);
        load_wav(dir.file("c.wav"));
        EXPECT_EQ(tape_channels, 2);
        EXPECT_EQ(tape_sample_bytes, 2);
        EXPECT_EQ(tape_sample_rate, 22050u);
        // Stops here on a wrong length, as the comparison below reads that many bytes from
        // tape_data.
        ASSERT_EQ(tape_data_length, c.expected);
        EXPECT_EQ(std::vector<uint8_t>(tape_data, tape_data + c.expected),
                  std::vector<uint8_t>(samples.begin(), samples.begin() + long(c.expected)));
    }
}

TEST_F(TapeTest, StereoSixteenBitAveragesTheChannels) {
    // Sample 0: +1000 / -3000 (average below zero); sample 1: +3000 / -1000.
    std::vector<uint8_t> s = {0xE8, 0x03, 0x48, 0xF4, 0xB8, 0x0B, 0x18, 0xFC};
    write_file_bytes(dir.file("s.wav"), wav_file(2, 16, 50, s));
    load_wav(dir.file("s.wav"));
    frame_counter = 0;
    cpu.tstates = 0;
    // The averages are -1000 and then +1000, so the level goes from 0 to 1. The left channel alone
    // would give 1 twice and the right one 0 twice.
    EXPECT_EQ(read_tape_ear(), 0);
    frame_counter = 1;  // one sample per frame at 50 per second
    EXPECT_EQ(read_tape_ear(), 1);
}

TEST_F(TapeTest, VocRatesBlocksAndErrors) {
    auto v = voc_header();
    // The rate byte 0xA6 is 166, and 1000000 / (256 - 166) = 11111 samples per second.
    add_voc_block(v, 1, {0xA6, 0, 10, 20, 30});
    // Type 2 continues with the format already set, so it brings samples only.
    add_voc_block(v, 2, {40, 50});
    add_voc_block(v, 8, {0, 0, 0, 0});
    add_voc_block(v, 1, {0xA6, 0});  // no samples: no block
    v.push_back(0);
    write_file_bytes(dir.file("a.voc"), v);
    load_voc(dir.file("a.voc"));
    EXPECT_EQ(tape_sample_rate, 11111u);
    EXPECT_EQ(tape_block_count, 2u);
    EXPECT_EQ(tape_blocks[1].name, "VOC_BLOCK1");
    EXPECT_EQ(tape_blocks[2].name, "VOC_BLOCK2");
    // Offsets count within the joined samples, where the first block took three bytes.
    EXPECT_EQ(tape_blocks[2].offset, 3u);
    EXPECT_EQ(tape_data_length, 5u);
    EXPECT_EQ(0, std::memcmp(tape_data, "\x0a\x14\x1e\x28\x32", 5));

    auto t9 = voc_header();
    // Type 9 has a 32-bit rate in its first four bytes, here 0x000F4240, then bits and channels.
    // The samples start at byte 12.
    add_voc_block(t9, 9, {0x40, 0x42, 0x0F, 0x00, 16, 2, 4, 0, 0, 0, 0, 0, 1, 2, 3, 4});
    write_file_bytes(dir.file("b.voc"), t9);
    load_voc(dir.file("b.voc"));
    EXPECT_EQ(tape_sample_rate, 1000000u) << "all 32 bits of the rate";
    EXPECT_EQ(tape_channels, 2);
    EXPECT_EQ(tape_sample_bytes, 2);

    // One block for each refusal: three channels, 12 bits, and a type the loader does not know.
    struct Bad {
        std::vector<uint8_t> body;
        uint8_t type;
        const char* message;
    } bad[] = {
        {{0x40, 0x1F, 0, 0, 16, 3, 4, 0, 0, 0, 0, 0, 1, 2}, 9, "Unknown value of channels"},
        {{0x40, 0x1F, 0, 0, 12, 1, 4, 0, 0, 0, 0, 0, 1, 2}, 9, "Unknown value of bits/sample"},
        {{1, 2, 3}, 0x0A, "Unknown VOC block type: 0A"},
    };
    for (const auto& b : bad) {
        auto f = voc_header();
        add_voc_block(f, b.type, b.body);
        write_file_bytes(dir.file("c.voc"), f);
        try {
            load_voc(dir.file("c.voc"));
            ADD_FAILURE() << b.message;
        } catch (const FatalError& e) {
            EXPECT_STREQ(e.what(), b.message);
        }
    }

    auto many = voc_header();
    // The file is well formed apart from the number of its blocks.
    for (int i = 0; i < 1025; i++) add_voc_block(many, 2, {1});
    write_file_bytes(dir.file("d.voc"), many);
    try {
        load_voc(dir.file("d.voc"));
        ADD_FAILURE();
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "Too many blocks in VOC");
    }

    auto cut = voc_header();
    add_voc_block(cut, 2, {1, 2, 3, 4});
    // The block announces four bytes and only two are left.
    cut.resize(cut.size() - 2);
    write_file_bytes(dir.file("e.voc"), cut);
    EXPECT_THROW(load_voc(dir.file("e.voc")), FatalError);
    write_file_bytes(dir.file("f.voc"), std::vector<uint8_t>(10, 0));
    load_voc(dir.file("f.voc"));
    EXPECT_EQ(tape_block_count, 0u) << "a VOC shorter than 64 bytes is read whole";
    EXPECT_FALSE(tape_playing);
}

// Silence plays as silence of its length; markers, text and the repeat
// marks carry no samples, and what a repeat encloses plays once.
TEST_F(TapeTest, VocSilenceMarkerTextAndRepeatBlocks) {
    struct Case {
        const char* what;
        uint8_t bits, channels;  // of the first block (type 9) or 8-bit mono (type 1)
        uint8_t silence_value;
        // Five samples take 5 × 1 × 1 = 5 bytes in 8-bit mono and 5 × 2 × 2 = 20 in 16-bit stereo.
        // Silence is the middle level, 0x80 for unsigned 8-bit samples and 0 for signed 16-bit
        // ones.
        uint32_t silence_bytes;  // for a silence of 5 samples
    } cases[] = {
        {"8-bit mono", 8, 1, 0x80, 5},
        {"16-bit stereo", 16, 2, 0x00, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto v = voc_header();
        std::vector<uint8_t> first = {1, 2, 3, 4};
        if (c.bits == 8 && c.channels == 1)
            add_voc_block(v, 1, {0xA6, 0, 1, 2, 3, 4});
        else
            add_voc_block(v, 9, {0x22, 0x56, 0, 0, c.bits, c.channels, 1, 0, 0, 0, 0, 0, 1, 2, 3, 4});
        add_voc_block(v, 4, {0x34, 0x12});                   // marker
        add_voc_block(v, 5, {'s', 'i', 'd', 'e', ' ', 'A', 0});  // text
        // The length is stored as one less than the number of samples, so 4 means 5.
        add_voc_block(v, 3, {4, 0, 0xA6});                   // 5 samples of silence
        add_voc_block(v, 6, {2, 0});                         // repeat three times ...
        add_voc_block(v, 2, {9, 8, 7, 6});
        add_voc_block(v, 7, {});                             // ... up to here
        v.push_back(0);
        write_file_bytes(dir.file("s.voc"), v);
        load_voc(dir.file("s.voc"));
        // Only the first samples, the silence and the continuation become blocks.
        ASSERT_EQ(tape_block_count, 3u);
        EXPECT_EQ(tape_blocks[2].offset, 4u);
        EXPECT_EQ(tape_blocks[2].size, c.silence_bytes);
        // The silence is real data in the buffer, so the last block starts at 9 or at 24.
        EXPECT_EQ(tape_blocks[3].offset, 4u + c.silence_bytes);
        std::vector<uint8_t> expected = first;
        expected.insert(expected.end(), c.silence_bytes, c.silence_value);
        expected.insert(expected.end(), {9, 8, 7, 6});
        // Compared before the data, so that the vector below is built from a known length.
        ASSERT_EQ(tape_data_length, expected.size());
        EXPECT_EQ(std::vector<uint8_t>(tape_data, tape_data + tape_data_length), expected);
        EXPECT_TRUE(tape_playing);
    }
}

TEST_F(TapeTest, ThresholdFromTheLevelsThatMatter) {
    std::vector<uint8_t> s(2000);
    for (size_t i = 0; i < s.size(); i++) s[i] = i % 2 ? 0xC0 : 0x40;
    s[5] = 0xFF;  // one sample in 2000: under 0.1 %
    write_file_bytes(dir.file("a.wav"), wav_file(1, 8, 22050, s));
    load_wav(dir.file("a.wav"));
    // The stray peak is ignored, which leaves the levels 0x40 and 0xC0, and (64 + 192) / 2 = 128.
    // With the peak counted the result would be 160.
    EXPECT_EQ(tape_threshold, 128);
    // Two levels that matter make the recording digital and not analogue.
    EXPECT_EQ(tape_analogue, 0);
    s[5] = 0xFF;
    s[7] = 0xFF;  // two in 2000: exactly 0.1 % stays
    write_file_bytes(dir.file("a.wav"), wav_file(1, 8, 22050, s));
    load_wav(dir.file("a.wav"));
    EXPECT_EQ(tape_threshold, 160);  // (0x40 + 0xFF) / 2 rounded to even
    write_file_bytes(dir.file("b.wav"), wav_file(1, 16, 22050, {0, 1, 0, 2}));
    load_wav(dir.file("b.wav"));
    EXPECT_EQ(tape_threshold, 128);
}

TEST_F(TapeTest, PlaybackEndsAfterTheDataAndSmoothingStaysInside) {
    std::vector<uint8_t> s(200);
    for (size_t i = 0; i < s.size(); i++) s[i] = uint8_t(i * 37);  // many levels: analogue
    // 200 bytes in two 8-bit channels are 100 samples, and at 50 per second they last 100 frames.
    write_file_bytes(dir.file("a.wav"), wav_file(2, 8, 50, s));
    load_wav(dir.file("a.wav"));
    EXPECT_EQ(tape_analogue, 1);
    // Any frame but 0 will do: it shows that playback time counts from the first read and not from
    // the start of the machine.
    frame_counter = 5;
    cpu.tstates = 0;
    read_tape_ear();  // the clock starts here, at position 0
    EXPECT_TRUE(tape_playing);
    // 101 frames after the first read is just past the last sample, and this read ends the
    // playback.
    frame_counter = 5 + 101;
    read_tape_ear();
    EXPECT_FALSE(tape_playing);
    // A tape that has ended can be started again as long as its data is held; after the release
    // below the same call has no effect.
    start_tape_playback(1);
    EXPECT_TRUE(tape_playing);
    release_tape_data();
    EXPECT_FALSE(tape_playing);
    start_tape_playback(1);
    EXPECT_FALSE(tape_playing);
}
