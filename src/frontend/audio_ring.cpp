#include "frontend/audio_ring.h"

#include <SDL.h>

AudioRing audio_ring;
std::atomic<uint32_t> audio_write_slot{0};
std::atomic<uint32_t> audio_ticks{0};

void lock_audio() { SDL_LockAudio(); }
void unlock_audio() { SDL_UnlockAudio(); }
