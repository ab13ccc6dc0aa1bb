// The General Sound card's cost, measured in one run against peers:
//  - frames per second of a Pentagon in its 128K menu whose card runs a busy
//    stand-in ROM, against the same Pentagon without the card (both
//    unpaced, no sound);
//  - in the running machine, the card's cost per instruction against the
//    main core's, both CPUs on the stand-in's main loop from the same bytes:
//    the main core's from a run without the card, the card's from what the
//    card adds to it.
// Last lines: ratio=<with card / without> and card/main=<per instruction>.
//
// gs_frame_bench [frames]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "cpu/dispatch.h"
#include "cpu/memory.h"
#include "cpu/registers.h"
#include "frontend/settings.h"
#include "machine/main_loop.h"
#include "machine/rom_sets.h"
#include "machine/startup.h"
#include "platform/host_clock.h"
#include "sound/gs/gs.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t BUSY_LOOP = 0x0050;  // the stand-in's main loop, after its set-up
constexpr uint32_t BUSY_STACK = 0x5F00;
constexpr uint32_t FRAME = 71680;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string shared_roms() {
    if (const char* shared = std::getenv("FG_SHARED_DIR")) return std::string(shared) + "/roms/";
    return (fs::path(FG_SOURCE_DIR).parent_path() / "shared/roms/").string();
}

void instant_sleep(unsigned) {}

void start_pentagon(const std::string& dir, bool with_card) {
    fs::current_path(dir);
    host_sleep_fn = instant_sleep;
    set_start_up_defaults();
    no_sound = 1;
    max_speed = 1;
    gs_enabled = with_card ? 1 : 0;
    load_rom_set("PENT", "unknown Spectrum model");
    finish_start_up();
}

// The main CPU on the stand-in's loop too, from the same bytes in its ROM
// page, interrupts off.
void put_busy_loop_on_main_cpu(const std::vector<uint8_t>& busy) {
    std::memcpy(&memory[read_page_table[0]], busy.data(), 0x4000);
    cpu.pc = BUSY_LOOP;
    cpu.sp = BUSY_STACK;
    cpu.iff1 = cpu.iff2 = 0;
}

// Seconds for `frames` frames after the start, the main CPU in the 128K
// menu or on the busy loop.
double time_frames(const std::string& dir, bool with_card, const std::vector<uint8_t>* main_busy, uint32_t frames) {
    start_pentagon(dir, with_card);
    run_frames(100);  // into the 128K menu
    if (main_busy) put_busy_loop_on_main_cpu(*main_busy);
    auto start = Clock::now();
    run_frames(frames);
    return seconds_since(start);
}

// Instructions per frame of each CPU on the busy loop, counted outside the
// machine: the card's 768 interrupts, the main CPU's 71,680 T-states.
double card_instructions_per_frame(const std::string& dir) {
    start_pentagon(dir, true);
    uint64_t steps = 0;
    gs_int_count = 0;
    while (gs_int_count < 768 * 100) {
        gs_step();
        ++steps;
    }
    return double(steps) / 100;
}
double main_instructions_per_frame(const std::string& dir, const std::vector<uint8_t>& busy) {
    start_pentagon(dir, false);
    put_busy_loop_on_main_cpu(busy);
    uint64_t steps = 0;
    cpu.tstates = 0;
    while (cpu.tstates < int32_t(100 * FRAME)) {
        execute_instruction();
        ++steps;
    }
    return double(steps) / 100;
}

}  // namespace

int main(int argc, char** argv) {
    uint32_t frames = argc > 1 ? uint32_t(std::strtoul(argv[1], nullptr, 10)) : 3000;
    std::vector<uint8_t> busy = read_bytes(std::string(FG_FIXTURE_DIR) + "/gs/busy.bin");
    std::vector<uint8_t> pentagon = read_bytes(shared_roms() + "128-0.rom"), basic = read_bytes(shared_roms() + "48.rom");
    if (busy.size() != 0x8000 || pentagon.size() != 0x4000 || basic.size() != 0x4000) {
        std::printf("gs_frame_bench: needs %s/gs/busy.bin and the shared 128-0.rom and 48.rom\n", FG_FIXTURE_DIR);
        return 1;
    }
    pentagon.insert(pentagon.end(), basic.begin(), basic.end());
    std::string dir = (fs::temp_directory_path() / ("gs_frame_bench." + std::to_string(getpid()))).string();
    fs::create_directories(dir);
    std::ofstream(dir + "/pentagon.rom", std::ios::binary).write(reinterpret_cast<const char*>(pentagon.data()), 0x8000);
    std::ofstream(dir + "/gs104.rom", std::ios::binary).write(reinterpret_cast<const char*>(busy.data()), 0x8000);
    std::ofstream(dir + "/trdos.rom", std::ios::binary) << std::string(16384, '\0');

    // Alternating runs, the best of three each, keep other load on the host
    // out of the ratios.
    double with_card = 1e9, without = 1e9, busy_main = 1e9, busy_both = 1e9;
    for (int run = 0; run < 3; ++run) {
        with_card = std::min(with_card, time_frames(dir, true, nullptr, frames));
        without = std::min(without, time_frames(dir, false, nullptr, frames));
        busy_main = std::min(busy_main, time_frames(dir, false, &busy, frames));
        busy_both = std::min(busy_both, time_frames(dir, true, &busy, frames));
    }
    double card_per_frame = card_instructions_per_frame(dir);
    double main_per_frame = main_instructions_per_frame(dir, busy);
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);

    double card_ns = 1e9 * (busy_both - busy_main) / frames / card_per_frame;
    double main_ns = 1e9 * busy_main / frames / main_per_frame;
    std::printf("frames=%u\n", frames);
    std::printf("Pentagon in the 128K menu, the card on the busy ROM: %.0f frames/s\n", frames / with_card);
    std::printf("Pentagon in the 128K menu without the card:          %.0f frames/s\n", frames / without);
    std::printf("both CPUs on the busy loop: card %.0f, main %.0f instructions a frame\n", card_per_frame,
                main_per_frame);
    std::printf("card:      %.2f ns per instruction\n", card_ns);
    std::printf("main core: %.2f ns per instruction\n", main_ns);
    std::printf("ratio=%.2f\n", without / with_card);
    std::printf("card/main=%.2f\n", card_ns / main_ns);
    return 0;
}
