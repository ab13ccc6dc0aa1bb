// The common time base of the main CPU and the General Sound CPU.
#pragma once
#include <cstdint>

extern int32_t gs_budget;
extern int32_t gs_cost_table[256];
// Fills gs_cost_table from turbo_active and turbo_factor.
void build_gs_cost_table();
