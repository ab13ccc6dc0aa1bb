// Frames per second of the 48K idling in BASIC, unpaced and with the
// picture drawn, in this emulator and in Debian's fuse-sdl on the same ROM,
// measured in the same run. Last line: ratio=<ours/fuse>.
//
// frame_bench [48.rom [frames]]
#include "frontend/settings.h"
#include "machine/main_loop.h"
#include "machine/rom_sets.h"
#include "machine/startup.h"
#include "platform/host_clock.h"

#include <cstdio>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

std::string find_rom(int argc, char** argv) {
    if (argc > 1) return argv[1];
    if (const char* shared = std::getenv("FG_SHARED_DIR")) return std::string(shared) + "/roms/48.rom";
    return (fs::path(FG_SOURCE_DIR).parent_path() / "shared/roms/48.rom").string();
}

void copy_file_to(const std::string& from, const std::string& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

void instant_sleep(unsigned) {}

// Seconds this emulator takes for `frames` frames after the boot.
double time_ours(const std::string& dir, uint32_t frames) {
    fs::current_path(dir);
    host_sleep_fn = instant_sleep;
    set_start_up_defaults();
    // Fuse runs with --no-sound: unpaced (NOSOUND) and without the frame's
    // sound assembly (MAXSPEED) is the same work here.
    no_sound = 1;
    max_speed = 1;
    load_rom_set("48K", "unknown Spectrum model");
    finish_start_up();
    run_frames(200);  // to the BASIC prompt
    auto start = Clock::now();
    run_frames(frames);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds fuse-sdl takes from start to exit after `frames` frames.
double time_fuse(const std::string& rom, const std::string& home, uint32_t frames) {
    std::string commands = "break time 100 if spectrum:frames>=" + std::to_string(frames) + "\ncommands 1\nexit\nend";
    std::vector<std::string> args = {"fuse-sdl", "--machine", "48", "--rom-48", rom, "--no-sound",
                                     "--speed", "100000", "--no-confirm-actions", "--debugger-command", commands};
    auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        setenv("HOME", home.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::string rom = find_rom(argc, argv);
    uint32_t frames = argc > 2 ? uint32_t(std::strtoul(argv[2], nullptr, 10)) : 10000;
    if (!fs::is_regular_file(rom)) {
        std::printf("frame_bench: no 48K ROM at %s\n", rom.c_str());
        return 1;
    }
    rom = fs::absolute(rom).string();
    std::string dir = (fs::temp_directory_path() / ("frame_bench." + std::to_string(getpid()))).string();
    fs::create_directories(dir + "/home");
    copy_file_to(rom, dir + "/48.rom");
    std::ofstream(dir + "/beta128.rom", std::ios::binary) << std::string(16384, '\0');

    // Fuse's start-up and boot are timed with a short run and taken off. The
    // best of three runs each keeps other load on the host out of the ratio.
    double fuse_short = 1e9, fuse_long = 1e9, ours = 1e9;
    for (int run = 0; run < 3; ++run) {
        fuse_short = std::min(fuse_short, time_fuse(rom, dir + "/home", 200));
        fuse_long = std::min(fuse_long, time_fuse(rom, dir + "/home", 200 + frames));
        ours = std::min(ours, time_ours(dir, frames));
    }
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    if (fuse_short < 0 || fuse_long < 0) {
        std::printf("frame_bench: fuse-sdl did not run\n");
        return 1;
    }
    double ours_fps = frames / ours;
    double fuse_fps = frames / (fuse_long - fuse_short);
    std::printf("frames=%u\n", frames);
    std::printf("ferroglyph: %.0f frames/s\n", ours_fps);
    std::printf("fuse-sdl: %.0f frames/s\n", fuse_fps);
    std::printf("ratio=%.2f\n", ours_fps / fuse_fps);
    return 0;
}
