// Machine models and their ROM sets.
#pragma once
#include <cstdint>

extern uint8_t romdisk_present;  // the ROM disk image is in page 37
