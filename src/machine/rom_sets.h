// Machine models and their ROM sets.
#pragma once
#include <cstdint>
#include <string>

extern uint32_t scorpion_rom_kb;  // size of scorpion.rom in KB
extern uint8_t romdisk_present;   // romdisk.rom is in page 37

constexpr uint8_t PAGE_ROMDISK = 37;

// MODEL=<keyword>: loads the keyword's ROM set and sets the model; any
// other keyword is fatal with `error_message`.
void load_rom_set(const std::string& keyword, const std::string& error_message);
// Moves 256 KB of the buffered scorpion.rom (the second half with half = 1
// and a 512 KB file) into the ROM pages and releases the buffer.
void copy_scorpion_roms(uint8_t half);
// EFF7ROMDSK=YES: romdisk.rom into page 37.
void load_romdisk();
