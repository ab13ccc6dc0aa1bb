// PSG and EPSG recordings, read back by a small reader.
#include "cpu/dispatch.h"
#include "machine/startup.h"
#include "sound_fixture.h"
#include "support/test_support.h"

namespace {

// The comparison covers all three members, so records expected from the plain form, which stores
// no time, must carry tstate 0.
struct Record {
    uint8_t reg, value;
    uint32_t tstate;
    bool operator==(const Record&) const = default;
};

struct Recording {
    std::vector<uint8_t> header;
    std::vector<std::vector<Record>> frames;  // the last one may lack its marker
    bool ends_with_marker = false;
};

// Reads a PSG (2-byte records, FF marker) or EPSG (5-byte records, five FF)
// file.
Recording read_recording(const std::string& path) {
    std::vector<uint8_t> bytes = read_file_bytes(path);
    Recording rec;
    EXPECT_GE(bytes.size(), 16u);
    rec.header.assign(bytes.begin(), bytes.begin() + 16);
    bool extended = bytes[0] == 'E';
    // One frame is open from the start, so back() is valid for records ahead of the first marker.
    rec.frames.emplace_back();
    size_t i = 16;
    while (i < bytes.size()) {
        rec.ends_with_marker = false;
        // Tested only where a register is due; a value of 0xFF is passed over together with its
        // record.
        if (!extended && bytes[i] == 0xFF) {
            rec.frames.emplace_back();
            rec.ends_with_marker = true;
            ++i;
            continue;
        }
        // 0xFF can also be a register in this form, so only five in a row count as a marker. The
        // length check keeps the look-ahead inside the file.
        if (extended && i + 5 <= bytes.size() && bytes[i] == 0xFF && bytes[i + 1] == 0xFF &&
            bytes[i + 2] == 0xFF && bytes[i + 3] == 0xFF && bytes[i + 4] == 0xFF) {
            rec.frames.emplace_back();
            rec.ends_with_marker = true;
            i += 5;
            continue;
        }
        size_t size = extended ? 5 : 2;
        EXPECT_LE(i + size, bytes.size()) << "truncated record";
        // EXPECT_LE only reports, so the break is what keeps the reads below within the file.
        if (i + size > bytes.size()) break;
        Record r{bytes[i], bytes[i + 1], 0};
        // The time is 24 bits, low byte first: D2 04 00 gives 1234.
        if (extended) r.tstate = bytes[i + 2] | (bytes[i + 3] << 8) | (uint32_t(bytes[i + 4]) << 16);
        rec.frames.back().push_back(r);
        i += size;
    }
    // A closing marker has opened one more, empty frame, which is dropped here. Without that
    // marker the last, unfinished frame stays.
    if (rec.ends_with_marker) rec.frames.pop_back();
    return rec;
}

// The length is passed in because a header may hold a zero byte, where a string length would stop.
// It must not exceed 16; the rest stays zero.
std::vector<uint8_t> header_of(const char* text, size_t length) {
    std::vector<uint8_t> h(16, 0);
    std::memcpy(h.data(), text, length);
    return h;
}

class PsgLog : public ::testing::Test {
protected:
    void SetUp() override {
        start_sound(SOUND_STEREO16, 2);
        psg_log_active = 0;
        psg_log_count = 0;
    }
    void TearDown() override {
        // A failed ASSERT can leave a recording running. It is finished here, while dir still
        // exists, so that the shared log state does not reach the next test.
        if (psg_log_active) finish_psg_log();
        start_dir.clear();
    }
    TempDir dir;
};

}  // namespace

