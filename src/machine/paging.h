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
extern uint8_t plus3_rom_high;
extern uint8_t profi_bank_slot;
extern uint8_t kay_rom_bit;     // 2 while #7FFD bit 4 is set
extern uint8_t kay_rom_select;  // 4 while #1FFD bit 3 is set
extern uint8_t scorpion_service_rom, scorpion_rom_bit, scorpion_rom_index;
extern uint8_t romdisk_paged;
extern uint8_t hires_mode;
extern uint8_t hires_frame_switched;  // the Profi's 64,000 T-state frame is in force


// Re-sends the paging ports after a Z80 snapshot of the own layout restored
// the latches.
void replay_paging_ports();
