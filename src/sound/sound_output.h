// Sound output: the size of one frame's block of samples.
#pragma once
#include <atomic>
#include <cstdint>

// Bytes of one frame's block (3,528 at 44,100 per second, 7,056 at 88,200).
// Start-up sets it after the audio device has started, and the audio
// callback reads it, hence atomic.
extern std::atomic<uint16_t> block_length;
