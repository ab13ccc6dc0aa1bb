// Stands in until the General Sound card is built.
#include "sound/gs/gs.h"

alignas(16) uint16_t gs_sound_buffer16[2 * MAX_SAMPLES_PER_FRAME];
alignas(16) uint16_t mod_output_buffer[2 * MAX_SAMPLES_PER_FRAME];
uint8_t gs_hle_playing = 0;
