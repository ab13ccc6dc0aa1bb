// The whole program in a real window (Xvfb): the boot screen read back with
// xwd, full screen and F10 through the X server, and typing into BASIC.
#include "emulator_process.h"
#include "x_display.h"

#include "support/test_support.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t PICTURE_W = 640, PICTURE_H = 480;
constexpr uint32_t SCREEN_X = 64, SCREEN_Y = 48;  // the 256 x 192 screen, doubled, at this place

// 6-bit levels as the picture shows them: RGB565.
constexpr uint16_t rgb565_of_levels(uint32_t r, uint32_t g, uint32_t b) {
    return uint16_t((r >> 1) << 11 | g << 5 | b >> 1);
}

// A palette of distinct 6-bit colours, so that a wrong colour index shows;
// its black is not the X server's black.
constexpr const char* TEST_PALETTE =
    "PALETTE=\"test\"\nPALNAME=\"test\"\nDACBITS=6\n"
    "BLACK=2,4,6\nBLUE=0,0,40\nRED=40,0,0\nMAGENTA=40,0,40\nGREEN=0,40,0\nCYAN=0,40,40\nYELLOW=40,40,0\n"
    "WHITE=50,52,54\nBRIGHTBLUE=0,0,63\nBRIGHTRED=63,0,0\nBRIGHTMAGENTA=63,0,63\nBRIGHTGREEN=0,63,0\n"
    "BRIGHTCYAN=0,63,63\nBRIGHTYELLOW=63,63,0\nBRIGHTWHITE=62,62,62\n[PALEND]\n";
constexpr uint16_t TEST_BLACK = rgb565_of_levels(2, 4, 6), TEST_WHITE = rgb565_of_levels(50, 52, 54);

// The 48K boot screen from what it is known to be: white border, white paper
// and black ink everywhere, every cell blank but the copyright line on the
// last row, drawn in the ROM's own character set.
std::vector<uint16_t> sinclair48_boot_picture(const std::vector<uint8_t>& rom) {
    std::vector<uint16_t> picture(PICTURE_W * PICTURE_H, TEST_WHITE);
    const std::string line = "\x7F 1982 Sinclair Research Ltd";
    for (size_t col = 0; col < line.size(); ++col) {
        const uint8_t* glyph = &rom[0x3D00 + (uint8_t(line[col]) - 32) * 8];
        for (uint32_t row = 0; row < 8; ++row)
            for (uint32_t bit = 0; bit < 8; ++bit) {
                if (!(glyph[row] & (0x80 >> bit))) continue;
                uint32_t x = SCREEN_X + uint32_t(col * 8 + bit) * 2, y = SCREEN_Y + (23 * 8 + row) * 2;
                for (uint32_t dy = 0; dy < 2; ++dy)
                    for (uint32_t dx = 0; dx < 2; ++dx) picture[(y + dy) * PICTURE_W + x + dx] = TEST_BLACK;
            }
    }
    return picture;
}

// The text of one character row of the picture at (ox, oy), read against
// the ROM's character set: ink is whatever differs from the paper colour.
// Cells that match no character read as '?'.
std::string decode_row(const XwdImage& img, uint32_t ox, uint32_t oy, const std::vector<uint8_t>& rom, int row,
                       uint16_t paper) {
    std::string text;
    for (uint32_t col = 0; col < 32; ++col) {
        uint8_t cell[8];
        for (uint32_t line = 0; line < 8; ++line) {
            uint8_t bits = 0;
            for (uint32_t bit = 0; bit < 8; ++bit) {
                uint32_t x = ox + SCREEN_X + (col * 8 + bit) * 2, y = oy + SCREEN_Y + (uint32_t(row) * 8 + line) * 2;
                if (img.pixel16(x, y) != paper) bits |= uint8_t(0x80 >> bit);
            }
            cell[line] = bits;
        }
        char found = '?';
        for (int c = 32; c < 128; ++c)
            if (std::memcmp(cell, &rom[0x3D00 + (c - 32) * 8], 8) == 0) {
                found = char(c);
                break;
            }
        text += found;
    }
    return text;
}

