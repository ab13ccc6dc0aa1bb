/*
 * Copies a sound block into the next ring slot for the audio thread, noting the tick count first
 * and moving the write index last.
 */
#include "frontend/audio_ring.h"

#include <SDL.h>

#include <cstring>

AudioRing audio_ring;
std::atomic<uint32_t> audio_write_slot{0};
std::atomic<uint32_t> audio_ticks{0};
uint32_t audio_ticks_seen = 0;
std::atomic<bool> audio_byte_stream{false};

void hand_over_audio_block(const uint8_t* block, uint32_t length) {
    uint32_t ticks = audio_ticks.load(std::memory_order_acquire);
    // A longer backlog is dropped: the ring holds no more than two blocks
    // ahead of the one playing.
    if (audio_byte_stream.load(std::memory_order_acquire) && ticks - audio_ticks_seen == 2)
        audio_ticks_seen += 1;
    else
        audio_ticks_seen = ticks;
    uint32_t slot = audio_write_slot.load(std::memory_order_relaxed) % AUDIO_RING_SLOTS;
    if (length > uint32_t(AUDIO_SLOT_BYTES)) length = AUDIO_SLOT_BYTES;
    // A short block leaves the old bytes at the slot's end in place.
    std::memcpy(audio_ring.slot[slot], block, length);
    // Stored after the copy, so a callback that acquires the new index sees the finished block.
    audio_write_slot.store((slot + 1) % AUDIO_RING_SLOTS, std::memory_order_release);
}

void lock_audio() { SDL_LockAudio(); }
void unlock_audio() { SDL_UnlockAudio(); }
