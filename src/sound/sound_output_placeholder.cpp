// Stands in until the sound output is built.
#include "sound/sound_output.h"

std::atomic<uint16_t> block_length{0};
