// Stands in until the synthesizer is built.
#include "sound/psg.h"

uint8_t stereo_layout = STEREO_NONE;

void select_psg_render_mode(uint8_t) {}
