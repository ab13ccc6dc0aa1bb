// Stands in until the ROM sets are built.
#include "machine/rom_sets.h"

uint32_t scorpion_rom_kb = 0;
