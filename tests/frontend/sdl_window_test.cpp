// The real window on an X server of its own (Xvfb): what present_frame puts
// on the screen, read back with xwd, and keys sent through the X server.
#include "frontend/sdl_glue.h"
#include "platform/host_keyboard.h"
#include "sdl_test_helpers.h"
#include "x_display.h"

#include "support/test_support.h"

#include <chrono>
#include <cstring>
#include <functional>

namespace {

struct SdlWindow : ::testing::Test {
    TempDir dir;
    std::unique_ptr<XServer> server;
    std::unique_ptr<ScopedEnv> display, driver;

    void start(int depth) {
        for (const char* tool : {"Xvfb", "xwd", "xdotool"})
            if (!program_on_path(tool)) GTEST_SKIP() << "skipped: " << tool << " not found";
        server = std::make_unique<XServer>(depth);
        if (server->display().empty()) GTEST_SKIP() << "skipped: Xvfb did not start";
        display = std::make_unique<ScopedEnv>("DISPLAY", server->display().c_str());
        driver = std::make_unique<ScopedEnv>("SDL_VIDEODRIVER", "x11");
        init_sdl_glue();
        // The server may take a moment before it accepts connections.
        for (int attempt = 0;; ++attempt) {
            try {
                init_video();
                break;
            } catch (const FatalError& e) {
                if (attempt == 50) throw;
                SDL_Delay(100);
            }
        }
        opened = true;
    }
    void TearDown() override {
        if (opened) close_video();
        reset_host_keyboard();
    }
    void run(const std::vector<std::string>& argv) {
        auto r = run_process(argv, "", {"DISPLAY=" + server->display()}, 30);
        ASSERT_EQ(r.exit_code, 0) << argv[0] << ": " << r.err;
    }
    XwdImage capture() {
        std::string file = dir.file("shot.xwd");
        auto r = run_process({"xwd", "-root", "-silent", "-out", file}, "", {"DISPLAY=" + server->display()}, 30);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return read_xwd(file);
    }
    // Pumps until `done` holds, for at most three seconds.
    static bool pump_until(const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < end) {
            pump_events();
            if (done()) return true;
            SDL_Delay(5);
        }
        return false;
    }
    void expect_on_screen(const std::vector<uint16_t>& picture, uint16_t (*expected)(uint16_t), const char* what) {
        XwdImage img = capture();
        ASSERT_EQ(img.width, 640u) << what;
        ASSERT_EQ(img.height, 480u) << what;
        ASSERT_EQ(img.bits_per_pixel, 16u) << what;
        size_t wrong = 0;
        for (uint32_t y = 0; y < 480; ++y)
            for (uint32_t x = 0; x < 640; ++x) {
                uint16_t want = expected(picture[y * 640 + x]);
                if (img.pixel16(x, y) != want && wrong++ < 5)
                    ADD_FAILURE() << what << ": pixel " << x << "," << y << " is " << img.pixel16(x, y) << ", not "
                                  << want;
            }
        EXPECT_EQ(wrong, 0u) << what;
    }
    bool opened = false;
};

uint16_t same(uint16_t p) { return p; }

TEST_F(SdlWindow, PictureIsPixelExactAndKeypadStarTogglesFullScreen) {
    start(16);
    if (IsSkipped()) return;
    SDL_Surface* s = sdl_video.video_surface;
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->format->Gmask, 0x07E0u);
    auto picture = make_test_pattern();
    present_frame(picture.data());
    expect_on_screen(picture, same, "window");

    run({"xdotool", "mousemove", "320", "240"});
    run({"xdotool", "keydown", "KP_Multiply"});
    ASSERT_TRUE(pump_until([] { return host_keys[VK_MULTIPLY] == KEY_DOWN; })) << "keypad * never arrived";
    serve_full_screen_key();
    EXPECT_EQ(sdl_video.fullscreen, 1);
    EXPECT_TRUE(sdl_video.video_surface->flags & SDL_FULLSCREEN);
    run({"xdotool", "keyup", "KP_Multiply"});
    ASSERT_TRUE(pump_until([] { return !host_key_held(VK_MULTIPLY); }));
    serve_full_screen_key();
    EXPECT_EQ(sdl_video.fullscreen, 1) << "one toggle per press";
    auto inverted = picture;
    for (auto& p : inverted) p = uint16_t(~p);
    present_frame(inverted.data());
    expect_on_screen(inverted, same, "full screen");

    run({"xdotool", "keydown", "KP_Multiply"});
    ASSERT_TRUE(pump_until([] { return host_keys[VK_MULTIPLY] == KEY_DOWN; }));
    serve_full_screen_key();
    run({"xdotool", "keyup", "KP_Multiply"});
    EXPECT_EQ(sdl_video.fullscreen, 0);
    EXPECT_FALSE(sdl_video.video_surface->flags & SDL_FULLSCREEN);
    present_frame(picture.data());
    expect_on_screen(picture, same, "window again");
}

