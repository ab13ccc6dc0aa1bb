/*
 * Tests the SDL glue without a screen: the fixture opens the window on SDL's dummy driver, and the
 * tests push made-up events into SDL's queue. Nothing shows in host_keys, mouse_state or sdl_video
 * until pump_events drains that queue, so a pump comes between a push and its checks. Pictures go
 * the other way, from present_frame into the surface's pixels, which are read back directly. The
 * last three tests do without the fixture because they open the video themselves and expect a
 * failure.
 */
#include "frontend/fatal_error.h"
#include "frontend/sdl_glue.h"
#include "platform/host_clock.h"
#include "platform/host_keyboard.h"
#include "sdl_test_helpers.h"

#include "support/test_support.h"

#include <cstring>

namespace {

// The driver member is built before SetUp and destroyed after TearDown, so the dummy driver is
// chosen from before init_video until after close_video.
struct SdlDummyVideo : ::testing::Test {
    ScopedEnv driver{"SDL_VIDEODRIVER", "dummy"};
    void SetUp() override {
        init_sdl_glue();
        // mouse_state is global and would carry a button or position over from the test before.
        mouse_state = MouseState{};
        init_video();
    }
    void TearDown() override {
        close_video();
        reset_host_keyboard();
        // The key repeat test installs a fake clock and leaves undoing that to this teardown.
        reset_host_clock();
    }
    // Takes a fresh snapshot of all 256 entries at each call, so a result never outlives the next
    // pump.
    static uint8_t state(uint8_t vk) {
        uint8_t s[256];
        read_host_key_state(s);
        return s[vk];
    }
    static bool all_host_keys_up() {
        for (uint8_t k : host_keys)
            if (k) return false;
        return true;
    }
};

TEST_F(SdlDummyVideo, OpensTheWindowAsAsked) {
    SDL_Surface* s = sdl_video.video_surface;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 640);
    EXPECT_EQ(s->h, 480);
    EXPECT_EQ(s->format->BitsPerPixel, 16);
    EXPECT_EQ(sdl_video.video_flags, 0x20000001u);
    EXPECT_EQ(sdl_video.surface_pitch, uint32_t(s->pitch));
    char* title = nullptr;
    // SDL hands out a pointer to its own caption string, so nothing is freed; the null leaves out
    // the icon name.
    SDL_WM_GetCaption(&title, nullptr);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title, "Ferroglyph");
    // With this variable set, SDL reports the lock keys as plain presses and releases.
    ASSERT_NE(std::getenv("SDL_DISABLE_LOCK_KEYS"), nullptr);
    EXPECT_STREQ(std::getenv("SDL_DISABLE_LOCK_KEYS"), "1");
}

// Every SDL key symbol, pushed down and up through the pump: host_keys sees
// exactly the emulator's map, the key state its wider map.
TEST_F(SdlDummyVideo, KeyMapThroughPushedEvents) {
    for (int sym = 0; sym < SDLK_LAST; ++sym) {
        push_key(sym, true);
        pump_events();
        int vk = map_host_key(sym);
        // The whole table is compared, so a stray second entry shows too. A symbol whose mapping
        // lies outside 0 to 255 matches no entry, and then all of them must be 0.
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(host_keys[i], i == vk ? KEY_DOWN : 0) << "symbol " << sym << " entry " << i;
        int svk = map_state_key(sym);
        if (svk >= 0) {
            EXPECT_EQ(state(uint8_t(svk)), KEY_DOWN) << "symbol " << sym;
        }
        push_key(sym, false);
        pump_events();
        // Stops at the first leftover, which would otherwise fail the symbols after it as well.
        ASSERT_TRUE(all_host_keys_up()) << "symbol " << sym;
        if (svk >= 0) {
            EXPECT_EQ(state(uint8_t(svk)), 0) << "symbol " << sym;
        }
    }
    // A few rows spelled out, so that a wrong table cannot agree with itself.
    struct Row {
        int sym;
        uint8_t vk;
    } rows[] = {{SDLK_QUOTE, 0xDE}, {SDLK_z, 0x5A}, {SDLK_F12, 0x7B}, {SDLK_PAGEUP, 0x21},
                {SDLK_KP_MULTIPLY, 0x6A}, {SDLK_CAPSLOCK, 0x14}, {SDLK_BACKSPACE, 0x08}};
    for (Row r : rows) {
        push_key(r.sym, true);
        pump_events();
        EXPECT_EQ(host_keys[r.vk], KEY_DOWN) << r.sym;
        push_key(r.sym, false);
        pump_events();
    }
    // These symbols must leave host_keys alone. They are not released here, so one that did set an
    // entry would fail the rest of the list too.
    for (int sym : {int(SDLK_INSERT), int(SDLK_HOME), int(SDLK_PAGEDOWN), int(SDLK_BACKQUOTE), int(SDLK_KP0),
                    int(SDLK_KP_ENTER), int(SDLK_NUMLOCK), int(SDLK_F13)}) {
        push_key(sym, true);
        pump_events();
        EXPECT_TRUE(all_host_keys_up()) << sym;
    }
}

