// The card's command protocol in high-level mode, through its four port
// routines.
#include <cstring>

#include "gs_hle/gs_hle_fixture.h"

namespace {

class HleCommands : public ::testing::Test {
protected:
    void SetUp() override { start_card(); }
    void TearDown() override { std::memset(gs_memory, 0, 0x8000); }

    // A small module that plays a note on channel 1.
    static std::vector<uint8_t> tune() {
        return ModBuilder()
            .sample(1, square_sample(32, 8))
            .cell({0, 0, 1, 1, 428, 0xC, 48})
            .build();
    }
};

std::vector<uint8_t> read_data_bytes(int count) {
    std::vector<uint8_t> out;
    for (int i = 0; i < count; ++i) out.push_back(gs_hle_read_data());
    return out;
}

TEST_F(HleCommands, RepliesAndStatusByCommand) {
    struct Case {
        const char* name;
        uint8_t data_before, command;
        std::vector<uint8_t> replies;  // status reads 0xFE until they are read
        uint8_t after;                 // the #B3 byte once the reply is over
    } cases[] = {
        {"memory info", 0x55, 0x20, {0, 0, 8}, 0x55},
        {"version", 0x55, 0x23, {}, 0x0E},
        {"stop", 0x55, 0xF3, {}, 1},
        {"stop all", 0x55, 0xF4, {}, 1},
        {"unknown", 0x55, 0x99, {}, 0x55},
        {"volume", 0x20, 0x2A, {}, 0x20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        send_data(c.data_before);
        send_command(c.command);
        for (uint8_t expected : c.replies) {
            EXPECT_EQ(gs_hle_read_status(), 0xFE);
            EXPECT_EQ(gs_hle_read_data(), expected);
        }
        EXPECT_EQ(gs_hle_read_status(), 0x7E);
        EXPECT_EQ(gs_hle_read_data(), c.after);
        EXPECT_EQ(gs_hle_read_data(), c.after);
    }
}

// OUT (#B3),0x34; OUT (#BB),0x18; OUT (#B3),0x12 points at 0x1234.
TEST_F(HleCommands, PointerReadsTheLoadedCardRom) {
    for (uint32_t a = 0; a < 0x8000; ++a) gs_memory[a] = uint8_t(a * 7 + (a >> 8));
    send_data(0x34);
    send_command(0x18);
    send_data(0x12);
    EXPECT_EQ(gs_hle_pointer, 0x1234);
    send_command(0x1A);
    EXPECT_EQ(gs_hle_read_data(), gs_memory[0x1234]);
    send_command(0x1B);
    send_command(0x1A);
    EXPECT_EQ(gs_hle_read_data(), gs_memory[0x1235]);
    // Above the 32 KB ROM nothing answers; the pointer wraps at 64 KB.
    struct Case {
        uint16_t pointer;
        uint8_t byte;
    } cases[] = {{0x0000, gs_memory[0]}, {0x7FFF, gs_memory[0x7FFF]}, {0x8000, 0xFF}, {0xFFFF, 0xFF}};
    for (const Case& c : cases) EXPECT_EQ(read_card_rom(c.pointer), c.byte) << std::hex << c.pointer;
    send_command(0x1B);
    EXPECT_EQ(gs_hle_pointer, 0x0000);
}

TEST_F(HleCommands, ModuleVolumeIsAtMost64) {
    struct Case {
        uint8_t data, volume;
    } cases[] = {{200, 64}, {65, 64}, {64, 64}, {63, 63}, {0, 0}};
    for (const Case& c : cases) {
        send_data(c.data);
        send_command(0x2A);
        EXPECT_EQ(gs_hle_module_volume, c.volume) << int(c.data);
    }
}

TEST_F(HleCommands, UploadStoresOnlyTheStreamOfAnOpenUpload) {
    // 0xD1 with no upload open: nothing is stored, the length stays.
    gs_hle_module_length = 5;
    send_command(0xD1);
    send_data(0xAA);
    EXPECT_EQ(gs_hle_module_length, 5u);
    EXPECT_EQ(gs_hle_module[5], 0);

    send_command(0x30);
    EXPECT_EQ(gs_hle_read_status(), 0xFE);
    EXPECT_EQ(gs_hle_module_length, 0u);
    send_data(0x11);  // before 0xD1: only the data register
    EXPECT_EQ(gs_hle_module[0], 0);
    EXPECT_EQ(gs_hle_data, 0x11);
    send_command(0xD1);
    for (uint8_t b : {1, 2, 3}) {
        send_data(b);
        EXPECT_EQ(gs_hle_read_status(), 0x7E);  // each byte taken at once
    }
    EXPECT_EQ(gs_hle_module_length, 3u);
    send_command(0xD1);  // restarts at offset 0
    send_data(9);
    EXPECT_EQ(gs_hle_module_length, 1u);
    EXPECT_EQ(gs_hle_module[0], 9);
    EXPECT_EQ(gs_hle_module[1], 2);
    send_command(0xD2);
    send_command(0xD1);
    send_data(7);
    EXPECT_EQ(gs_hle_module[0], 9);
    EXPECT_EQ(gs_hle_uploading, 0);
}

// A guest program may send more than the buffer holds: the excess is dropped.
TEST_F(HleCommands, UploadBeyondTheBufferIsDropped) {
    send_command(0x30);
    send_command(0xD1);
    for (uint32_t i = 0; i < MOD_BUFFER_SIZE + 1000; ++i) send_data(uint8_t(i * 13 + 1));
    EXPECT_EQ(gs_hle_module_length, MOD_BUFFER_SIZE);
    EXPECT_EQ(gs_hle_module[MOD_BUFFER_SIZE - 1], uint8_t((MOD_BUFFER_SIZE - 1) * 13 + 1));
    EXPECT_EQ(gs_hle_module[0], 1);
    EXPECT_EQ(gs_hle_uploading, 1);
}

TEST_F(HleCommands, PlayParsesAndStopsFreeze) {
    ASSERT_TRUE(upload_and_play(tune()));
    EXPECT_EQ(gs_hle_uploading, 0);
    // Right after 0x31, before the frame's replay: every channel silent,
    // row 63, pattern count 0.
    send_command(0x63);
    EXPECT_EQ(read_data_bytes(4), std::vector<uint8_t>(4, 127));
    send_command(0x63);
    EXPECT_EQ(read_data_bytes(4), std::vector<uint8_t>(4, 255));
    send_command(0x61);
    EXPECT_EQ(gs_hle_read_status(), 0xFE);
    EXPECT_EQ(gs_hle_read_data(), 63);
    EXPECT_EQ(gs_hle_read_status(), 0x7E);
    send_command(0x60);
    EXPECT_EQ(gs_hle_read_data(), 0);

    mix_mod_frame();
    send_command(0x60);
    EXPECT_EQ(gs_hle_read_data(), 1);
    send_command(0x61);
    EXPECT_EQ(gs_hle_read_data(), 0);
    send_command(0x63);
    EXPECT_EQ(read_data_bytes(4), (std::vector<uint8_t>{40, 255, 255, 255}));  // 428 is note 40; still silent
    send_command(0x64);
    EXPECT_EQ(read_data_bytes(4), (std::vector<uint8_t>{48, 0, 0, 0}));

    send_command(0xF3);
    EXPECT_EQ(gs_hle_playing, 0);
    EXPECT_EQ(gs_hle_read_status(), 0x7E);
    EXPECT_EQ(gs_hle_read_data(), 1);
    // A second play restarts the song from its start.
    send_command(0x31);
    EXPECT_EQ(gs_hle_playing, 1);
    EXPECT_EQ(mod_position, 254);
    EXPECT_EQ(mod_row, 63);
}

TEST_F(HleCommands, JumpMovesAtTheNextRow) {
    ModBuilder b;
    b.song({0, 1, 2, 3});
    for (uint8_t p = 0; p < 4; ++p) b.cell({p, 0, 1, 0, 0, 0, 0});
    ASSERT_TRUE(upload_and_play(b.build()));
    mix_mod_frame();  // row 0 of position 0
    send_data(2);
    send_command(0x65);
    for (int f = 0; f < 6; ++f) mix_mod_frame();
    EXPECT_EQ(mod_position, 2);
    EXPECT_EQ(mod_row, 0);
    EXPECT_EQ(mod_pattern, 2);
}

// A buffer without a module must not end the emulator: the card refuses it
// and goes on answering.
TEST_F(HleCommands, BadSignatureIsRefusedAndTheCardGoesOn) {
    ASSERT_TRUE(upload_and_play(tune()));
    for (int f = 0; f < 3; ++f) mix_mod_frame();
    send_data(40);
    send_command(0x2A);
    std::vector<uint8_t> channels(reinterpret_cast<uint8_t*>(mod_channels),
                                  reinterpret_cast<uint8_t*>(mod_channels) + sizeof mod_channels);
    std::vector<uint8_t> samples(reinterpret_cast<uint8_t*>(mod_samples),
                                 reinterpret_cast<uint8_t*>(mod_samples) + sizeof mod_samples);
    uint8_t position = mod_position, row = mod_row;
    uint16_t count = mod_pattern_count;

    std::vector<uint8_t> bad = ModBuilder().signature("m.K.").build();
    upload_module(bad);
    testing::internal::CaptureStderr();
    send_command(0x31);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "MOD decoder error: bad signature\n");
    EXPECT_EQ(gs_hle_playing, 0);
    EXPECT_EQ(gs_hle_uploading, 0);
    EXPECT_EQ(gs_hle_module_volume, 40);
    EXPECT_EQ(std::memcmp(channels.data(), mod_channels, sizeof mod_channels), 0);
    EXPECT_EQ(std::memcmp(samples.data(), mod_samples, sizeof mod_samples), 0);
    EXPECT_EQ(mod_position, position);
    EXPECT_EQ(mod_row, row);
    EXPECT_EQ(mod_pattern_count, count);
    send_command(0x23);
    EXPECT_EQ(gs_hle_read_data(), 0x0E);
    // The right module plays again.
    EXPECT_TRUE(upload_and_play(tune()));
}

}  // namespace
