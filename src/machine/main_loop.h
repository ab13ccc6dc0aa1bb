// The models' main loops.
#pragma once
#include <cstdint>

// While bit 0 is set, PC is forced to 0 at every instruction boundary.
extern uint8_t reset_held;
