// The audio ring under ThreadSanitizer: an audio thread runs the real
// callback every 10 ms under SDL's audio lock, as SDL's own thread does,
// while this thread hands blocks over as the main loop does and mutes now
// and then. Each callback's block must be one whole block (no tear), and
// while paced the blocks follow one another without a gap or a repeat.
// ThreadSanitizer ends the program with an error on a race.
//
// The device is open (the disk driver into /dev/null) so that the audio
// lock is real, but paused: SDL's thread, being uninstrumented, would hide
// its accesses from ThreadSanitizer.
//
// Own main, no gtest: the program is built apart from the other tests,
// with its own instrumented copy of the emulator's sources.
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "frontend/audio_ring.h"
#include "frontend/sdl_glue.h"
#include "sound/sound_output.h"

namespace {

constexpr uint32_t SAMPLES = 882;
constexpr uint32_t BLOCK_BYTES = SAMPLES * 4;
constexpr uint16_t MUTE_MARK = 0x8000;

std::atomic<int> failures{0};

void fail(const std::string& what) {
    std::fprintf(stderr, "FAIL: %s\n", what.c_str());
    ++failures;
}

// Every value of block n is n; a mute copies a block of MUTE_MARK + m.
std::vector<uint16_t> pattern(uint16_t value) { return std::vector<uint16_t>(SAMPLES * 2, value); }

// Waits, as the main loop does, until the callback has taken a block.
bool wait_for_tick() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!audio_block_taken()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

}  // namespace

int main() {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", "20", 1);
    if (SDL_Init(SDL_INIT_AUDIO) < 0) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    block_length.store(BLOCK_BYTES, std::memory_order_release);
    last_sample_index = SAMPLES - 1;
    mix_output = sound_mix_buffer;
    open_audio(44100);
    if (audio_byte_stream.load()) fail("the disk driver did not take one block per callback");
    SDL_PauseAudio(1);

    std::atomic<bool> stop{false};
    std::vector<uint16_t> played;  // the first value of every callback's block
    std::thread audio([&] {
        std::vector<uint16_t> stream(SAMPLES * 2);
        while (!stop.load(std::memory_order_acquire)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            SDL_LockAudio();
            audio_callback(nullptr, reinterpret_cast<Uint8*>(stream.data()), int(BLOCK_BYTES));
            SDL_UnlockAudio();
            for (uint16_t v : stream)
                if (v != stream[0]) {
                    fail("a torn block: " + std::to_string(stream[0]) + " and " + std::to_string(v));
                    break;
                }
            played.push_back(stream[0]);
        }
    });

    // Paced: 100 blocks, one per callback. Then 100 more with a mute after
    // every 7th hand-over, two in a row now and then.
    const uint16_t paced = 100, total = 200;
    uint16_t muted = 0;
    for (uint16_t n = 1; n <= total; ++n) {
        if (!wait_for_tick()) {
            fail("the audio callback stopped");
            break;
        }
        std::vector<uint16_t> block = pattern(n);
        hand_over_audio_block(reinterpret_cast<const uint8_t*>(block.data()), BLOCK_BYTES);
        if (n > paced && n % 7 == 0) {
            int times = n % 3 == 0 ? 2 : 1;
            for (int i = 0; i < times; ++i) {
                std::vector<uint16_t> quiet = pattern(uint16_t(MUTE_MARK + ++muted));
                std::memcpy(sound_mix_buffer, quiet.data(), BLOCK_BYTES);
                mute_sound_output();
            }
        }
    }
    // Let the last blocks play out.
    std::vector<uint16_t> tail = pattern(total);
    for (int i = 0; i < 4 && wait_for_tick(); ++i)
        hand_over_audio_block(reinterpret_cast<const uint8_t*>(tail.data()), BLOCK_BYTES);
    stop.store(true, std::memory_order_release);
    audio.join();
    SDL_CloseAudio();
    SDL_Quit();

    // Blocks in the order played: silence first, then 1, 2, ... with no
    // gap while paced; mutes only ever replace blocks, never bring an
    // older one back.
    uint16_t last = 0, last_mute = 0;
    bool seen_paced_end = false;
    for (uint16_t v : played) {
        if (v == 0) {
            if (last) fail("silence after block " + std::to_string(last));
            continue;
        }
        if (v & MUTE_MARK) {
            if (last <= paced) fail("a mute during the paced run");
            if (uint16_t(v - MUTE_MARK) < last_mute) fail("an older mute block came back");
            last_mute = uint16_t(v - MUTE_MARK);
            continue;
        }
        if (v < last) fail("block " + std::to_string(v) + " after block " + std::to_string(last));
        if (v <= paced && v != last + 1) fail("block " + std::to_string(v) + " after " + std::to_string(last) +
                                              " while paced");
        if (v == paced) seen_paced_end = true;
        last = v;
    }
    if (!seen_paced_end) fail("the paced run did not play through");
    if (last != total) fail("the last block played was " + std::to_string(last));
    if (last_mute == 0) fail("no mute was heard");
    std::printf("%zu callbacks recorded, %u mutes, last block %u\n", played.size(), unsigned(muted),
                unsigned(last));
    return failures ? 1 : 0;
}
