// Shared by the SDL glue tests.
#pragma once
#include "frontend/sdl_glue.h"

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// A 640x480 RGB565 picture in which every row and every column differs, so
// that a wrong pitch, a shifted row or a swapped channel shows.
inline std::vector<uint16_t> make_test_pattern() {
    std::vector<uint16_t> p(screen_width * screen_height);
    for (uint32_t y = 0; y < screen_height; ++y)
        for (uint32_t x = 0; x < screen_width; ++x) {
            uint32_t v = (x * 0x9E37u + y * 0x7F4Bu) ^ (y << 7) ^ (x >> 3);
            p[y * screen_width + x] = uint16_t(v ^ (v >> 16));
        }
    // Pure primaries in the corners.
    p[0] = 0xF800;
    p[screen_width - 1] = 0x07E0;
    p[(screen_height - 1) * screen_width] = 0x001F;
    p[screen_height * screen_width - 1] = 0xFFFF;
    return p;
}

// What SDL's blit makes of an RGB565 pixel in a 15-bit (555) surface.
inline uint16_t rgb565_to_555(uint16_t p) {
    return uint16_t(((p >> 11) << 10) | (((p >> 6) & 0x1F) << 5) | (p & 0x1F));
}

inline void push_key(int sym, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.type = e.type;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = SDLKey(sym);
    SDL_PushEvent(&e);
}

inline void push_button(int button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.type = e.type;
    e.button.button = Uint8(button);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
}

inline void push_active(int state, int gain) {
    SDL_Event e{};
    e.type = SDL_ACTIVEEVENT;
    e.active.type = SDL_ACTIVEEVENT;
    e.active.state = Uint8(state);
    e.active.gain = Uint8(gain);
    SDL_PushEvent(&e);
}

inline void push_motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.type = SDL_MOUSEMOTION;
    e.motion.x = Uint16(x);
    e.motion.y = Uint16(y);
    SDL_PushEvent(&e);
}

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_) setenv(name_, old_.c_str(), 1);
        else unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};
