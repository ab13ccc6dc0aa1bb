// The General Sound card's cost, measured in one run against peers:
//  - frames per second of a Pentagon in its 128K menu whose card runs a busy
//    stand-in ROM, against the same Pentagon without the card (both
//    unpaced, no sound);
//  - in the running machine, the card's cost per instruction against the
//    main core's, both CPUs on the stand-in's main loop from the same bytes:
//    the main core's from a run without the card, the card's from what the
//    card adds to it.
//  - the whole instruction set: zexdoc on the main core (its plain handler
//    set, one compare an instruction) and on the card (its catch-up loop),
//    in turns of 4 million T-states on flat RAM, timed by the processor time
//    of the bench's thread: once with the card's interrupt every 320
//    T-states, which the exerciser enables between its tests (the CP/M
//    machine's handler is EI; RET), and once with the period boundary held
//    off, when both cores run exactly the same instructions. Costs are per
//    instruction as the main core counts them (a prefix and its instruction
//    are one).
// Last lines: ratio=<with card / without>, card/main=<per instruction on
// the busy loop>, card_int/main_all and card/main_all=<per instruction
// over zexdoc, with and without the card's interrupts>.
//
// gs_frame_bench [frames] [zexdoc groups, 0 for all]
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

#include <time.h>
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

#include "gs/card_cpm.h"
#include "zex/cpm_runner.h"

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

std::string shared_zexdoc() {
    if (const char* shared = std::getenv("FG_SHARED_DIR")) return std::string(shared) + "/testdata/zex/zexdoc.com";
    return (fs::path(FG_SOURCE_DIR).parent_path() / "shared/testdata/zex/zexdoc.com").string();
}

// Processor time of this thread: the runs below take turns in slices of
// milliseconds, and time the host gives to others counts for none of them.
double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// T-states of one turn; as budget units it still fits the card's account.
constexpr int32_t TURN_TSTATES = 1 << 22;

struct CoreRun {
    double seconds = 0;
    uint64_t instructions = 0;  // counted by the main core only
    std::string output;
};

// One turn of the main core's plain handler set, the fastest it has, one
// compare an instruction. False once the program has stopped.
bool run_main_turn(CoreRun& run) {
    if (cpm_state.stop) return false;
    uint64_t count = 0;
    double start = thread_seconds();
    do {
        execute_instruction();
        ++count;
    } while (cpu.tstates < TURN_TSTATES);
    run.seconds += thread_seconds() - start;
    run.instructions += count;
    cpu.tstates = 0;
    return true;
}

// One CP/M machine of the card, swapped in and out of the card's globals,
// so that two of them can take turns.
struct CardMachine {
    Z80Registers cpu{};
    uint32_t m1 = 0, int_period = 0;
    std::vector<uint8_t> ram;
    CardCpmState cpm;
    CoreRun run;
};
void swap_card_in(CardMachine& m) {
    gs_cpu = m.cpu;
    gs_m1_count = m.m1;
    gs_int_period = m.int_period;
    std::memcpy(flat_gs_ram(), m.ram.data(), 0x10000);
    card_cpm = m.cpm;
}
void swap_card_out(CardMachine& m) {
    m.cpu = gs_cpu;
    m.m1 = gs_m1_count;
    m.int_period = gs_int_period;
    std::memcpy(m.ram.data(), flat_gs_ram(), 0x10000);
    m.cpm = card_cpm;
}
// A period this long never ends within a turn, as the count starts at 0
// for each.
constexpr uint32_t QUIET_PERIOD = 0x7FFFFFFF;
// One turn of the card's own loop, the catch-up on its budget.
bool run_card_turn(CardMachine& m) {
    if (m.cpm.stop) return false;
    swap_card_in(m);
    if (gs_int_period == QUIET_PERIOD) gs_cpu.tstates = 0;
    gs_budget = -TURN_TSTATES * GS_TSTATE_UNITS;
    double start = thread_seconds();
    gs_catch_up();
    m.run.seconds += thread_seconds() - start;
    swap_card_out(m);
    return true;
}

