// The disk manager and the exit question in the real window (Xvfb): F3
// over a running 48K, a disk chosen in the file browser goes into drive A,
// and with CONFIRMEXIT on F10 and the window's close button ask first and
// "no" goes back to the machine.
#include <cstring>

#include "emulator_window.h"
// After the test framework: Xlib defines None.
#include "close_button.h"

namespace {

TEST_F(EmulatorWindow, DiskManagerInsertsADiskAndQuittingAsksFirst) {
    std::vector<uint8_t> rom;
    set_up_sinclair48(rom);
    // A skip or fatal failure inside the helper returns only from the helper, so the test has to
    // look for it and stop by itself.
    if (IsSkipped() || HasFatalFailure()) return;
    write_file_text(dir.file("test.cfg"), "MODEL=48K\nNOSOUND=YES\nCONFIRMEXIT=YES\n");
    // 0xA0000 is 655360 bytes, the size of 80 tracks with 2 sides of 16 sectors of 256 bytes.
    std::vector<uint8_t> trd(0xA0000, 0);
    trd[0x8E3] = 0x16;
    // The label fills exactly 8 bytes, blanks included, and the copy leaves out the terminating
    // zero. The same text is looked for later in the drive list and in the program's output.
    std::memcpy(&trd[0x8F5], "WINDOW  ", 8);
    write_file_bytes(dir.file("GAME.TRD"), trd);
    const std::vector<uint16_t> picture = sinclair48_boot_picture(rom);

    emulator = std::make_unique<Emulator>(dir.path(), server->display());
    XwdImage shot;
    // The picture must match in every pixel. This one check shows both that the machine has
    // started and, later on, that a dialog is gone.
    auto shows_boot = [&](const XwdImage& img) { return count_differences(img, 0, 0, picture) == 0; };
    ASSERT_TRUE(capture_until(shows_boot, 30, shot)) << "no boot screen\n" << capture_problem << emulator->output();
    // It reads the most recent capture, so failure messages show what was on the screen when the
    // wait ran out. Before any capture the width is 0 and the text is empty.
    auto row_text = [&](uint32_t row) { return shot.width ? read_window_text(shot, row, 1, 80) : std::string(); };

    xdotool({"mousemove", "320", "240"});
    type_keys({"F3"});
    // The wait looks for one short piece of text, and the details are then checked on the capture
    // that satisfied it, without taking another.
    auto shows_drives = [&](const XwdImage& img) { return read_window_text(img, 10, 6, 8) == "DRIVE A:"; };
    ASSERT_TRUE(capture_until(shows_drives, 15, shot)) << "F3 showed no disk manager; row 10 reads \"" << row_text(10)
                                                       << "\"\n"
                                                       << emulator->output();
    EXPECT_EQ(read_window_text(shot, 10, 6, 17), "DRIVE A:  No disk");
    EXPECT_EQ(read_window_text(shot, 13, 59, 14), "Write Protect:");
    EXPECT_EQ(row_text(25), "        F4 - Remove disk  F6 - Write Protection On/Off  F9 - Save disk          ");
    EXPECT_TRUE(cell_colours_are(shot, 10, 8, ui_colours[1], ui_colours[15])) << "drive A under the cursor";

    type_keys({"Return"});
    auto shows_browser = [&](const XwdImage& img) { return read_window_text(img, 6, 13, 8) == "GAME.TRD"; };
    ASSERT_TRUE(capture_until(shows_browser, 15, shot)) << "Enter showed no file browser; row 6 reads \"" << row_text(6)
                                                        << "\"\n"
                                                        << emulator->output();
    EXPECT_EQ(read_window_text(shot, 5, 13, 4), "[..]");
    EXPECT_EQ(read_window_text(shot, 19, 12, 6), "FAST: ");

    // One step down is enough, because the disk stands in row 6, right below the "[..]" entry in
    // row 5.
    type_keys({"Down", "Return"});
    // Choosing a disk has to close the browser and the manager together, so no Escape is sent
    // before waiting for the machine's picture.
    ASSERT_TRUE(capture_until(shows_boot, 15, shot)) << "choosing the disk did not close the manager\n"
                                                     << emulator->output();
    type_keys({"F3"});
    // The 8-character label, two blanks and the 8-character file name make up the 18 columns read
    // here.
    auto shows_disk = [&](const XwdImage& img) { return read_window_text(img, 10, 16, 18) == "WINDOW    GAME.TRD"; };
    EXPECT_TRUE(capture_until(shows_disk, 15, shot)) << "drive A does not show the disk; row 10 reads \""
                                                     << row_text(10) << "\"";
    type_keys({"Escape"});
    ASSERT_TRUE(capture_until(shows_boot, 15, shot)) << "Esc did not leave the disk manager\n" << emulator->output();
    EXPECT_NE(emulator->output().find("WINDOW  "), std::string::npos) << "the loaded disk's label is printed";

    type_keys({"F10"});
    // F10 and the close button must lead to the same question, so both are checked with this one
    // test.
    auto asks = [&](const XwdImage& img) { return read_window_text(img, 13, 30, 18) == "REALLY EXIT? (Y/N)"; };
    ASSERT_TRUE(capture_until(asks, 15, shot)) << "F10 did not ask; row 13 reads \"" << row_text(13) << "\"\n"
                                               << emulator->output();
    // The text is 16 characters long, and 64 blanks fill the row to 80, so nothing of an earlier
    // status line may remain.
    EXPECT_EQ(row_text(25), " Confirmation..." + std::string(64, ' '));
    type_keys({"n"});
    EXPECT_TRUE(capture_until(shows_boot, 15, shot)) << "\"no\" did not go back to the machine\n" << emulator->output();
    // The last capture could still show the picture of a program that has just ended, so the
    // process is checked as well.
    EXPECT_TRUE(emulator->running());

    // The close request comes from outside the keyboard path and must not end the program without
    // asking.
    ASSERT_TRUE(press_close_button(server->display())) << "no window takes the close button";
    ASSERT_TRUE(capture_until(asks, 15, shot)) << "the close button did not ask; row 13 reads \"" << row_text(13)
                                               << "\"\n"
                                               << emulator->output();
    type_keys({"n"});
    EXPECT_TRUE(capture_until(shows_boot, 15, shot)) << "\"no\" did not go back to the machine after the close button\n"
                                                     << emulator->output();
    EXPECT_TRUE(emulator->running());

    // Two refusals must not wear the question out: it has to appear a third time before "yes" is
    // tried.
    type_keys({"F10"});
    ASSERT_TRUE(capture_until(asks, 15, shot)) << "F10 did not ask again\n" << emulator->output();
    type_keys({"y"});
    // There is no code if the program is still running after 15 seconds or was ended by a signal,
    // so this is checked before the value is used.
    std::optional<int> code = emulator->wait_for_exit(15);
    ASSERT_TRUE(code.has_value()) << "\"yes\" did not end the program\n" << emulator->output();
    EXPECT_EQ(*code, 0);
    // Quitting by the user prints an ERROR line although the exit code is 0, so the code and not
    // the text tells success.
    EXPECT_NE(emulator->output().find("ERROR: F10=Quit"), std::string::npos) << emulator->output();
}

}  // namespace
