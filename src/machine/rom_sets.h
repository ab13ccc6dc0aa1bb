// Machine models and their ROM sets.
#pragma once
#include <cstdint>

// Size of scorpion.rom in KB (64, 128, 256 or 512).
extern uint32_t scorpion_rom_kb;