// The first `groups` groups of zexdoc (all when 0) on the main core and on
// two card machines, one with the card's interrupt every 320 T-states (the
// exerciser enables interrupts between its tests), one with the period
// boundary held off, which runs the very instructions the main core runs.
// They take turns of the same T-states, so that all meet the same load on
// the host.
struct ZexRuns {
    CoreRun main;
    CardMachine card, card_quiet;
};
bool run_zexdoc_on_both(const std::vector<uint8_t>& program, int groups, ZexRuns& runs) {
    int announced = int(count_announced_groups(program));
    if (groups <= 0 || groups > announced) groups = announced;

    load_cpm_program(program);
    cpm_state = CpmState{};
    cpm_state.group_limit = groups;
    ed_opcode_table[0x00] = serve_bdos;
    ed_opcode_table[0x01] = end_cpm_run;
    gs_memory_size = 128;
    init_gs_board();
    map_flat_gs_ram();
    gs_out_port_handlers[CARD_BDOS_PORT] = serve_card_bdos;
    gs_out_port_handlers[CARD_END_PORT] = end_card_cpm;
    for (CardMachine* m : {&runs.card, &runs.card_quiet}) {
        load_card_cpm_program(program);
        card_cpm = CardCpmState{};
        card_cpm.group_limit = groups;
        m->ram.resize(0x10000);
        swap_card_out(*m);
    }
    runs.card_quiet.int_period = QUIET_PERIOD;
    for (bool more = true; more;) {
        more = run_main_turn(runs.main);
        more |= run_card_turn(runs.card);
        more |= run_card_turn(runs.card_quiet);
    }
    ed_opcode_table[0x00] = exec_ed_nop;
    ed_opcode_table[0x01] = exec_ed_nop;
    gs_int_period = 320;
    runs.main.output = cpm_state.run.output;
    runs.card.run.output = runs.card.cpm.run.output;
    runs.card_quiet.run.output = runs.card_quiet.cpm.run.output;
    return result_lines(runs.main.output).size() == size_t(groups);
}

}  // namespace

int main(int argc, char** argv) {
    uint32_t frames = argc > 1 ? uint32_t(std::strtoul(argv[1], nullptr, 10)) : 3000;
    int zex_groups = argc > 2 ? int(std::strtol(argv[2], nullptr, 10)) : 0;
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

    std::vector<uint8_t> zexdoc = read_bytes(shared_zexdoc());
    ZexRuns zex;
    if (zexdoc.empty() || !run_zexdoc_on_both(zexdoc, zex_groups, zex)) {
        std::printf("gs_frame_bench: needs %s\n", shared_zexdoc().c_str());
        return 1;
    }

    double card_ns = 1e9 * (busy_both - busy_main) / frames / card_per_frame;
    double main_ns = 1e9 * busy_main / frames / main_per_frame;
    std::printf("frames=%u\n", frames);
    std::printf("Pentagon in the 128K menu, the card on the busy ROM: %.0f frames/s\n", frames / with_card);
    std::printf("Pentagon in the 128K menu without the card:          %.0f frames/s\n", frames / without);
    std::printf("both CPUs on the busy loop: card %.0f, main %.0f instructions a frame\n", card_per_frame,
                main_per_frame);
    std::printf("card:      %.2f ns per instruction\n", card_ns);
    std::printf("main core: %.2f ns per instruction\n", main_ns);
    double per_instruction = 1e9 / double(zex.main.instructions);
    double main_all_ns = zex.main.seconds * per_instruction;
    double card_all_ns = zex.card_quiet.run.seconds * per_instruction;
    double card_int_ns = zex.card.run.seconds * per_instruction;
    std::printf("zexdoc, %zu groups, %llu instructions\n", result_lines(zex.main.output).size(),
                (unsigned long long)zex.main.instructions);
    // A card stops at the end of a catch-up, a little after the main core.
    for (const std::string* out : {&zex.card.run.output, &zex.card_quiet.run.output})
        if (out->compare(0, zex.main.output.size(), zex.main.output) != 0)
            std::printf("warning: the cores printed different text\n");
    std::printf("whole set, main core:                   %.2f ns per instruction\n", main_all_ns);
    std::printf("whole set, card:                        %.2f ns per instruction\n", card_all_ns);
    std::printf("whole set, card with its interrupts on: %.2f ns per instruction\n", card_int_ns);
    std::printf("ratio=%.2f\n", without / with_card);
    std::printf("card/main=%.2f\n", card_ns / main_ns);
    std::printf("card_int/main_all=%.2f\n", card_int_ns / main_all_ns);
    std::printf("card/main_all=%.2f\n", card_all_ns / main_all_ns);
    return 0;
}