TEST_F(PsgLog, PlainFormRecordsAndMarkers) {
    std::string path = dir.file("a.psg");
    start_psg_log(path, PSG_HEADER_PSG);
    EXPECT_EQ(psg_log_active, 1);
    psg_out(7, 0x3F, 100);
    psg_out(8, 0x0F, 200);
    psg_out(0xFD, 1, 300);  // the format's end-of-music code: not a register
    psg_out(16, 2, 400);
    // In the plain form 0xFF would read back as a frame marker. It is dropped, as 16 and 0xFD are.
    psg_out(0xFF, 3, 500);
    flush_psg_log_frame();
    flush_psg_log_frame();  // a frame without writes: the marker alone
    psg_out(0, 1, 10);
    // Finishing writes out the pending record but adds no marker, so the last frame stays open.
    finish_psg_log();
    EXPECT_EQ(psg_log_active, 0);

    std::vector<uint8_t> bytes = read_file_bytes(path);
    std::vector<uint8_t> want = header_of("PSG\x1A", 4);
    for (uint8_t b : {0x07, 0x3F, 0x08, 0x0F, 0xFF, 0xFF, 0x00, 0x01}) want.push_back(b);
    EXPECT_EQ(bytes, want);
    Recording rec = read_recording(path);
    ASSERT_EQ(rec.frames.size(), 3u);
    EXPECT_EQ(rec.frames[0], (std::vector<Record>{{7, 0x3F, 0}, {8, 0x0F, 0}}));
    EXPECT_TRUE(rec.frames[1].empty());
    EXPECT_EQ(rec.frames[2], (std::vector<Record>{{0, 1, 0}}));
    EXPECT_FALSE(rec.ends_with_marker);
}

TEST_F(PsgLog, ExtendedFormRecordsEveryWriteWithItsTstate) {
    psg_log_extended = 1;
    std::string path = dir.file("a.epsg");
    start_psg_log(path, PSG_HEADER_EPSG_MENU);
    psg_out(7, 0x3F, 1234);
    turbo_sound = 1;
    select_psg_render_mode(PSG_MODE_TURBO_SOUND);
    psg_out(0xFF, 0x44, 2000);  // recorded: a data write while 0xFF is selected
    flush_psg_log_frame();
    turbo_active = 1;
    turbo_factor = 2;
    // The file holds normal-speed time: 100000 / 2 = 50000.
    psg_out(1, 2, 100000);
    flush_psg_log_frame();
    finish_psg_log();

    std::vector<uint8_t> bytes = read_file_bytes(path);
    ASSERT_GE(bytes.size(), 21u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 16, bytes.begin() + 21),
              (std::vector<uint8_t>{0x07, 0x3F, 0xD2, 0x04, 0x00}));
    Recording rec = read_recording(path);
    ASSERT_EQ(rec.frames.size(), 2u);
    EXPECT_EQ(rec.frames[0], (std::vector<Record>{{7, 0x3F, 1234}, {0xFF, 0x44, 2000}}));
    EXPECT_EQ(rec.frames[1], (std::vector<Record>{{1, 2, 50000}}));
    EXPECT_TRUE(rec.ends_with_marker);
    // Header of the menu: FF, then the frame length (here without turbo at the start).
    std::vector<uint8_t> want = header_of("EPSG\x1A\xFF", 6);
    // 71680 is 0x11800, so bytes 6 to 8 hold 00 18 01.
    want[6] = uint8_t(71680);
    want[7] = uint8_t(71680 >> 8);
    want[8] = uint8_t(71680 >> 16);
    EXPECT_EQ(rec.header, want);
}

TEST_F(PsgLog, MenuHeaderHoldsTheNormalSpeedFrameLength) {
    psg_log_extended = 1;
    turbo_active = 1;
    turbo_factor = 2;
    // With the turbo factor of 2 the header must hold 143360 / 2 = 71680.
    frame_length = 143360;
    std::string path = dir.file("t.epsg");
    start_psg_log(path, PSG_HEADER_EPSG_MENU);
    finish_psg_log();
    std::vector<uint8_t> bytes = read_file_bytes(path);
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(bytes[5], 0xFF);
    EXPECT_EQ(bytes[6] | (bytes[7] << 8) | (bytes[8] << 16) | (bytes[9] << 24), 71680);
}

TEST_F(PsgLog, MoreThan5000BytesInOneFrame) {
    for (int extended = 0; extended < 2; ++extended) {
        SCOPED_TRACE(extended);
        psg_log_extended = uint8_t(extended);
        std::string path = dir.file("busy.psg");
        start_psg_log(path, extended ? PSG_HEADER_EPSG_TRAP : PSG_HEADER_PSG);
        std::vector<Record> want;
        for (int i = 0; i < 3000; ++i) {
            // Registers stay within 0 to 13, which both forms record. The value wraps at 256 and
            // reaches 0xFF as well: i = 73 gives 511, cut to 255.
            uint8_t reg = uint8_t(i % 14), value = uint8_t(i * 7);
            psg_out(reg, value, 20 * i);
            want.push_back({reg, value, extended ? uint32_t(20 * i) : 0u});
            // 3000 writes make 6000 bytes in the plain form and 15000 in the extended one, yet the
            // count must stay within the buffer after each write.
            ASSERT_LE(psg_log_count, PSG_LOG_BUFFER_SIZE);
        }
        flush_psg_log_frame();
        finish_psg_log();
        Recording rec = read_recording(path);
        // Bytes written out in the middle of a frame must not bring a marker with them, or more
        // than one frame would come back.
        ASSERT_EQ(rec.frames.size(), 1u);
        EXPECT_EQ(rec.frames[0], want);
        EXPECT_TRUE(rec.ends_with_marker);
    }
}

