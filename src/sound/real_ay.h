// A real AY/YM chip on the parallel port.
#pragma once
#include "frontend/settings.h"

#include <cstdint>

void reset_real_ay();
void mute_real_ay();
void restore_real_ay();
void flush_real_ay_queue();
extern uint32_t real_ay_frame_tstates;
void init_real_ay_buffer();
