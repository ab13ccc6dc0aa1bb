// The monitor shows its screen when something on it changed, and otherwise
// at most every 20 ms, not after every 1 ms poll.
#include "frontend/sdl_test_helpers.h"
#include "monitor_fixture.h"

namespace {

uint64_t fake_now;
int polls;
int marker_shown_at, change_shown_at;
uint32_t frame_cell_before;

constexpr uint16_t MARKER = 0x1234;  // no colour of the text screen

uint16_t surface_pixel(uint32_t x, uint32_t y) {
    SDL_Surface* s = sdl_video.video_surface;
    return reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch)[x];
}

// The cell at text column x, row y (from 0) as the window shows it.
uint32_t surface_cell(uint32_t x, uint32_t y) {
    uint32_t h = 0;
    for (uint32_t i = 0; i < 16; i++)
        for (uint32_t j = 0; j < 8; j++) h = h * 31 + surface_pixel(x * 8 + j, y * 16 + i);
    return h;
}

// Every poll sleeps 1 ms: the clock moves on, and the window is looked at.
void watch(unsigned ms) {
    fake_now += ms * 1'000'000ull;
    ++polls;
    // The stack frame's corner (row 12, column 48).
    uint32_t frame_cell = surface_cell(47, 11);
    if (polls == 2) frame_cell_before = frame_cell;
    if (polls == 5) back_buffer[0] = MARKER;  // painted behind the text screen's back
    if (polls > 5 && !marker_shown_at && surface_pixel(0, 0) == MARKER) marker_shown_at = polls;
    if (!change_shown_at && polls > 2 && frame_cell != frame_cell_before) change_shown_at = polls;
}

struct Presenting : MonitorTest {
    ScopedEnv driver{"SDL_VIDEODRIVER", "dummy"};
    Presenting() {
        init_sdl_glue();
        init_video();
        fake_now = 1'000'000'000;
        polls = marker_shown_at = change_shown_at = 0;
        host_nanos_fn = [] { return fake_now; };
        host_sleep_fn = watch;
    }
    ~Presenting() override { close_video(); }
};

TEST_F(Presenting, WhenTheScreenChangedOrEvery20Ms) {
    std::vector<KeyChord> chords(40, NO_KEY);
    chords[30] = TAB;  // the stack window's frame turns yellow
    chords.push_back(ESC);
    session(chords);
    EXPECT_GE(marker_shown_at, 5 + 15) << "shown again although nothing changed";
    EXPECT_LE(marker_shown_at, 5 + 21) << "never shown again";
    EXPECT_EQ(change_shown_at, 32) << "Tab was answered at poll 31";
}

}  // namespace
