#include "cpu/registers.h"

Z80Registers cpu;
uint32_t memptr;
uint32_t m1_count;
uint32_t int_inhibit;
