// The monitors in the real program's window (Xvfb): Delete over a running
// 48K shows the panels, Esc goes back to the very same machine; End opens
// the card's monitor on a Pentagon with the General Sound card.
#include "frontend/emulator_window.h"
#include "monitor_fixture.h"

namespace {

// The panels' titles and the memory map, as every monitor shows them.
void expect_panels(const XwdImage& shot, const char* const map[4]) {
    EXPECT_EQ(read_window_text(shot, 2, 2, 9), "   CPU   ");
    EXPECT_EQ(read_window_text(shot, 2, 62, 18), "  Port   D01234567");
    EXPECT_EQ(read_window_text(shot, 8, 62, 7), "AY-8910");
    EXPECT_EQ(read_window_text(shot, 8, 70, 10), "KP1818VG93");
    EXPECT_EQ(read_window_text(shot, 12, 49, 11), "   Stack   ");
    EXPECT_EQ(read_window_text(shot, 3, 63, 5), "7FFD=");
    for (uint32_t k = 0; k < 4; k++) EXPECT_EQ(read_window_text(shot, 21 + k, 75, 5), map[k]) << k;
    // The disassembly window is selected: its frame yellow on green.
    EXPECT_TRUE(cell_colours_are(shot, 12, 12, ui_colours[2], ui_colours[0xE]));
}

TEST_F(EmulatorWindow, DeleteOpensTheMonitorOverA48kAndEscResumes) {
    std::vector<uint8_t> rom;
    std::vector<uint16_t> picture;
    boot_sinclair48(rom, picture);
    if (IsSkipped() || HasFatalFailure()) return;
    XwdImage shot;
    auto shows_boot = [&](const XwdImage& img) { return count_differences(img, 0, 0, picture) == 0; };

    type_keys({"Delete"});
    auto shows_monitor = [](const XwdImage& img) { return read_window_text(img, 20, 70, 10) == "  Memory  "; };
    ASSERT_TRUE(capture_until(shows_monitor, 15, shot))
        << "Delete showed no monitor; row 20 reads \"" << (shot.width ? read_window_text(shot, 20, 1, 80) : "")
        << "\"\n"
        << emulator->output();
    static const char* const map[4] = {"B48  ", "RAM5 ", "RAM2 ", "RAM0 "};
    expect_panels(shot, map);
    // Waiting for a key in ROM, at the start of a frame.
    std::string pc = read_window_text(shot, 3, 2, 8);
    EXPECT_TRUE(pc.size() == 8 && pc.rfind("PC =", 0) == 0 && pc[4] >= '0' && pc[4] <= '3') << pc;
    EXPECT_EQ(read_window_text(shot, 22, 2, 2), "T=");

    type_keys({"Escape"});
    ASSERT_TRUE(capture_until(shows_boot, 15, shot)) << "Esc did not bring the machine back\n" << emulator->output();
    // BASIC goes on reading keys: P in K mode is PRINT (repeated, as
    // NOSOUND runs the frames unpaced while the key is down).
    auto lower_lines = [&](const XwdImage& img) {
        return decode_row(img, 0, 0, rom, 22, TEST_WHITE) + decode_row(img, 0, 0, rom, 23, TEST_WHITE);
    };
    type_keys({"p"});
    EXPECT_TRUE(capture_until([&](const XwdImage& img) { return lower_lines(img).find("PRINT") != std::string::npos; },
                              15, shot))
        << "the edit lines read \"" << (shot.width ? lower_lines(shot) : "") << "\"";
    EXPECT_TRUE(emulator->running());
}

TEST_F(EmulatorWindow, EndOpensTheCardsMonitorOnAPentagon) {
    if (!card_cpu_runs())
        GTEST_SKIP() << "skipped: needs the General Sound card's CPU, which is not built in this tree "
                        "(with GS=YES the Pentagon's loop waits on it)";
    std::vector<uint8_t> pentagon;
    for (const char* part : {"128-0.rom", "48.rom"}) {
        std::string path = rom_file(part);
        REQUIRE_FILE(path, part);
        std::vector<uint8_t> bytes = read_file_bytes(path);
        pentagon.insert(pentagon.end(), bytes.begin(), bytes.end());
    }
    start_server();
    if (IsSkipped()) return;
    write_file_bytes(dir.file("pentagon.rom"), pentagon);
    write_file_bytes(dir.file("trdos.rom"), read_file_bytes(fixture_file("machine/trdos.bin")));
    write_file_bytes(dir.file("gs104.rom"), read_file_bytes(fixture_file("machine/gs104.bin")));
    write_file_text(dir.file("ferg.cfg"), "CONFIG=test.cfg\n");
    write_file_text(dir.file("test.cfg"), "MODEL=PENT\nGS=YES\nNOSOUND=YES\nCONFIRMEXIT=NO\n");
    write_file_text(dir.file("palette.cfg"), TEST_PALETTE);

    emulator = std::make_unique<Emulator>(dir.path(), server->display());
    XwdImage shot;
    // Running once the picture shows more than one colour.
    auto drawn = [](const XwdImage& img) { return img.pixel16(0, 0) != img.pixel16(320, 240) || img.pixel16(0, 0) != 0; };
    ASSERT_TRUE(capture_until(drawn, 30, shot)) << "no picture\n" << capture_problem << emulator->output();
    xdotool({"mousemove", "320", "240"});
    type_keys({"End"});
    auto shows_card = [](const XwdImage& img) { return read_window_text(img, 21, 75, 5) == "GROM0"; };
    ASSERT_TRUE(capture_until(shows_card, 15, shot))
        << "End showed no card monitor; row 21 reads \"" << (shot.width ? read_window_text(shot, 21, 1, 80) : "")
        << "\"\n"
        << emulator->output();
    static const char* const map[4] = {"GROM0", "RAM1 ", "GROM0", "GROM1"};
    expect_panels(shot, map);
    type_keys({"Escape"});
    EXPECT_TRUE(capture_until([](const XwdImage& img) { return read_window_text(img, 20, 70, 10) != "  Memory  "; },
                              15, shot))
        << "Esc did not leave the card's monitor";
    EXPECT_TRUE(emulator->running());
}

}  // namespace
