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