struct EmulatorWindow : ::testing::Test {
    TempDir dir;
    std::unique_ptr<XServer> server;
    std::unique_ptr<Emulator> emulator;
    static constexpr uint32_t SERVER_W = 800, SERVER_H = 600;

    // An 800 x 600 screen: the window sits at the top left, full screen
    // centres the picture.
    void start_server() {
        for (const char* tool : {"Xvfb", "xwd", "xdotool"})
            if (!program_on_path(tool)) GTEST_SKIP() << "skipped: " << tool << " not found";
        server = std::make_unique<XServer>(16, int(SERVER_W), int(SERVER_H));
        if (server->display().empty()) GTEST_SKIP() << "skipped: Xvfb did not start";
    }
    void TearDown() override {
        emulator.reset();  // before its X server
        server.reset();
    }
    void xdotool(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        auto r = run_process(argv, "", {"DISPLAY=" + server->display()}, 30);
        ASSERT_EQ(r.exit_code, 0) << "xdotool: " << r.err;
    }
    // Each key held for a tenth of a second, then let go as long: the
    // program reads events once a frame and BASIC scans at the interrupt.
    void type_keys(const std::vector<std::string>& keys) {
        std::vector<std::string> args;
        for (const std::string& k : keys) args.insert(args.end(), {"keydown", k, "sleep", "0.1", "keyup", k, "sleep", "0.1"});
        xdotool(args);
    }
    std::string capture_problem;
    XwdImage capture() {
        std::string file = dir.file("shot.xwd");
        auto r = run_process({"xwd", "-root", "-silent", "-out", file}, "", {"DISPLAY=" + server->display()}, 30);
        if (r.exit_code != 0) {
            capture_problem = "xwd: " + r.err;
            return {};
        }
        XwdImage img = read_xwd(file);
        if (img.width != SERVER_W || img.height != SERVER_H) {
            capture_problem = "xwd gave " + std::to_string(img.width) + "x" + std::to_string(img.height) + "x" +
                              std::to_string(img.bits_per_pixel);
            return {};
        }
        return img;
    }
    // Captures until `done` holds for a capture, for at most `seconds`; the
    // last capture is left in `last`.
    bool capture_until(const std::function<bool(const XwdImage&)>& done, int seconds, XwdImage& last) {
        auto end = Clock::now() + std::chrono::seconds(seconds);
        do {
            last = capture();
            if (last.width && done(last)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        } while (Clock::now() < end && emulator->running());
        return false;
    }
};

// Pixels of the capture at (ox, oy) that differ from the picture.
size_t count_differences(const XwdImage& img, uint32_t ox, uint32_t oy, const std::vector<uint16_t>& picture,
                         std::string* first = nullptr) {
    size_t wrong = 0;
    for (uint32_t y = 0; y < PICTURE_H; ++y)
        for (uint32_t x = 0; x < PICTURE_W; ++x) {
            uint16_t got = img.pixel16(ox + x, oy + y), want = picture[y * PICTURE_W + x];
            if (got == want) continue;
            if (wrong++ == 0 && first)
                *first = "pixel " + std::to_string(x) + "," + std::to_string(y) + " is " + std::to_string(got) +
                         ", not " + std::to_string(want);
        }
    return wrong;
}

TEST_F(EmulatorWindow, Sinclair48BootScreenFullScreenAndF10) {
    std::string rom_path = rom_file("48.rom");
    REQUIRE_FILE(rom_path, "48.rom");
    start_server();
    if (IsSkipped()) return;
    std::vector<uint8_t> rom = read_file_bytes(rom_path);
    ASSERT_EQ(rom.size(), 16384u);
    write_file_bytes(dir.file("48.rom"), rom);
    // The 48K set reads a Beta 128 ROM too; it is never entered here.
    write_file_bytes(dir.file("beta128.rom"), std::vector<uint8_t>(16384, 0xFF));
    write_file_text(dir.file("ferg.cfg"), "CONFIG=test.cfg\n");
    write_file_text(dir.file("test.cfg"), "MODEL=48K\nNOSOUND=YES\nCONFIRMEXIT=NO\n");
    write_file_text(dir.file("palette.cfg"), TEST_PALETTE);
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

}  // namespace

namespace {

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
