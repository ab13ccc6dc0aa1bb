// Identity of whole runs: per-frame hash chains of the machine state, the
// picture and the sound block on the 48K, the 128K and the Pentagon, idle
// and playing AY music, compared with golden chains recorded from the code
// as it was. A speed-up must leave all three identical, frame by frame.
//
// The goldens (golden/<workload>.txt) hold the chains every CHECKPOINT
// frames. When a change of behaviour is intended, and only then, record
// them again from a Release build and commit them with the change:
//
//     FG_IDENTITY_RECORD=1 build/tests/identity_tests
//
// The sanitizer build runs the first SANITIZED_FRAMES frames only and
// compares them with the goldens' first checkpoints.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "cpu/memory.h"
#include "cpu/registers.h"
#include "frontend/audio_ring.h"
#include "frontend/command_line.h"
#include "frontend/config.h"
#include "frontend/palette_file.h"
#include "frontend/sdl_glue.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "machine/main_loop.h"
#include "machine/paging.h"
#include "machine/startup.h"
#include "machine/ula.h"
#include "machine/video.h"
#include "platform/host_clock.h"
#include "sound/psg.h"
#include "sound/sound_output.h"
#include "support/test_support.h"
#include "workloads.h"

namespace workloads {
void PrintTo(const Workload& w, std::ostream* os) { *os << w.name; }
}  // namespace workloads

namespace {

using workloads::Workload;

constexpr uint32_t FULL_FRAMES = 5000;
constexpr uint32_t SANITIZED_FRAMES = 500;
constexpr uint32_t CHECKPOINT = 50;
constexpr size_t PICTURE_PIXELS = 640 * 480;
#ifdef FG_SANITIZED
constexpr uint32_t RUN_FRAMES = SANITIZED_FRAMES;
#else
constexpr uint32_t RUN_FRAMES = FULL_FRAMES;
#endif

const std::string GOLDEN_DIR = std::string(FG_SOURCE_DIR) + "/tests/identity/golden";

// A 64-bit hash of byte strings, eight bytes at a time, in the Murmur3 style.
class Hash {
public:
    explicit Hash(uint64_t seed) : h_(seed) {}

    void add(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (; size >= 8; p += 8, size -= 8) {
            uint64_t k;
            std::memcpy(&k, p, 8);
            mix(k);
        }
        uint64_t tail = 0;
        std::memcpy(&tail, p, size);
        mix(tail ^ (uint64_t(size) << 56));
    }
    template <typename T>
    void add_value(T v) {
        add(&v, sizeof v);
    }

    uint64_t result() const {
        uint64_t h = h_;
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 33;
        return h;
    }

private:
    static uint64_t rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }
    void mix(uint64_t k) {
        k *= 0x87C37B91114253D5ull;
        k = rotl(k, 31);
        k *= 0x4CF5AD432745937Full;
        h_ ^= k;
        h_ = rotl(h_, 27) * 5 + 0x52DCE729;
    }
    uint64_t h_;
};

// What a program can observe of the machine: registers (R as it reads it),
// T-states, every RAM page of the 128K set, the paging latches and page
// tables, the sound chip's registers, the border and the FLASH phase.
uint64_t state_hash(uint64_t previous) {
    Hash h(previous);
    for (uint32_t r : {cpu.bc, cpu.de, cpu.hl, cpu.af, cpu.bc_alt, cpu.de_alt, cpu.hl_alt, cpu.sp, cpu.ix, cpu.iy,
                       cpu.pc, cpu.i, uint32_t(current_r()), uint32_t(cpu.tstates), memptr, int_inhibit})
        h.add_value(r);
    for (uint8_t b : {cpu.im, cpu.iff1, cpu.iff2})
        h.add_value(b);
    h.add_value(frame_counter);
    h.add(memory, 8 * PAGE_SIZE);
    for (uint8_t b : {port_7ffd, port_1ffd, port_dffd, port_eff7, paging_enabled, normal_screen, upper_ram_bank,
                      rom48_selected, special_paging, pentagon_bank_bits, trdos_active})
        h.add_value(b);
    h.add(read_page_table, sizeof read_page_table);
    h.add(write_page_table, sizeof write_page_table);
    h.add(psg_regs, sizeof psg_regs);
    h.add_value(psg_selected_register);
    for (uint8_t b : {border_colour, flash_phase, flash_counter})
        h.add_value(b);
    return h.result();
}

