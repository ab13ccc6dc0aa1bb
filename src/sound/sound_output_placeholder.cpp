// Stands in until the sound output is built.
#include "sound/sound_output.h"

uint8_t sound_mode = SOUND_MONO8;
