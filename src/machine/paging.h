// The paging latches and flags that the paging ports own and the memory-map
// resets, the renderer and the snapshots also read or set.
#pragma once
#include <cstdint>

extern uint8_t port_7ffd, port_1ffd, port_dffd, port_eff7;
extern uint8_t paging_enabled;
extern uint8_t normal_screen;
extern uint8_t upper_ram_bank;
extern uint8_t rom48_selected;
extern uint8_t special_paging;
extern uint8_t profi_ram_at_0000;
extern uint8_t pentagon_bank_bits;
extern uint8_t kay_ram_bits;

// ROM selection and the models' extra latches.
extern uint8_t scorpion_service_rom, scorpion_rom_bit, scorpion_rom_index;
extern uint8_t kay_rom_select, kay_rom_bit;
extern uint8_t profi_bank_slot;
extern uint8_t plus3_rom_high;

// The #7FFD writer; `high` is the port's high byte.
void write_port_7ffd(uint8_t value, uint8_t high);
// Re-sends the paging ports after a Z80 snapshot of the own layout restored
// the latches.
void replay_paging_ports();
