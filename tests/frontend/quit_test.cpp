// Every way out of a running emulator goes through one orderly end: a
// running PSG recording lands under its name, the old file of that name
// untouched until then, and a quit writes the CMOS memory to cmos.dat.
#include "emulator_process.h"
#include "x_display.h"

#include "support/test_support.h"
// After the test framework: Xlib defines None.
#include "close_button.h"

#include <cstring>
#include <filesystem>
#include <memory>

namespace {

const std::string OLD_RECORDING = "an older recording of the same name";

// A Pentagon (stand-in ROMs) that runs the recorder program.
void prepare_run_dir(const TempDir& dir, const std::string& extra_config = "") {
    write_file_bytes(dir.file("pentagon.rom"), looping_rom(32));
    write_file_bytes(dir.file("trdos.rom"), looping_rom(16));
    write_file_bytes(dir.file("gs104.rom"), looping_rom(32));
    write_file_bytes(dir.file("cmos.dat"), std::vector<uint8_t>(64, 0));
    write_run_files(dir.path(),
                    "MODEL=PENT\nNOSOUND=YES\nPSGTRAP=YES\nCMOS=YES\nCONFIRMEXIT=NO\n" + extra_config);
    write_file_bytes(dir.file("prog.sna"), sna_running(read_file_bytes(fixture_file("frontend/recorder.bin"))));
    write_file_text(dir.file("dump.psg"), OLD_RECORDING);
}

// The recording while it runs: its temporary file beside dump.psg.
std::string running_recording(const TempDir& dir) {
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().filename().string().rfind(".dump.psg.", 0) == 0) return entry.path().string();
    return {};
}

// Starts the emulator and waits until its recording holds some frames; the
// old dump.psg is still what it was.
std::unique_ptr<Emulator> start_recording(const TempDir& dir, const std::string& display,
                                          std::vector<std::string> args = {}) {
    args.insert(args.begin(), "prog.sna");
    auto emulator = std::make_unique<Emulator>(dir.path(), display, args);
    bool recording = emulator->wait_until(
        [&] {
            std::string temp = running_recording(dir);
            std::error_code ec;
            return !temp.empty() && std::filesystem::file_size(temp, ec) > 40;
        },
        30);
    EXPECT_TRUE(recording) << "no recording started\n" << emulator->output();
    std::vector<uint8_t> old = read_file_bytes(dir.file("dump.psg"));
    EXPECT_EQ(std::string(old.begin(), old.end()), OLD_RECORDING);
    return emulator;
}

// The recording is in place under its name, with the program's writes of
// register 8 (0, 1, 2, ... between frame markers), and nothing is left
// under a temporary name; cmos.dat holds the program's byte after a quit.
void expect_recording_landed(const TempDir& dir, bool cmos_written) {
    EXPECT_EQ(running_recording(dir), "");
    std::vector<uint8_t> psg = read_file_bytes(dir.file("dump.psg"));
    ASSERT_GE(psg.size(), 16u);
    EXPECT_EQ(std::string(psg.begin(), psg.begin() + 4), "PSG\x1A");
    int expected = 0;
    for (size_t i = 16; i < psg.size(); ++i) {
        if (psg[i] == 0xFF) continue;
        ASSERT_LT(i + 1, psg.size()) << "a record cut in half";
        ASSERT_EQ(psg[i], 8) << "at byte " << i;
        ASSERT_EQ(psg[i + 1], expected & 0xFF) << "at byte " << i;
        ++expected;
        ++i;
    }
    EXPECT_GE(expected, 3);
    EXPECT_EQ(read_file_bytes(dir.file("cmos.dat"))[20], cmos_written ? 0x5A : 0x00);
}

TEST(QuitPaths, SignalsQuitAtOnceThroughTheOrderlyEnd) {
    for (int number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(number);
        TempDir dir;
        prepare_run_dir(dir);
        auto emulator = start_recording(dir, "");
        emulator->send_signal(number);
        std::optional<int> code = emulator->wait_for_exit(15);
        ASSERT_TRUE(code.has_value()) << "the signal did not end the program\n" << emulator->output();
        EXPECT_EQ(*code, 0) << emulator->output();
        expect_recording_landed(dir, true);
    }
}

struct QuitWindow : ::testing::Test {
    std::unique_ptr<XServer> server;
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool"})
            if (!program_on_path(tool)) GTEST_SKIP() << "skipped: " << tool << " not found";
        server = std::make_unique<XServer>(16);
        if (server->display().empty()) GTEST_SKIP() << "skipped: Xvfb did not start";
    }
    void xdotool(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"xdotool", "mousemove", "320", "240"};
        argv.insert(argv.end(), args.begin(), args.end());
        auto r = run_process(argv, "", {"DISPLAY=" + server->display()}, 30);
        ASSERT_EQ(r.exit_code, 0) << "xdotool: " << r.err;
    }
};

// F10, the window's close button and a fatal error met while running. The
// fatal one: Page Up boots TR-DOS with a BOOT snapshot that is no SNA.
TEST_F(QuitWindow, KeysTheCloseButtonAndAFatalErrorLandTheRecording) {
    struct Case {
        const char* what;
        int exit_code;
        bool cmos_written;
        std::string message;  // on standard error
    } cases[] = {
        {"F10", 0, true, "ERROR: F10=Quit"},
        {"close button", 0, true, ""},
        {"fatal error", 1, false, "ERROR: SNA file is corrupted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        bool fatal = std::string(c.what) == "fatal error";
        prepare_run_dir(dir, fatal ? "BOOT=bad.sna\n" : "");
        std::vector<std::string> args;
        if (fatal) {
            write_file_bytes(dir.file("bad.sna"), std::vector<uint8_t>(1000, 0));
            write_file_bytes(dir.file("disk.trd"), std::vector<uint8_t>(0xA0000, 0));
            args.push_back("disk.trd");
        }
        auto emulator = start_recording(dir, server->display(), args);
        if (c.what == std::string("F10")) xdotool({"key", "F10"});
        else if (fatal) xdotool({"key", "Prior"});
        else EXPECT_TRUE(press_close_button(server->display())) << "no window to close";
        std::optional<int> code = emulator->wait_for_exit(15);
        ASSERT_TRUE(code.has_value()) << "the program did not end\n" << emulator->output();
        EXPECT_EQ(*code, c.exit_code) << emulator->output();
        std::string text = emulator->standard_error();
        if (c.message.empty())
            EXPECT_EQ(text, "");
        else
            EXPECT_NE(text.find(c.message), std::string::npos) << text;
        expect_recording_landed(dir, c.cmos_written);
    }
}

}  // namespace
