// The common time base of the main CPU and the General Sound CPU: the main
// CPU charges its T-states to gs_budget, the card's CPU earns them back.
#pragma once
#include <cstdint>

// Signed time account, read as signed; charges and credits wrap (unsigned
// arithmetic), so an account that nobody resets never overflows undefinedly.
extern int32_t gs_budget;
// Units charged per main-CPU instruction, indexed by its T-states.
extern int32_t gs_cost_table[256];

constexpr int32_t GS_TSTATE_UNITS = 420;  // one General Sound T-state

// T * 1,440, or 720, 480, 360 per T-state in turbo x2, x3, x4.
void build_gs_cost_table();
// Units per main-CPU T-state right now (entry 1 of the table).
inline int32_t gs_units_per_tstate() { return gs_cost_table[1]; }

inline void charge_gs_budget(int32_t units) {
    gs_budget = int32_t(uint32_t(gs_budget) - uint32_t(units));
}
inline void credit_gs_budget(int32_t units) {
    gs_budget = int32_t(uint32_t(gs_budget) + uint32_t(units));
}
