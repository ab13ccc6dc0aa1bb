// The whole program as a child process in a real window (Xvfb), driven
// through the X server and read back with xwd.
#pragma once
#include "x_display.h"

#include "frontend/tui.h"
#include "frontend/tui_codepages.h"
#include "support/test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

extern char** environ;

using Clock = std::chrono::steady_clock;

// The emulator as a child process in its run directory. SDL turns SIGTERM
// into a quit event that the program leaves to F10, so it is ended with
// SIGKILL whenever it is still running at the end.
class Emulator {
public:
    Emulator(const std::string& dir, const std::string& display) : dir_(dir) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            for (const char* name : {"DISPLAY=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER="})
                if (entry.rfind(name, 0) == 0) entry.clear();
            if (!entry.empty()) env.push_back(entry);
        }
        env.push_back("DISPLAY=" + display);
        env.push_back("SDL_VIDEODRIVER=x11");
        env.push_back("SDL_AUDIODRIVER=dummy");
        std::vector<char*> envp;
        for (std::string& entry : env) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string out = dir + "/emulator.out", err = dir + "/emulator.err";
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(dir.c_str()) != 0) _exit(126);
            int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (o >= 0) dup2(o, 1);
            if (e >= 0) dup2(e, 2);
            execle(FG_EMULATOR_PATH, FG_EMULATOR_PATH, static_cast<char*>(nullptr), envp.data());
            _exit(127);
        }
    }
    ~Emulator() {
        if (running()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    bool running() {
        if (pid_ <= 0 || exit_status_) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exit_status_ = status;
            return false;
        }
        return true;
    }
    // The exit code once the program has ended within `seconds`.
    std::optional<int> wait_for_exit(int seconds) {
        auto end = Clock::now() + std::chrono::seconds(seconds);
        while (running() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!exit_status_ || !WIFEXITED(*exit_status_)) return std::nullopt;
        return WEXITSTATUS(*exit_status_);
    }
    std::string output() const {
        auto text = [](const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); };
        return "stdout: " + text(read_file_bytes(dir_ + "/emulator.out")) +
               "\nstderr: " + text(read_file_bytes(dir_ + "/emulator.err"));
    }

private:
    std::string dir_;
    pid_t pid_ = -1;
    std::optional<int> exit_status_;
};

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
inline std::vector<uint16_t> sinclair48_boot_picture(const std::vector<uint8_t>& rom) {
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
inline std::string decode_row(const XwdImage& img, uint32_t ox, uint32_t oy, const std::vector<uint8_t>& rom, int row,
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
    // The X server and the run directory of a 48K with the test palette and
    // no sound; `rom` gets the ROM. Skips the test when something is missing.
    void set_up_sinclair48(std::vector<uint8_t>& rom) {
        std::string rom_path = rom_file("48.rom");
        REQUIRE_FILE(rom_path, "48.rom");
        start_server();
        if (IsSkipped()) return;
        rom = read_file_bytes(rom_path);
        ASSERT_EQ(rom.size(), 16384u);
        write_file_bytes(dir.file("48.rom"), rom);
        // The 48K set reads a Beta 128 ROM too; it is never entered here.
        write_file_bytes(dir.file("beta128.rom"), std::vector<uint8_t>(16384, 0xFF));
        write_file_text(dir.file("ferg.cfg"), "CONFIG=test.cfg\n");
        write_file_text(dir.file("test.cfg"), "MODEL=48K\nNOSOUND=YES\nCONFIRMEXIT=NO\n");
        write_file_text(dir.file("palette.cfg"), TEST_PALETTE);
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
inline size_t count_differences(const XwdImage& img, uint32_t ox, uint32_t oy, const std::vector<uint16_t>& picture,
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

// One text cell of the window: the glyph of the menus' font whose ink
// pattern the cell shows in either of its two colours; '?' when none does.
inline std::string read_window_cell(const XwdImage& img, uint32_t x, uint32_t y) {
    std::vector<uint16_t> colours;
    for (uint32_t i = 0; i < 16; ++i)
        for (uint32_t j = 0; j < 8; ++j) {
            uint16_t p = img.pixel16(x * 8 + j, y * 16 + i);
            if (std::find(colours.begin(), colours.end(), p) == colours.end()) colours.push_back(p);
        }
    if (colours.size() == 1) return " ";
    if (colours.size() > 2) return "?";
    for (uint16_t ink : colours) {
        uint8_t rows[16];
        for (uint32_t i = 0; i < 16; ++i) {
            rows[i] = 0;
            for (uint32_t j = 0; j < 8; ++j)
                if (img.pixel16(x * 8 + j, y * 16 + i) == ink) rows[i] |= uint8_t(0x80 >> j);
        }
        for (int c = 1; c < 256; ++c)
            if (std::memcmp(rows, &main_font[c * 16], 16) == 0) {
                char32_t u = cp866_unicode[c];
                if (u < 0x80) return std::string(1, char(u));
                return "#";  // not needed by these tests
            }
    }
    return "?";
}

// Columns `column` ... of text row `row` (both from 1) of the window.
inline std::string read_window_text(const XwdImage& img, uint32_t row, uint32_t column, uint32_t width) {
    std::string text;
    for (uint32_t c = column; c < column + width; ++c) text += read_window_cell(img, c - 1, row - 1);
    return text;
}

// The two colours of a cell, in any order.
inline bool cell_colours_are(const XwdImage& img, uint32_t row, uint32_t column, uint16_t a, uint16_t b) {
    for (uint32_t i = 0; i < 16; ++i)
        for (uint32_t j = 0; j < 8; ++j) {
            uint16_t p = img.pixel16((column - 1) * 8 + j, (row - 1) * 16 + i);
            if (p != a && p != b) return false;
        }
    return true;
}
