// A real AY/YM chip on the parallel port.
#pragma once
#include "frontend/settings.h"

void reset_real_ay();
