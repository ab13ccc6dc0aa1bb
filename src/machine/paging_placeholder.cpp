// Stands in until the paging ports are built.
#include "machine/paging.h"

uint8_t scorpion_service_rom, scorpion_rom_bit, scorpion_rom_index;
uint8_t kay_rom_select, kay_rom_bit;
uint8_t profi_bank_slot = 3;
uint8_t plus3_rom_high;

void write_port_7ffd(uint8_t value, uint8_t) { port_7ffd = value; }
void replay_paging_ports() {}
