// The whole program in a real window (Xvfb): the boot screen read back with
// xwd, full screen and F10 through the X server, and typing into BASIC.
#include "emulator_window.h"

namespace {

TEST_F(EmulatorWindow, Sinclair48BootScreenFullScreenAndF10) {
    std::vector<uint8_t> rom;
    set_up_sinclair48(rom);
    if (IsSkipped() || HasFatalFailure()) return;
    const std::vector<uint16_t> picture = sinclair48_boot_picture(rom);

    emulator = std::make_unique<Emulator>(dir.path(), server->display());
    XwdImage shot;
    std::string first;
    auto window_shows_boot = [&](const XwdImage& img) {
        // Outside the window the root stays the server's black.
        return count_differences(img, 0, 0, picture) == 0 && img.pixel16(SERVER_W - 1, SERVER_H - 1) != TEST_WHITE;
    };
    bool booted = capture_until(window_shows_boot, 30, shot);
    if (!booted && shot.width) {
        size_t wrong = count_differences(shot, 0, 0, picture, &first);
        ADD_FAILURE() << wrong << " pixels differ from the boot screen; first: " << first;
    }
    ASSERT_TRUE(booted) << "the boot screen never appeared in the window\n"
                    << capture_problem << "\n"
                    << emulator->output();

    // Keypad * with the pointer over the window: the picture goes full
    // screen, centred on the larger display, and comes back.
    const uint32_t cx = (SERVER_W - PICTURE_W) / 2, cy = (SERVER_H - PICTURE_H) / 2;
    xdotool({"mousemove", "320", "240"});
    xdotool({"key", "KP_Multiply"});
    bool full = capture_until([&](const XwdImage& img) { return count_differences(img, cx, cy, picture) == 0; }, 15,
                              shot);
    if (!full && shot.width) ADD_FAILURE() << count_differences(shot, cx, cy, picture) << " pixels differ";
    ASSERT_TRUE(full) << "keypad * did not go full screen\n" << emulator->output();
    xdotool({"key", "KP_Multiply"});
    EXPECT_TRUE(capture_until(window_shows_boot, 15, shot)) << "keypad * did not bring the window back";

    // F10 quits at once with CONFIRMEXIT off, and that is a success.
    xdotool({"mousemove", "320", "240"});
    xdotool({"key", "F10"});
    std::optional<int> code = emulator->wait_for_exit(15);
    ASSERT_TRUE(code.has_value()) << "F10 did not end the program\n" << emulator->output();
    EXPECT_EQ(*code, 0) << emulator->output();
}

// What README's first command starts: the "KOM~" model on OpenSE BASIC, in a
// directory prepared by tools/prepare-run-dir.sh. A line typed through the X
// server is run by BASIC: its answer at the top, its report ("OK, 0:1" in
// this ROM) at the bottom.
TEST_F(EmulatorWindow, OpenSeBasicRunsATypedLine) {
    const std::string opense = "/usr/share/spectrum-roms/opense.rom";
    if (access(opense.c_str(), R_OK) != 0) GTEST_SKIP() << "skipped: " << opense << " not found (opense-basic)";
    start_server();
    if (IsSkipped()) return;
    auto prepared = run_process({"bash", std::string(FG_SOURCE_DIR) + "/tools/prepare-run-dir.sh", dir.path()});
    ASSERT_EQ(prepared.exit_code, 0) << prepared.err;
    std::vector<uint8_t> rom = read_file_bytes(dir.file("k_v2_5.rom"));
    ASSERT_EQ(rom.size(), 16384u);

    emulator = std::make_unique<Emulator>(dir.path(), server->display());
    XwdImage shot;
    // Paper and border are the same white at start-up.
    auto row_text = [&](const XwdImage& img, int row) { return decode_row(img, 0, 0, rom, row, img.pixel16(0, 0)); };
    bool booted = capture_until(
        [&](const XwdImage& img) { return row_text(img, 23).find("1981 Nine Tiles Networks Ltd") != std::string::npos; },
        30, shot);
    ASSERT_TRUE(booted) << "no OpenSE BASIC boot screen; last row reads \"" << (shot.width ? row_text(shot, 23) : "")
                        << "\"\n"
                        << emulator->output();
    ASSERT_EQ(row_text(shot, 0), std::string(32, ' '));

    xdotool({"mousemove", "320", "240"});
    type_keys({"p", "r", "i", "n", "t", "space", "1", "2"});
    bool typed = capture_until(
        [&](const XwdImage& img) { return row_text(img, 23).rfind("print 12", 0) == 0; }, 15, shot);
    EXPECT_TRUE(typed) << "the edit line reads \"" << (shot.width ? row_text(shot, 23) : "") << "\"";
    type_keys({"Return"});
    bool ran = capture_until(
        [&](const XwdImage& img) {
            return row_text(img, 0).rfind("12 ", 0) == 0 && row_text(img, 23).rfind("OK, 0:1", 0) == 0;
        },
        15, shot);
    EXPECT_TRUE(ran) << "after Enter the screen reads \"" << (shot.width ? row_text(shot, 0) : "") << "\" ... \""
                     << (shot.width ? row_text(shot, 23) : "") << "\"\n"
                     << emulator->output();
}

// Print Screen saves the displayed screen at the end of the frame, a file
// per press, in the directory the emulator started in, although SNAPDIR
// has made another directory the current one.
TEST_F(EmulatorWindow, PrintScreenSavesTheScreenInTheStartDirectory) {
    start_server();
    if (IsSkipped()) return;
    write_file_bytes(dir.file("pentagon.rom"), looping_rom(32));
    write_file_bytes(dir.file("trdos.rom"), looping_rom(16));
    write_file_bytes(dir.file("gs104.rom"), looping_rom(32));
    std::filesystem::create_directory(dir.file("snaps"));
    write_run_files(dir.path(), "MODEL=PENT\nNOSOUND=YES\nSCRSHOT=SCR\nSNAPDIR=snaps\nCONFIRMEXIT=NO\n");
    std::vector<uint8_t> sna = sna_running({0xF3, 0x18, 0xFE});  // DI; JR $
    std::vector<uint8_t> screen(6912);
    for (size_t i = 0; i < screen.size(); ++i) screen[i] = uint8_t(i * 7 + i / 256);
    std::copy(screen.begin(), screen.end(), sna.begin() + 27);
    write_file_bytes(dir.file("shot.sna"), sna);

    emulator = std::make_unique<Emulator>(dir.path(), server->display(), std::vector<std::string>{"shot.sna"});
    auto started = [&] { return emulator->standard_output().find("BlockLength=") != std::string::npos; };
    ASSERT_TRUE(emulator->wait_until(started, 30)) << emulator->output();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the window is mapped
    for (const char* name : {"scr0000.scr", "scr0001.scr"}) {
        SCOPED_TRACE(name);
        xdotool({"mousemove", "320", "240", "key", "Print"});
        ASSERT_TRUE(emulator->wait_until([&] { return std::filesystem::exists(dir.file(name)); }, 15))
            << emulator->output();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(read_file_bytes(dir.file(name)), screen);
        EXPECT_FALSE(std::filesystem::exists(dir.file("snaps/") + name));
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("scr0002.scr"))) << "one file per press";
    xdotool({"key", "F10"});
    EXPECT_EQ(emulator->wait_for_exit(15), std::optional<int>(0)) << emulator->output();
}

}  // namespace
