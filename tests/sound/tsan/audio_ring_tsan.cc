// The audio ring under ThreadSanitizer: an audio thread runs the real
// callback every 10 ms under SDL's audio lock, as SDL's own thread does,
// while this thread hands blocks over as the main loop does and mutes now
// and then. Each callback's block must be one whole block (no tear), and
// while paced the blocks follow one another without a gap or a repeat.
// ThreadSanitizer ends the program with an error on a race. Both readers
// run: one block per callback, and the byte stream with callbacks of half a
// block (a device that wanted another format).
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

// Starts the ring afresh with the reader `byte_stream`.
void reset_ring(bool byte_stream) {
    lock_audio();
    std::memset(&audio_ring, 0, sizeof audio_ring);
    audio_write_slot.store(0, std::memory_order_release);
    audio_ticks.store(0, std::memory_order_release);
    audio_ticks_seen = 0;
    audio_byte_stream.store(byte_stream, std::memory_order_release);
    reset_audio_stream();
    unlock_audio();
}

// One run: the audio thread calls back with `callback_bytes` every `pace`
// while 200 blocks are handed over, one per tick. The first 100 are
// paced; after those, a mute follows every 7th hand-over, two in a row
// now and then.
void run_ring(const char* name, bool byte_stream, uint32_t callback_bytes, std::chrono::milliseconds pace) {
    reset_ring(byte_stream);
    std::atomic<bool> stop{false};
    std::vector<uint16_t> recorded;
    std::thread audio([&] {
        std::vector<uint16_t> stream(callback_bytes / 2);
        while (!stop.load(std::memory_order_acquire)) {
            std::this_thread::sleep_for(pace);
            // As SDL's own thread calls it.
            SDL_LockAudio();
            audio_callback(nullptr, reinterpret_cast<Uint8*>(stream.data()), int(callback_bytes));
            SDL_UnlockAudio();
            recorded.insert(recorded.end(), stream.begin(), stream.end());
        }
    });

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

    // Blocks in the order played: silence first, then 1, 2, ... with no
    // gap while paced; mutes only ever replace blocks, never bring an
    // older one back. Each callback's piece is whole; in the byte stream a
    // mute between the two halves of a block silences its second half.
    std::string in = std::string(name) + ": ";
    uint16_t last = 0, last_mute = 0;
    bool seen_paced_end = false;
    auto take = [&](uint16_t v) {
        if (v == 0) {
            if (last) fail(in + "silence after block " + std::to_string(last));
            return;
        }
        if (v & MUTE_MARK) {
            if (last <= paced) fail(in + "a mute during the paced run");
            if (uint16_t(v - MUTE_MARK) < last_mute) fail(in + "an older mute block came back");
            last_mute = uint16_t(v - MUTE_MARK);
            return;
        }
        if (v < last) fail(in + "block " + std::to_string(v) + " after block " + std::to_string(last));
        if (v <= paced && v != last + 1)
            fail(in + "block " + std::to_string(v) + " after " + std::to_string(last) + " while paced");
        if (v == paced) seen_paced_end = true;
        last = v;
    };
    const uint32_t piece = callback_bytes / 2;
    size_t blocks = recorded.size() / (SAMPLES * 2);
    for (size_t b = 0; b < blocks; ++b) {
        const uint16_t* chunk = &recorded[b * SAMPLES * 2];
        std::vector<uint16_t> values;
        for (uint32_t i = 0; i < SAMPLES * 2; ++i) {
            uint16_t v = chunk[i];
            if (!values.empty() && v == values.back()) continue;
            bool mute_between_pieces = !values.empty() && i % piece == 0 && (v & MUTE_MARK);
            if (!values.empty() && !mute_between_pieces) {
                fail(in + "a torn block: " + std::to_string(values.back()) + " and " + std::to_string(v));
                break;
            }
            values.push_back(v);
        }
        for (uint16_t v : values) take(v);
    }
    if (!seen_paced_end) fail(in + "the paced run did not play through");
    if (last != total) fail(in + "the last block played was " + std::to_string(last));
    if (last_mute == 0) fail(in + "no mute was heard");
    std::printf("%s: %zu blocks recorded, %u mutes, last block %u\n", name, blocks, unsigned(muted),
                unsigned(last));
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

    run_ring("blocks", false, BLOCK_BYTES, std::chrono::milliseconds(10));
    run_ring("byte stream", true, BLOCK_BYTES / 2, std::chrono::milliseconds(5));

    SDL_CloseAudio();
    SDL_Quit();
    return failures ? 1 : 0;
}