uint64_t picture_hash(uint64_t previous) {
    Hash h(previous);
    h.add(screen_buffer, PICTURE_PIXELS * sizeof(uint16_t));
    return h.result();
}

// The block the frame handed over to the sound output.
const uint8_t* last_sound_block() {
    uint32_t slot = (audio_write_slot.load() + AUDIO_RING_SLOTS - 1) % AUDIO_RING_SLOTS;
    return audio_ring.slot[slot];
}

uint64_t sound_hash(uint64_t previous) {
    Hash h(previous);
    h.add(last_sound_block(), block_length);
    return h.result();
}

struct Chains {
    uint64_t state = 1, picture = 2, sound = 3;
    bool operator==(const Chains&) const = default;
};

struct Checkpoint {
    uint32_t frame;
    Chains chains;
};

// Time stands still for the machine: no clock, no sleep, a fixed CMOS date.
uint64_t frozen_nanos() { return 0; }
void no_sleep(unsigned) {}
HostLocalTime fixed_local_time() { return {2001, 2, 3, 6, 4, 5, 6}; }

struct RunSummary {
    std::vector<Checkpoint> checkpoints;
    uint32_t frames_with_sound = 0;      // blocks that are not one constant level
    uint32_t frames_picture_moved = 0;   // pictures unlike the frame before
};

// Called after every frame with its number.
using FrameHook = std::function<void(uint32_t frame)>;

// The real program's start-up in `dir` without SDL (so no audio thread), then
// `frames` frames of its main loop with a checkpoint every CHECKPOINT. With
// `with_window` the window is opened (SDL's dummy video) as the program
// opens it, so that every frame presents its picture.
RunSummary run_workload(const Workload& w, const std::string& dir, uint32_t frames, bool with_window = false,
                        const FrameHook& after_frame = {}) {
    ScopedCwd cwd(dir);
    std::vector<std::string> args = workloads::prepare_workload_dir(w, dir, shared_dir() + "/roms",
                                                                    fixture_file("identity/ay_music.bin"));
    args.insert(args.begin(), "ferroglyph");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());

    host_nanos_fn = frozen_nanos;
    host_sleep_fn = no_sleep;
    host_local_time_fn = fixed_local_time;
    set_start_up_defaults();
    read_config();
    // What the host half of start-up sets besides the SDL devices.
    audio_write_slot.store(1);
    sound_mode = SOUND_STEREO16;
    parse_command_line(int(argv.size()), argv.data());
    read_palette_cfg();
    if (with_window) {
        init_sdl_glue();
        init_video();
    }
    finish_start_up();
    prepare_main_loop();

    RunSummary run;
    Chains chains;
    std::vector<uint16_t> last_picture(screen_buffer, screen_buffer + PICTURE_PIXELS);
    for (uint32_t frame = 1; frame <= frames; ++frame) {
        run_frames(1);
        chains.state = state_hash(chains.state);
        chains.picture = picture_hash(chains.picture);
        chains.sound = sound_hash(chains.sound);
        if (frame % CHECKPOINT == 0) run.checkpoints.push_back({frame, chains});

        const uint8_t* block = last_sound_block();
        for (uint32_t k = 4; k < block_length; ++k)
            if (block[k] != block[k % 4]) {
                ++run.frames_with_sound;
                break;
            }
        if (!std::equal(last_picture.begin(), last_picture.end(), screen_buffer)) {
            ++run.frames_picture_moved;
            last_picture.assign(screen_buffer, screen_buffer + PICTURE_PIXELS);
        }
        if (after_frame) after_frame(frame);
    }
    if (with_window) close_video();
    reset_host_clock();
    return run;
}

std::string golden_path(const Workload& w) { return GOLDEN_DIR + "/" + w.name + ".txt"; }

