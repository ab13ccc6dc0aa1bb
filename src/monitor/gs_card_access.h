// What the card's monitor needs of the card beyond sound/gs/gs.h: its
// pending M1 count and the fold into R, and a write through its write
// windows.
#pragma once
#include <cstdint>

extern uint32_t gs_m1_count;
// Folds gs_m1_count into gs_cpu.r (bit 7 kept) and zeroes the count.
void gs_update_r_register();
// A write as the card's CPU makes it: ROM and absent memory take none.
void gs_write_byte(uint16_t address, uint8_t value);
