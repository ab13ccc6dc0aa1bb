// Stands in until the ROM sets are built.
#include "machine/rom_sets.h"

uint8_t romdisk_present = 0;

void load_rom_set(const std::string&, const std::string&) {}
void load_romdisk() {}
uint32_t scorpion_rom_kb = 0;
