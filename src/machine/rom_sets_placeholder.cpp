// Stands in until the ROM-set loader is built.
#include "machine/rom_sets.h"

uint8_t romdisk_present;
