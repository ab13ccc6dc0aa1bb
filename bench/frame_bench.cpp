// Whole emulated frames per second, this emulator against Debian's fuse-sdl
// doing the same work: the same ROM images, the same program, unpaced, every
// frame drawn, no sound device.
//
// Our side is the real program in a child process: its start-up and its
// per-frame work with NOSOUND (the AY render and the frame's sound assembly
// included), each picture presented into an SDL surface under SDL's dummy
// drivers; only the frame wait's 1 ms sleep is made instant. Fuse runs with
// --no-sound, every frame drawn (--rate 1) and --speed 1000000, whose cap of
// 500,000 frames/s it never nears (--speed 10000 would hold it at 5,000).
// Its frames are counted by a frame clock preloaded into it, not by its
// debugger: with any breakpoint set, even a timed one, Fuse ran 10-40%
// slower here.
//
// Workloads: the 48K idling in BASIC, the 128K playing the AY music program
// (tests/identity/ay_music.asm) from its HALT loop, the Pentagon idling. Each
// runs five times per side, the sides alternating; printed are each side's
// median and spread, its peak resident memory, and "<workload> ratio=" the
// ratio of the medians (ours / Fuse's).
//
// frame_bench [frames per run]
#include "frontend/config.h"
#include "machine/main_loop.h"
#include "machine/startup.h"
#include "platform/host_clock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../tests/identity/workloads.h"

namespace fs = std::filesystem;
using workloads::Workload;

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t BOOT_FRAMES = 250;  // to the BASIC prompt or the 128 menu, untimed
constexpr int RUNS = 5;
constexpr const char* FUSE_SPEED = "1000000";
constexpr double FUSE_CAP = 1000000 / 100.0 * 50;  // frames/s at that speed

const Workload BENCH_WORKLOADS[] = {
    {"idle48", "48K", false},
    {"ay128", "128K", true},
    {"pentagon", "PENT", false},
};

const char* describe(const Workload& w) {
    std::string name = w.name;
    if (name == "idle48") return "the 48K idling in BASIC";
    if (name == "ay128") return "the 128K playing AY music from a HALT loop";
    return "the Pentagon idling";
}

std::string shared_roms() {
    if (const char* shared = std::getenv("FG_SHARED_DIR"); shared && *shared) return std::string(shared) + "/roms";
    return (fs::path(FG_SOURCE_DIR).parent_path() / "shared/roms").string();
}

// ---- Our side, in the child ----

void instant_sleep(unsigned) {}

// frame_bench --ours DIR FRAMES OUT [media...]: the program's start-up in DIR,
// BOOT_FRAMES frames, then FRAMES timed; their seconds go to OUT.
int run_ours(int argc, char** argv) {
    fs::current_path(argv[2]);
    uint32_t frames = uint32_t(std::strtoul(argv[3], nullptr, 10));
    std::string out = argv[4];
    std::vector<char*> program_args = {argv[0]};
    for (int k = 5; k < argc; ++k) program_args.push_back(argv[k]);

    host_sleep_fn = instant_sleep;
    set_start_up_defaults();
    read_config();
    open_host_and_media(int(program_args.size()), program_args.data());
    finish_start_up();
    prepare_main_loop();
    run_frames(BOOT_FRAMES);
    auto start = Clock::now();
    run_frames(frames);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    workloads::write_text(out, std::to_string(seconds) + "\n");
    _exit(0);
}

// ---- Both sides, from the parent ----

struct Sample {
    double fps;
    long rss_kb;
};

std::string scratch_dir;  // removed at the end, also after a failure

[[noreturn]] void fail(const std::string& what, const std::string& log) {
    std::printf("frame_bench: %s\n", what.c_str());
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) std::printf("  %s\n", line.c_str());
    in.close();
    fs::remove_all(scratch_dir);
    std::exit(1);
}

