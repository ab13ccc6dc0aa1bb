// Preloaded into fuse-sdl by frame_bench: a frame clock that needs no
// debugger (with any breakpoint set, even a timed one, Fuse ran 10-40%
// slower here).
// Fuse drains its SDL events once per emulated frame, so each SDL_PollEvent
// call that finds the queue empty ends a frame.
//
// FG_FRAME_CLOCK_SKIP frames run untimed (start-up, boot), the next
// FG_FRAME_CLOCK_FRAMES are timed; then the seconds they took go to
// FG_FRAME_CLOCK_OUT and the process ends at once with exit code 0.
#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using PollEvent = int (*)(SDL_Event*);
using Clock = std::chrono::steady_clock;

struct FrameClock {
    PollEvent real_poll = reinterpret_cast<PollEvent>(dlsym(RTLD_NEXT, "SDL_PollEvent"));
    unsigned long skip = env_number("FG_FRAME_CLOCK_SKIP");
    unsigned long frames = env_number("FG_FRAME_CLOCK_FRAMES");
    const char* out = std::getenv("FG_FRAME_CLOCK_OUT");
    unsigned long ended = 0;
    Clock::time_point start = Clock::now();

    static unsigned long env_number(const char* name) {
        const char* v = std::getenv(name);
        return v ? std::strtoul(v, nullptr, 10) : 0;
    }

    void frame_ended() {
        ++ended;
        if (ended == skip) start = Clock::now();
        if (frames == 0 || ended != skip + frames) return;
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (FILE* f = out ? std::fopen(out, "w") : nullptr) {
            std::fprintf(f, "%.9f\n", seconds);
            std::fclose(f);
        }
        _exit(0);
    }
};

FrameClock& frame_clock() {
    static FrameClock clock;
    return clock;
}

}  // namespace

extern "C" int SDL_PollEvent(SDL_Event* event) {
    FrameClock& clock = frame_clock();
    int pending = clock.real_poll(event);
    if (!pending) clock.frame_ended();
    return pending;
}
