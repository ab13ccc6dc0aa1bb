// The hand-over of sound blocks between the main thread and the SDL audio
// thread: four slots, the slot the writer fills next, and a count of audio
// callbacks. Nothing else is shared between the two threads.
//
// The writer fills slot audio_write_slot only after audio_ticks has moved on
// since its last hand-over, then advances the index (release). The callback
// reads the index (acquire) and plays the slot two behind it, so with at
// most one hand-over per tick the slot being written is never playing.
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
extern uint32_t audio_ticks_seen;               // audio_ticks at the last hand-over; main thread only
// Set when the audio device does not take one frame's block per callback:
// the callback then reads the ring as a byte stream, a tick per block.
extern std::atomic<bool> audio_byte_stream;

// The slot the callback plays: two behind the one being filled.
inline uint32_t audio_play_slot() {
    return (audio_write_slot.load(std::memory_order_acquire) + 2) % AUDIO_RING_SLOTS;
}

// Has the audio side taken a block since the last hand-over?
inline bool audio_block_taken() {
    return audio_ticks.load(std::memory_order_acquire) > audio_ticks_seen;
}

// One hand-over: audio_ticks_seen := audio_ticks, `length` bytes (at most one
// slot) of `block` into slot audio_write_slot, then the index moves on. In
// the byte-stream mode one callback may start two blocks; the seen count
// then moves by one only, so that the next frame answers the second.
void hand_over_audio_block(const uint8_t* block, uint32_t length);

// Holds the audio callback off while the main thread rewrites slots that may
// be playing.
void lock_audio();
void unlock_audio();
