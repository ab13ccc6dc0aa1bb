// A real AY/YM chip on the parallel port.
#pragma once
#include <cstdint>
#include <string>

#include "frontend/settings.h"

void reset_real_ay();
// The emulated stereo layout ("ABC", "ACB" or "BAC"); rebuilds the real
// chip's register and mixer maps from it and real_ay_layout.
void set_ay_layouts(const std::string& layout);
// The emulated chip: 1 YM, 0 AY.
void set_emulated_chip_type(uint8_t type);
// Iterations of the bus delay loop.
void set_real_ay_delay(uint32_t count);