// A picture presented again with only some rows changed: those rows reach
// the screen; after another picture was shown the whole picture comes back.
TEST_F(SdlWindow, ChangedRowsReachTheScreen) {
    start(16);
    if (IsSkipped()) return;
    auto picture = make_test_pattern();
    present_changed_rows(picture.data(), 0, 0);  // never shown yet: all of it
    expect_on_screen(picture, same, "first picture");
    for (uint32_t y = 100; y < 140; ++y)
        for (uint32_t x = 0; x < 640; ++x) picture[y * 640 + x] = uint16_t(~picture[y * 640 + x]);
    present_changed_rows(picture.data(), 100, 140);
    expect_on_screen(picture, same, "rows 100-139 changed");

    std::vector<uint16_t> menu(picture.size(), 0x1234);
    present_frame(menu.data());
    present_changed_rows(picture.data(), 0, 0);
    expect_on_screen(picture, same, "after another picture");
}

TEST_F(SdlWindow, LockKeysAndMouseThroughTheXServer) {
    start(16);
    if (IsSkipped()) return;
    run({"xdotool", "mousemove", "100", "50"});
    EXPECT_TRUE(pump_until([] { return mouse_state.mouse_x == 100 && mouse_state.mouse_y == 50; }))
        << mouse_state.mouse_x << "," << mouse_state.mouse_y;

    // With lock keys reported like other keys, Caps Lock goes up on release.
    run({"xdotool", "keydown", "Caps_Lock"});
    EXPECT_TRUE(pump_until([] { return host_keys[VK_CAPITAL] == KEY_DOWN; }));
    run({"xdotool", "keyup", "Caps_Lock"});
    EXPECT_TRUE(pump_until([] { return host_keys[VK_CAPITAL] == 0; }));
    run({"xdotool", "key", "Caps_Lock"});  // the lock off again

    // A left click with the pointer over the window grabs it and hides the
    // cursor; losing the focus gives both back.
    push_active(SDL_APPMOUSEFOCUS, 1);
    push_button(SDL_BUTTON_LEFT, true);
    pump_events();
    EXPECT_EQ(SDL_WM_GrabInput(SDL_GRAB_QUERY), SDL_GRAB_ON);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    push_active(SDL_APPINPUTFOCUS, 0);
    pump_events();
    EXPECT_EQ(SDL_WM_GrabInput(SDL_GRAB_QUERY), SDL_GRAB_OFF);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

// A 15-bit display: the surface is not RGB565, so the picture goes through
// SDL's converting blit.
TEST_F(SdlWindow, FifteenBitDisplayGetsTheConvertedPicture) {
    start(15);
    if (IsSkipped()) return;
    SDL_Surface* s = sdl_video.video_surface;
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s->format->Gmask, 0x07E0u);
    auto picture = make_test_pattern();
    present_frame(picture.data());
    expect_on_screen(picture, rgb565_to_555, "15-bit window");
    for (uint32_t x = 0; x < 640; ++x) picture[477 * 640 + x] = 0xFFFF;
    present_changed_rows(picture.data(), 477, 478);
    expect_on_screen(picture, rgb565_to_555, "15-bit window, one row changed");
}

}  // namespace