TEST_F(PsgLog, RecordingOffTheSynthesizerPath) {
    std::string path = dir.file("m.psg");
    start_psg_log(path, PSG_HEADER_PSG);
    // Switched on after the start, and the write must still be recorded. Its time of 77 is lost
    // because the plain form stores none.
    max_speed = 1;
    psg_out(9, 0x0E, 77);
    finish_psg_log();
    Recording rec = read_recording(path);
    EXPECT_EQ(rec.frames[0], (std::vector<Record>{{9, 0x0E, 0}}));
}

TEST_F(PsgLog, TrapsStartAndStopRecordings) {
    start_dir = dir.path() + "/";
    psg_log_extended = 1;
    machine_model = MODEL_SINCLAIR;
    cpu.pc = 0x8000;
    cpu.tstates = 500;
    m1_count = 0;

    // ED FA without a recording: no exit request, just the no-operation.
    stop_psg_log_trap();
    EXPECT_EQ(exit_requested, 0);
    // The trap is a two-byte instruction with two opcode fetches of 4 T-states each, so the
    // program counter moves by 2, the clock by 8 and m1_count by 2.
    EXPECT_EQ(cpu.pc, 0x8002u);
    EXPECT_EQ(cpu.tstates, 508);
    EXPECT_EQ(m1_count, 2u);

    start_psg_log_trap();
    EXPECT_EQ(psg_log_active, 1);
    EXPECT_EQ(cpu.pc, 0x8004u);
    psg_out(3, 4, 600);
    flush_psg_log_frame();
    psg_out(5, 6, 700);
    // ED F9 again: the first recording is finished, then replaced.
    start_psg_log_trap();
    // Both recordings use the same file name. The file still holds the first one here, so this
    // read must come before the second is written out.
    Recording first = read_recording(dir.file("dump.psg"));
    EXPECT_EQ(first.header, header_of("EPSG\x1A\x00", 6));
    ASSERT_EQ(first.frames.size(), 2u);
    EXPECT_EQ(first.frames[1], (std::vector<Record>{{5, 6, 700}}));
    EXPECT_FALSE(first.ends_with_marker);

    machine_model = MODEL_PENTAGON;  // the machine byte was taken at the start
    psg_out(1, 1, 800);
    stop_psg_log_trap();
    EXPECT_EQ(psg_log_active, 0);
    // The exit is requested because this stop ended a recording; the stop without one left the
    // flag at 0.
    EXPECT_EQ(exit_requested, 1);
    Recording second = read_recording(dir.file("dump.psg"));
    EXPECT_EQ(second.header, header_of("EPSG\x1A\x00", 6));
    ASSERT_EQ(second.frames.size(), 1u);
    EXPECT_EQ(second.frames[0], (std::vector<Record>{{1, 1, 800}}));
}

TEST_F(PsgLog, TrapHeaderNamesTheMachine) {
    start_dir = dir.path() + "/";
    for (uint8_t model : {MODEL_SINCLAIR, MODEL_PENTAGON, MODEL_SCORPION}) {
        machine_model = model;
        psg_log_extended = 1;
        start_psg_log_trap();
        finish_psg_log();
        std::vector<uint8_t> bytes = read_file_bytes(dir.file("dump.psg"));
        ASSERT_EQ(bytes.size(), 16u);
        EXPECT_EQ(bytes[5], model == MODEL_SINCLAIR ? 0 : 1);
    }
    // The model is still MODEL_SCORPION from the last round, but the plain header has no machine
    // byte: after its first four bytes all is zero.
    psg_log_extended = 0;
    start_psg_log_trap();
    finish_psg_log();
    EXPECT_EQ(read_file_bytes(dir.file("dump.psg")), header_of("PSG\x1A", 4));
}