// Runs argv with the extra environment, its output into `log`, and reads the
// seconds its `frames` took from `out`. A run that does not end in time is
// killed: a Fuse that lacks a ROM waits for a key in its error dialog.
Sample run_side(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& out,
                const std::string& log, uint32_t frames) {
    fs::remove(out);
    pid_t pid = fork();
    if (pid == 0) {
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        int null_fd = open("/dev/null", O_RDWR);
        int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(null_fd, 0);
        dup2(log_fd, 1);
        dup2(log_fd, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    auto deadline = Clock::now() + std::chrono::seconds(60 + frames / 500);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            fail(argv[0] + std::string(" did not finish in time"), log);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail(argv[0] + std::string(" failed"), log);
    double seconds = 0;
    std::ifstream in(out);
    if (!(in >> seconds) || seconds <= 0) fail(argv[0] + std::string(" reported no time"), log);
    return {frames / seconds, usage.ru_maxrss};
}

std::vector<std::string> fuse_machine_args(const Workload& w, const std::string& roms, const std::string& dir) {
    std::string model = w.model;
    if (model == "48K") return {"--machine", "48", "--rom-48", roms + "/48.rom"};
    if (model == "128K")
        return {"--machine", "128", "--rom-128-0", roms + "/128-0.rom", "--rom-128-1", roms + "/128-1.rom"};
    // The same images as pentagon.rom and trdos.rom on our side.
    return {"--machine", "pentagon", "--rom-pentagon-0", roms + "/128-0.rom", "--rom-pentagon-1", roms + "/48.rom",
            "--rom-pentagon-2", dir + "/trdos.rom"};
}

struct Side {
    std::vector<double> fps;
    long peak_rss_kb = 0;
    void add(const Sample& s) {
        fps.push_back(s.fps);
        peak_rss_kb = std::max(peak_rss_kb, s.rss_kb);
    }
    double median() const {
        std::vector<double> v = fps;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    void print(const char* name) const {
        auto [low, high] = std::minmax_element(fps.begin(), fps.end());
        std::printf("  %-10s median %6.0f frames/s  range %6.0f-%-6.0f (spread %4.1f%%)  peak RSS %5.1f MB\n", name,
                    median(), *low, *high, 100.0 * (*high - *low) / median(), peak_rss_kb / 1024.0);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::string(argv[1]) == "--ours") return run_ours(argc, argv);
    uint32_t frames = argc > 1 ? uint32_t(std::strtoul(argv[1], nullptr, 10)) : 10000;
    if (frames == 0) frames = 10000;

    std::string roms = shared_roms();
    for (const char* rom : {"48.rom", "128-0.rom", "128-1.rom"})
        if (!fs::is_regular_file(roms + "/" + rom)) {
            std::printf("frame_bench: no %s in %s (set FG_SHARED_DIR)\n", rom, roms.c_str());
            return 1;
        }
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string base = scratch_dir = (fs::temp_directory_path() / ("frame_bench." + std::to_string(getpid()))).string();
    fs::create_directories(base + "/home");
    std::vector<std::string> common_env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "HOME=" + base + "/home"};

    std::printf("frame_bench: %u frames per run after %u boot frames, %d runs per side, alternating\n", frames,
                BOOT_FRAMES, RUNS);
    std::printf("fuse-sdl --no-sound --rate 1 --speed %s (its cap: %.0f frames/s), frames counted by its event poll\n",
                FUSE_SPEED, FUSE_CAP);
    for (const Workload& w : BENCH_WORKLOADS) {
        std::string dir = base + "/" + w.name;
        fs::create_directories(dir);
        std::vector<std::string> media = workloads::prepare_workload_dir(w, dir, roms, FG_AY_MUSIC_SNA);

        std::vector<std::string> ours = {self, "--ours", dir, std::to_string(frames), dir + "/ours.time"};
        ours.insert(ours.end(), media.begin(), media.end());
        std::vector<std::string> fuse = {"fuse-sdl", "--no-sound", "--rate", "1", "--speed", FUSE_SPEED,
                                         "--no-confirm-actions"};
        std::vector<std::string> machine = fuse_machine_args(w, roms, dir);
        fuse.insert(fuse.end(), machine.begin(), machine.end());
        if (w.ay_music) fuse.insert(fuse.end(), {"--snapshot", media.front()});
        std::vector<std::string> fuse_env = common_env;
        fuse_env.insert(fuse_env.end(), {"LD_PRELOAD=" + std::string(FG_FUSE_FRAME_CLOCK),
                                         "FG_FRAME_CLOCK_SKIP=" + std::to_string(BOOT_FRAMES),
                                         "FG_FRAME_CLOCK_FRAMES=" + std::to_string(frames),
                                         "FG_FRAME_CLOCK_OUT=" + dir + "/fuse.time"});

        Side our_side, fuse_side;
        for (int run = 0; run < RUNS; ++run) {
            // Who goes first alternates too, so that a drift of the host's
            // speed within a pair falls on both sides alike.
            auto run_ours_side = [&] { our_side.add(run_side(ours, common_env, dir + "/ours.time", dir + "/ours.log", frames)); };
            auto run_fuse_side = [&] { fuse_side.add(run_side(fuse, fuse_env, dir + "/fuse.time", dir + "/fuse.log", frames)); };
            if (run % 2 == 0) run_ours_side(), run_fuse_side();
            else run_fuse_side(), run_ours_side();
        }
        std::printf("%s: %s\n", w.name, describe(w));
        our_side.print("ferroglyph");
        fuse_side.print("fuse-sdl");
        if (fuse_side.median() > FUSE_CAP / 2)
            std::printf("  warning: fuse-sdl ran near its speed cap; its figure is a floor\n");
        std::printf("%s ratio=%.2f rss_ratio=%.2f\n", w.name, our_side.median() / fuse_side.median(),
                    double(our_side.peak_rss_kb) / double(fuse_side.peak_rss_kb));
        std::fflush(stdout);
    }
    fs::remove_all(base);
    return 0;
}
