// A real AY/YM chip on the parallel port.
#pragma once
#include <cstdint>

extern uint8_t real_ay_enabled;
void reset_real_ay();
