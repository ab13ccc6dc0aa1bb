// The hand-over of sound blocks between the main thread and the SDL audio
// thread: four slots, the slot the writer filled last, and a count of
// audio callbacks. Nothing else is shared between the two threads.
#pragma once
#include <atomic>
#include <cstdint>

constexpr int AUDIO_RING_SLOTS = 4;
constexpr int AUDIO_SLOT_BYTES = 7056;

struct AudioRing {
    alignas(64) uint8_t slot[AUDIO_RING_SLOTS][AUDIO_SLOT_BYTES];
};
extern AudioRing audio_ring;
extern std::atomic<uint32_t> audio_write_slot;  // release on publish, acquire in the callback
extern std::atomic<uint32_t> audio_ticks;       // callbacks (or NOSOUND frames) so far

// Holds the audio callback off while the main thread rewrites slots that may
// be playing.
void lock_audio();
void unlock_audio();
