// The sound output format and the per-frame sound block.
#pragma once
#include <cstdint>

enum : uint8_t {
    SOUND_OFF = 0,
    SOUND_MONO8 = 1,
    SOUND_STEREO16 = 2,
    SOUND_STEREO8 = 3,
    SOUND_STEREO16_88K = 0x20,
};

extern uint8_t sound_mode;
