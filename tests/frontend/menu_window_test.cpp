// The menus in the real window (Xvfb): F1 and F2 over a running 48K, read
// back from the window as text, and Esc returns to the very same picture.
#include "emulator_window.h"

namespace {

TEST_F(EmulatorWindow, MenusOverARunning48kAndBackToTheSamePicture) {
    std::vector<uint8_t> rom;
    set_up_sinclair48(rom);
    if (IsSkipped() || HasFatalFailure()) return;
    const std::vector<uint16_t> picture = sinclair48_boot_picture(rom);

    emulator = std::make_unique<Emulator>(dir.path(), server->display());
    XwdImage shot;
    auto shows_boot = [&](const XwdImage& img) { return count_differences(img, 0, 0, picture) == 0; };
    ASSERT_TRUE(capture_until(shows_boot, 30, shot)) << "no boot screen\n" << capture_problem << emulator->output();

    xdotool({"mousemove", "320", "240"});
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

}  // namespace