std::string format_checkpoint(const Checkpoint& c) {
    char line[80];
    std::snprintf(line, sizeof line, "%u %016llx %016llx %016llx", c.frame,
                  static_cast<unsigned long long>(c.chains.state), static_cast<unsigned long long>(c.chains.picture),
                  static_cast<unsigned long long>(c.chains.sound));
    return line;
}

void write_golden(const Workload& w, const std::vector<Checkpoint>& checkpoints) {
    std::string text = std::string("# ") + w.name + ": MODEL=" + w.model + (w.ay_music ? ", the AY music program" : ", idle") +
                       "; hash chains after every " + std::to_string(CHECKPOINT) + " frames\n" +
                       "# frame state picture sound (regenerate: FG_IDENTITY_RECORD=1 build/tests/identity_tests)\n";
    for (const Checkpoint& c : checkpoints) text += format_checkpoint(c) + "\n";
    workloads::write_text(golden_path(w), text);
}

std::vector<Checkpoint> read_golden(const Workload& w) {
    std::vector<Checkpoint> checkpoints;
    std::vector<uint8_t> bytes = read_file_bytes(golden_path(w));
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        Checkpoint c{};
        unsigned long long s = 0, p = 0, a = 0;
        if (std::sscanf(line.c_str(), "%u %llx %llx %llx", &c.frame, &s, &p, &a) != 4)
            throw std::runtime_error("bad golden line: " + line);
        c.chains = {s, p, a};
        checkpoints.push_back(c);
    }
    return checkpoints;
}

// The chains that differ, by name.
std::string diverged(const Chains& got, const Chains& want) {
    std::vector<const char*> names;
    if (got.state != want.state) names.push_back("machine state");
    if (got.picture != want.picture) names.push_back("picture");
    if (got.sound != want.sound) names.push_back("sound");
    std::string text;
    for (size_t k = 0; k < names.size(); ++k) text += (k ? k + 1 == names.size() ? " and " : ", " : "") + std::string(names[k]);
    return text;
}

bool roms_present() { return !rom_file("48.rom").empty() && !rom_file("128-0.rom").empty() && !rom_file("128-1.rom").empty(); }

const Workload WORKLOADS[] = {
    {"idle48", "48K", false},  {"ay48", "48K", true},      {"idle128", "128K", false},
    {"ay128", "128K", true},   {"pentagon", "PENT", false}, {"ay_pentagon", "PENT", true},
};

struct Identity : ::testing::TestWithParam<Workload> {
    TempDir dir;
};

TEST_P(Identity, FrameHashesMatchTheGoldenChains) {
    const Workload& w = GetParam();
    if (!roms_present()) GTEST_SKIP() << "skipped: the Sinclair ROM images (48.rom, 128-0.rom, 128-1.rom) not found";
    bool record = std::getenv("FG_IDENTITY_RECORD") != nullptr;
#ifdef FG_SANITIZED
    ASSERT_FALSE(record) << "record the goldens from a Release build: this one runs a prefix only";
#endif
    uint32_t frames = record ? FULL_FRAMES : RUN_FRAMES;
    RunSummary run = run_workload(w, dir.path(), frames);

    // A workload that stopped doing anything would still give chains.
    if (w.ay_music) {
        EXPECT_GT(run.frames_with_sound, frames * 9 / 10) << "the AY program is silent";
        EXPECT_GT(run.frames_picture_moved, frames / 2) << "the AY program's picture stands still";
    } else {
        EXPECT_GE(run.frames_picture_moved, 1u) << "the ROM drew nothing";
    }

    if (record) {
        write_golden(w, run.checkpoints);
        std::printf("identity %s: recorded %zu checkpoints into %s\n", w.name, run.checkpoints.size(),
                    golden_path(w).c_str());
        return;
    }
    std::vector<Checkpoint> golden;
    ASSERT_NO_THROW(golden = read_golden(w)) << "no golden chains; record them with FG_IDENTITY_RECORD=1";
    ASSERT_GE(golden.size(), run.checkpoints.size());
    std::printf("identity %s: %u of %u frames, compared with the goldens' first %zu checkpoints%s\n", w.name,
                RUN_FRAMES, FULL_FRAMES, run.checkpoints.size(),
                RUN_FRAMES < FULL_FRAMES ? " (shortened in the sanitizer build)" : "");
    for (size_t k = 0; k < run.checkpoints.size(); ++k) {
        const Checkpoint& got = run.checkpoints[k];
        const Checkpoint& want = golden[k];
        ASSERT_EQ(got.frame, want.frame);
        ASSERT_EQ(got.chains, want.chains) << w.name << ": the " << diverged(got.chains, want.chains)
                                           << " chains first differ between frames " << got.frame - CHECKPOINT + 1
                                           << " and " << got.frame;
    }
}

