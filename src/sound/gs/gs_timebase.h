// Common time base of the main CPU and the General Sound CPU.
#pragma once
#include <cstdint>

extern int32_t gs_budget;
extern int32_t gs_cost_table[256];
void build_gs_cost_table();