TEST_F(SdlDummyVideo, BothSidesShareOneEntryLastEventWins) {
    struct Pair {
        int a, b;
        uint8_t vk;
    };
    // Control is pressed right side first, the other two left side first, so the shared entry
    // cannot depend on which side leads.
    for (Pair p : {Pair{SDLK_LSHIFT, SDLK_RSHIFT, VK_SHIFT}, Pair{SDLK_RCTRL, SDLK_LCTRL, VK_CONTROL},
                   Pair{SDLK_LALT, SDLK_RALT, VK_MENU}}) {
        push_key(p.a, true);
        push_key(p.b, true);
        pump_events();
        EXPECT_EQ(host_keys[p.vk], KEY_DOWN);
        push_key(p.b, false);
        pump_events();
        EXPECT_EQ(host_keys[p.vk], 0) << "released although the other side is still down";
        EXPECT_TRUE(host_key_held(p.vk)) << "the physical state still knows";
        push_key(p.a, false);
        pump_events();
    }
}

TEST_F(SdlDummyVideo, MouseButtonsAndMotion) {
    push_motion(123, 456);
    pump_events();
    EXPECT_EQ(mouse_state.mouse_x, 123u);
    EXPECT_EQ(mouse_state.mouse_y, 456u);

    struct Step {
        int button;
        bool down;
        uint8_t expect;
    };
    // Left then right: the last pressed counts; releasing either gives 0.
    // The wheel sets no code, but its release clears whatever is held.
    Step steps[] = {{SDL_BUTTON_LEFT, true, 1},       {SDL_BUTTON_RIGHT, true, 2},
                    {SDL_BUTTON_LEFT, false, 0},      {SDL_BUTTON_MIDDLE, true, 4},
                    {SDL_BUTTON_MIDDLE, false, 0},    {SDL_BUTTON_RIGHT, true, 2},
                    {SDL_BUTTON_WHEELUP, true, 2},    {SDL_BUTTON_WHEELUP, false, 0},
                    {SDL_BUTTON_WHEELDOWN, true, 0},  {SDL_BUTTON_WHEELDOWN, false, 0}};
    // The rows are one running sequence and cannot be reordered: the right button pressed in the
    // sixth row is never released, so its 2 lasts through the wheel press and goes to 0 with the
    // wheel release.
    for (const Step& s : steps) {
        push_button(s.button, s.down);
        pump_events();
        EXPECT_EQ(mouse_state.mouse_buttons, s.expect) << "button " << s.button << (s.down ? " down" : " up");
    }
}