INSTANTIATE_TEST_SUITE_P(Workloads, Identity, ::testing::ValuesIn(WORKLOADS),
                         [](const ::testing::TestParamInfo<Workload>& info) { return std::string(info.param.name); });

// Rows of the window's surface that differ from the picture, counted.
uint32_t rows_unlike_the_picture(const uint16_t* picture) {
    SDL_Surface* s = sdl_video.video_surface;
    uint32_t wrong = 0;
    for (uint32_t y = 0; y < 480; ++y)
        if (std::memcmp(static_cast<const uint8_t*>(s->pixels) + size_t(y) * s->pitch, picture + y * 640, 1280) != 0)
            ++wrong;
    return wrong;
}

// What the window shows is not in the chains: after every frame it must be
// the frame's picture, also when a menu's picture was shown in between and
// after frames that an inactive window did not show.
TEST(IdentityWindow, ShowsEveryFramesPicture) {
    if (!roms_present()) GTEST_SKIP() << "skipped: the Sinclair ROM images (48.rom, 128-0.rom, 128-1.rom) not found";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::vector<uint16_t> menu(PICTURE_PIXELS);
    for (size_t k = 0; k < menu.size(); ++k) menu[k] = uint16_t(k * 0x9E37u >> 3);
    for (const Workload* w : {&WORKLOADS[0], &WORKLOADS[3]}) {
        TempDir dir;
        uint32_t shown = 0, moved = 0;
        std::vector<uint16_t> last;
        run_workload(*w, dir.path(), 400, true, [&](uint32_t frame) {
            if (!sdl_video.window_inactive) {
                ++shown;
                if (!std::equal(last.begin(), last.end(), screen_buffer)) ++moved;
                last.assign(screen_buffer, screen_buffer + PICTURE_PIXELS);
                ASSERT_EQ(rows_unlike_the_picture(screen_buffer), 0u) << w->name << ", frame " << frame;
            }
            // Before the next frame: a menu opens and closes, or the window
            // goes inactive for two frames.
            if (frame % 97 == 0) present_frame(menu.data());
            sdl_video.window_inactive = frame % 61 == 0 || frame % 61 == 1;
        });
        EXPECT_GT(shown, 300u) << w->name;
        EXPECT_GT(moved, 10u) << w->name << ": the picture should change now and then";
    }
}

// One process runs every workload when the test program runs whole: a
// workload must not inherit anything from the one before.
TEST(IdentityRuns, RepeatInOneProcess) {
    if (!roms_present()) GTEST_SKIP() << "skipped: the Sinclair ROM images (48.rom, 128-0.rom, 128-1.rom) not found";
    const uint32_t frames = 4 * CHECKPOINT;
    const Workload& ay_pentagon = WORKLOADS[5];
    const Workload& ay48 = WORKLOADS[1];
    TempDir a, b, c;
    RunSummary first = run_workload(ay_pentagon, a.path(), frames);
    run_workload(ay48, b.path(), frames);
    RunSummary again = run_workload(ay_pentagon, c.path(), frames);
    ASSERT_EQ(first.checkpoints.size(), again.checkpoints.size());
    for (size_t k = 0; k < first.checkpoints.size(); ++k)
        EXPECT_EQ(first.checkpoints[k].chains, again.checkpoints[k].chains) << "frame " << first.checkpoints[k].frame;
}

}  // namespace
