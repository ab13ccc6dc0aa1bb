// The whole machine on the real ROMs: keys typed through host_keys reach
// BASIC through the keyboard half-rows and port #FE, the answer is drawn, and
// a turbo frame still draws every line.
#include "support/test_support.h"

#include "machine/main_loop.h"
#include "machine_fixture.h"
#include "platform/host_keyboard.h"
#include "ports_fixture.h"

#include <algorithm>

namespace {

class HostKeys : public MachineTest {};

void type(std::initializer_list<uint8_t> keys) {
    for (uint8_t vk : keys) host_keys[vk] = 0x80;
    run_frames(5);
    for (uint8_t vk : keys) host_keys[vk] = 0;
    run_frames(5);
}

TEST_F(HostKeys, Print2Plus2On48k) {
    build_dispatch_tables();
    if (!write_sinclair_rom_files(dir.path())) GTEST_SKIP() << "skipped: shared Sinclair ROMs not found";
    start_model("48K");
    run_frames(150);
    EXPECT_NE(decoded_screen_row(23).find("1982 Sinclair Research Ltd"), std::string::npos) << decoded_screen_text();
    type({'P'});
    type({'2'});
    type({VK_MENU, 'K'});  // symbol shift: +
    type({'2'});
    type({VK_RETURN});
    run_frames(20);
    EXPECT_EQ(decoded_screen_row(0).substr(0, 2), "4 ") << decoded_screen_text();
    // The picture shows it: the "4" cell's top-left pixel block in the buffer.
    uint16_t paper = palette_rgb565[7];
    bool ink_seen = false;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ink_seen = ink_seen || screen_buffer[(48 + y) * 640 + 64 + x] != paper;
    EXPECT_TRUE(ink_seen);
}

TEST_F(HostKeys, Spectrum128MenuReacts) {
    build_dispatch_tables();
    if (!write_sinclair_rom_files(dir.path())) GTEST_SKIP() << "skipped: shared Sinclair ROMs not found";
    start_model("128K");
    run_frames(150);
    ASSERT_NE(decoded_screen_text().find("Tape Loader"), std::string::npos) << decoded_screen_text();
    std::vector<uint16_t> before(screen_buffer, screen_buffer + 640 * 480);
    type({VK_DOWN});
    std::vector<uint16_t> after(screen_buffer, screen_buffer + 640 * 480);
    EXPECT_NE(before, after) << "the menu highlight did not move";
}

}  // namespace

namespace {

// In a turbo frame the line events come at turbo_factor times their
// T-states, so the whole picture is still drawn once per frame.
TEST_F(HostKeys, TurboFrameDrawsEveryLine) {
    build_dispatch_tables();
    if (!write_sinclair_rom_files(dir.path())) GTEST_SKIP() << "skipped: shared Sinclair ROMs not found";
    turbo_port_switch = 1;
    start_model("PENT");
    run_frames(50);
    for (uint8_t factor_port : {0x7F, 0xDF}) {
        read_port(uint16_t((factor_port << 8) | 0xFD));
        ASSERT_EQ(turbo_active, 1);
        run_frames(1);  // the frame in which turbo came on
        std::fill(screen_buffer, screen_buffer + 640 * 480, 0x1234);
        invalidate_rendered_lines();
        run_frames(1);
        size_t left = std::count(screen_buffer, screen_buffer + 640 * 480, uint16_t(0x1234));
        EXPECT_EQ(left, 0u) << "factor port " << int(factor_port);
    }
    read_port(0x1FFD);
    EXPECT_EQ(turbo_active, 0);
    EXPECT_EQ(frame_length, 71680u);
}

}  // namespace