TEST_F(SdlDummyVideo, FocusAndCursorRules) {
    ASSERT_TRUE(SDL_GetAppState() & SDL_APPACTIVE);
    // The dummy driver does not grab; the window test checks the grab.
    // No pointer focus: a left click does not hide the cursor.
    push_button(SDL_BUTTON_LEFT, true);
    pump_events();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

    push_active(SDL_APPMOUSEFOCUS, 1);
    pump_events();
    EXPECT_EQ(sdl_video.mouse_focus, 1);
    push_button(SDL_BUTTON_LEFT, true);
    pump_events();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);

    // A combined state is not a pointer-focus event, but its loss releases.
    push_active(SDL_APPMOUSEFOCUS | SDL_APPINPUTFOCUS, 0);
    // The pump compares the whole state for pointer focus, so mouse_focus stays 1 here; the event
    // with that bit alone clears it below.
    pump_events();
    EXPECT_EQ(sdl_video.mouse_focus, 1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

    push_active(SDL_APPMOUSEFOCUS, 0);
    pump_events();
    EXPECT_EQ(sdl_video.mouse_focus, 0);
    EXPECT_EQ(sdl_video.window_inactive, 0) << "only SDL_APPACTIVE changes the window state";

    // The close button does nothing.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    pump_events();
    EXPECT_EQ(sdl_video.window_inactive, 0);
}

TEST_F(SdlDummyVideo, PresentFrameCopiesThePictureExactly) {
    auto pattern = make_test_pattern();
    present_frame(pattern.data());
    SDL_Surface* s = sdl_video.video_surface;
    // Goes row by row because the pitch may be more than the 1280 bytes of 640 pixels, while the
    // pattern has no padding.
    for (uint32_t y = 0; y < screen_height; ++y)
        ASSERT_EQ(std::memcmp(static_cast<uint8_t*>(s->pixels) + y * s->pitch, &pattern[y * screen_width],
                              screen_width * 2),
                  0)
            << "row " << y;
}

TEST_F(SdlDummyVideo, InactiveWindowGetsNoPictureButEventsStillDrain) {
    auto pattern = make_test_pattern();
    SDL_Surface* s = sdl_video.video_surface;
    // Starts from zeros, padding included, so that a single byte drawn while inactive is found.
    std::memset(s->pixels, 0, size_t(s->pitch) * s->h);
    push_active(SDL_APPACTIVE, 0);
    push_key(SDLK_a, true);
    pump_events();
    EXPECT_EQ(sdl_video.window_inactive, 1);
    EXPECT_EQ(host_keys[0x41], KEY_DOWN);
    present_frame(pattern.data());
    for (size_t i = 0; i < size_t(s->pitch) * s->h; ++i)
        ASSERT_EQ(static_cast<uint8_t*>(s->pixels)[i], 0) << "byte " << i;
    // Unlike pointer focus, the active bit counts even when combined with another one.
    push_active(SDL_APPACTIVE | SDL_APPINPUTFOCUS, 1);
    pump_events();
    EXPECT_EQ(sdl_video.window_inactive, 0);
    present_frame(pattern.data());
    EXPECT_EQ(std::memcmp(s->pixels, pattern.data(), screen_width * 2), 0);
}

// A surface that is not RGB565 gets the picture through SDL's converting
// blit (the dummy driver's 32-bit surface here; a 15-bit X display in the
// window test).
TEST_F(SdlDummyVideo, NonRgb565SurfaceIsConverted) {
    set_video_mode(640, 480, 32, sdl_video.video_flags);
    // Fetched after the mode change, since SDL may replace the surface and leave an older pointer
    // dangling.
    SDL_Surface* s = sdl_video.video_surface;
    ASSERT_EQ(s->format->BitsPerPixel, 32);
    auto pattern = make_test_pattern();
    present_frame(pattern.data());
    for (uint32_t y = 0; y < screen_height; ++y)
        for (uint32_t x = 0; x < screen_width; ++x) {
            uint32_t got;
            std::memcpy(&got, static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4, 4);
            uint16_t p = pattern[y * screen_width + x];
            Uint8 r, g, b;
            // SDL widens each channel to 8 bits, so only the bits RGB565 holds are compared: for
            // 0xF800, p >> 11 is 31 and r may be 248 to 255.
            SDL_GetRGB(got, s->format, &r, &g, &b);
            ASSERT_EQ(r >> 3, p >> 11) << x << "," << y;
            ASSERT_EQ(g >> 2, (p >> 5) & 0x3F) << x << "," << y;
            ASSERT_EQ(b >> 3, p & 0x1F) << x << "," << y;
        }
}

