// The menus in the real window (Xvfb): F1 and F2 over a running 48K, read
// back from the window as text, and Esc returns to the very same picture;
// a tape and a snapshot chosen in the file browser load as from the
// command line.
#include "emulator_window.h"
#include "frontend/tui.h"

namespace {

TEST_F(EmulatorWindow, MenusOverARunning48kAndBackToTheSamePicture) {
    std::vector<uint8_t> rom;
    std::vector<uint16_t> picture;
    boot_sinclair48(rom, picture);
    if (IsSkipped() || HasFatalFailure()) return;
    XwdImage shot;
    auto shows_boot = [&](const XwdImage& img) { return count_differences(img, 0, 0, picture) == 0; };

    type_keys({"F1"});
    auto shows_main_menu = [&](const XwdImage& img) {
        return read_window_text(img, 8, 26, 28) == "Load Snapshot/Open Tape file";
    };
    ASSERT_TRUE(capture_until(shows_main_menu, 15, shot))
        << "F1 showed no main menu; row 8 reads \"" << (shot.width ? read_window_text(shot, 8, 1, 80) : "") << "\"\n"
        << emulator->output();
    EXPECT_EQ(read_window_text(shot, 9, 34, 13), "Save Snapshot");
    EXPECT_EQ(read_window_text(shot, 10, 35, 11), "Browse tape");
    EXPECT_EQ(read_window_text(shot, 16, 28, 22), "Joystick    : Kempston");
    EXPECT_EQ(read_window_text(shot, 18, 28, 16), "Music chip  : AY");
    EXPECT_EQ(read_window_text(shot, 24, 1, 24), "   F4 - Joystick type   ");
    EXPECT_EQ(read_window_text(shot, 1, 1, 15), " Ferroglyph 1.0");
    // The chosen item white on blue, the others black on light grey.
    EXPECT_TRUE(cell_colours_are(shot, 8, 30, ui_colours[1], ui_colours[15]));
    EXPECT_TRUE(cell_colours_are(shot, 9, 36, ui_colours[7], ui_colours[0]));

    type_keys({"Escape"});
    EXPECT_TRUE(capture_until(shows_boot, 15, shot)) << "Esc did not bring the picture back\n" << emulator->output();

    type_keys({"F2"});
    auto shows_psg_menu = [&](const XwdImage& img) { return read_window_text(img, 10, 32, 17) == "Create  PSG  file"; };
    EXPECT_TRUE(capture_until(shows_psg_menu, 15, shot))
        << "F2 showed no PSG menu; row 10 reads \"" << (shot.width ? read_window_text(shot, 10, 1, 80) : "") << "\"";
    type_keys({"Escape"});
    EXPECT_TRUE(capture_until(shows_boot, 15, shot)) << "Esc did not leave the PSG menu\n" << emulator->output();
    EXPECT_TRUE(emulator->running());
}


// Border pixels of the capture, the top left corner standing for all.
bool border_is(const XwdImage& img, uint16_t colour) { return img.width && img.pixel16(4, 4) == colour; }

TEST_F(EmulatorWindow, TapeAndSnapshotChosenInTheBrowserLoad) {
    if (!program_on_path("zmakebas")) GTEST_SKIP() << "skipped: zmakebas not found";
    std::vector<uint8_t> rom;
    set_up_sinclair48(rom);
    if (IsSkipped() || HasFatalFailure()) return;
    // Paced by the sound device, so that BASIC does not repeat the typed keys.
    write_file_text(dir.file("test.cfg"), "MODEL=48K\nCONFIRMEXIT=NO\n");
    const std::vector<uint16_t> picture = sinclair48_boot_picture(rom);
    emulator = std::make_unique<Emulator>(dir.path(), server->display());
    XwdImage shot;
    ASSERT_TRUE(capture_until([&](const XwdImage& img) { return count_differences(img, 0, 0, picture) == 0; }, 30, shot))
        << "no boot screen\n" << capture_problem << emulator->output();
    xdotool({"mousemove", "320", "240"});
    write_file_text(dir.file("p.bas"), "10 BORDER 4\n");
    ASSERT_EQ(run_process({"zmakebas", "-a", "10", "-o", dir.file("GREEN.TAP"), dir.file("p.bas")}).exit_code, 0);
    // DI; LD A,2; OUT (254),A; JR $
    write_file_bytes(dir.file("RED.SNA"), sna_running({0xF3, 0x3E, 0x02, 0xD3, 0xFE, 0x18, 0xFE}));
    const uint16_t green = rgb565_of_levels(0, 40, 0), red = rgb565_of_levels(40, 0, 0);
    auto choose = [&](const std::vector<std::string>& name) {
        type_keys({"F1"});
        auto shows_main_menu = [&](const XwdImage& img) {
            return read_window_text(img, 8, 26, 28) == "Load Snapshot/Open Tape file";
        };
        ASSERT_TRUE(capture_until(shows_main_menu, 15, shot)) << emulator->output();
        type_keys({"Return"});
        auto shows_browser = [&](const XwdImage& img) { return read_window_text(img, 19, 12, 6) == "FAST: "; };
        ASSERT_TRUE(capture_until(shows_browser, 15, shot)) << emulator->output();
        type_keys(name);
        type_keys({"Return"});
    };

    // The tape goes to the ROM's LOAD "", which runs the program.
    choose({"G", "R", "E", "E", "N"});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(capture_until([&](const XwdImage& img) { return count_differences(img, 0, 0, picture) == 0; }, 15, shot))
        << "the menu did not close\n" << emulator->output();
    type_keys({"j", "alt+p", "alt+p", "Return"});
    EXPECT_TRUE(capture_until([&](const XwdImage& img) { return border_is(img, green); }, 20, shot))
        << "LOAD \"\" did not run the tape's program; the screen's last rows read \""
        << decode_row(shot, 0, 0, rom, 22, TEST_WHITE) << "\" / \"" << decode_row(shot, 0, 0, rom, 23, TEST_WHITE)
        << "\"\n"
        << emulator->output();

    // The snapshot replaces the machine at once.
    choose({"R", "E", "D"});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(capture_until([&](const XwdImage& img) { return border_is(img, red); }, 15, shot))
        << "the snapshot did not run\n" << emulator->output();
    EXPECT_TRUE(emulator->running());
}

}  // namespace
