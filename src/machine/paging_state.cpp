/*
 * Holds the storage behind the paging latches and flags; all start at zero except normal_screen
 * (picture from RAM 5) and profi_bank_slot (bank 3).
 */
#include "machine/paging.h"

uint8_t port_7ffd, port_1ffd, port_dffd, port_eff7;
uint8_t paging_enabled;
uint8_t normal_screen = 1;
uint8_t upper_ram_bank;
uint8_t rom48_selected;
uint8_t special_paging;
uint8_t profi_ram_at_0000;
uint8_t pentagon_bank_bits;
uint8_t kay_ram_bits;
uint8_t plus3_rom_high;
uint8_t profi_bank_slot = 3;
uint8_t kay_rom_bit, kay_rom_select;
uint8_t scorpion_service_rom, scorpion_rom_bit, scorpion_rom_index;
uint8_t romdisk_paged;
uint8_t hires_mode, hires_frame_switched;
uint8_t second_palette;
