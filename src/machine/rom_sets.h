// Machine models and their ROM sets.
#pragma once
#include <cstdint>
#include <string>

// Loads the ROM set of a MODEL keyword and sets machine_model (and
// machine_submodel for the Sinclair keywords); any other keyword ends the
// program with `error_message`.
void load_rom_set(const std::string& keyword, const std::string& error_message);
// Reads romdisk.rom into its page and sets romdisk_present.
void load_romdisk();
extern uint8_t romdisk_present;

// Size of scorpion.rom in KB (64, 128, 256 or 512).
extern uint32_t scorpion_rom_kb;
