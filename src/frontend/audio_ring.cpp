#include "frontend/audio_ring.h"

#include <SDL.h>

#include <cstring>

AudioRing audio_ring;
std::atomic<uint32_t> audio_write_slot{0};
std::atomic<uint32_t> audio_ticks{0};
uint32_t audio_ticks_seen = 0;

void hand_over_audio_block(const uint8_t* block, uint32_t length) {
    audio_ticks_seen = audio_ticks.load(std::memory_order_acquire);
    uint32_t slot = audio_write_slot.load(std::memory_order_relaxed) % AUDIO_RING_SLOTS;
    if (length > uint32_t(AUDIO_SLOT_BYTES)) length = AUDIO_SLOT_BYTES;
    std::memcpy(audio_ring.slot[slot], block, length);
    audio_write_slot.store((slot + 1) % AUDIO_RING_SLOTS, std::memory_order_release);
}

void lock_audio() { SDL_LockAudio(); }
void unlock_audio() { SDL_UnlockAudio(); }