TEST_F(SdlDummyVideo, KeypadStarTogglesFullScreenOncePerPress) {
    push_key(SDLK_KP_MULTIPLY, true);
    pump_events();
    serve_full_screen_key();
    EXPECT_EQ(sdl_video.fullscreen, 1);
    EXPECT_TRUE(sdl_video.video_surface->flags & SDL_FULLSCREEN);
    EXPECT_EQ(host_keys[VK_MULTIPLY], 0) << "the key is cleared when served";
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    serve_full_screen_key();  // still held, but not pressed again
    EXPECT_EQ(sdl_video.fullscreen, 1);

    // Both events go through one pump; the press comes last, so the entry is down again and the
    // next call toggles back.
    push_key(SDLK_KP_MULTIPLY, false);
    push_key(SDLK_KP_MULTIPLY, true);
    pump_events();
    serve_full_screen_key();
    EXPECT_EQ(sdl_video.fullscreen, 0);
    EXPECT_FALSE(sdl_video.video_surface->flags & SDL_FULLSCREEN);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

uint64_t fake_now = 0;
// Time stands still until a test moves fake_now.
uint64_t fake_nanos() { return fake_now; }

TEST_F(SdlDummyVideo, PumpRepeatsHeldKeysIntoTheKeyStateOnly) {
    fake_now = 5'000'000'000;
    // Installed before the press, so that the press and the later pump read the same clock.
    host_nanos_fn = fake_nanos;
    push_key(SDLK_F1, true);
    pump_events();
    clear_host_keys();
    // 600 ms pass with F1 held and no new event pushed, so a repeat can come only from the clock.
    fake_now += 600'000'000;
    pump_events();
    EXPECT_EQ(state(VK_F1), KEY_DOWN);
    EXPECT_EQ(host_keys[VK_F1], 0);
}

TEST(SdlVideoFailure, NoVideoDeviceIsFatalWithSdlsText) {
    ScopedEnv driver("SDL_VIDEODRIVER", "no-such-driver");
    try {
        init_video();
        // Reached only if opening succeeded; closes the window so that later tests do not inherit
        // it.
        close_video();
        FAIL() << "init_video returned";
    } catch (const FatalError& e) {
        // rfind from position 0 is a starts-with test; the length check then asks for text after
        // the five characters of the prefix.
        EXPECT_EQ(std::string(e.what()).rfind("SDL: ", 0), 0u) << e.what();
        EXPECT_GT(std::strlen(e.what()), 5u);
    }
    EXPECT_EQ(sdl_video.video_surface, nullptr);
    present_frame(make_test_pattern().data());  // nothing to draw on: no crash
}

TEST(SdlVideoFailure, ProcessEndsWithExitCodeOne) {
    ScopedEnv driver("SDL_VIDEODRIVER", "no-such-driver");
    // The statement runs in a child process, so clearing the hook there leaves this process's hook
    // in place.
    EXPECT_EXIT(
        {
            set_fatal_error_hook(nullptr);
            init_video();
        },
        ::testing::ExitedWithCode(1), "ERROR: SDL: .+");
}

TEST(SdlVideoFailure, NoSurfaceIsFatal) {
    ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
    init_video();
    // The driver opens, but the dummy driver has no OpenGL, so only the mode change fails and the
    // video must still be closed.
    EXPECT_THROW(set_video_mode(640, 480, 16, SDL_OPENGL), FatalError);
    close_video();
}

}  // namespace
