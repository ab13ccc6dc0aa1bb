// Memory contention: the delay table and the display hook of exact timing.
#pragma once
#include <cstdint>

// One entry per T-state of the longest frame (71,680 x 4), plus a margin for
// the instruction that runs past the frame end.
constexpr uint32_t CONTENTION_TABLE_SIZE = 286720 + 256;
// Written only through set_contention_delay and init_contention_table.
extern uint8_t contention_delay[CONTENTION_TABLE_SIZE];
// Whether an entry may be non-zero. The machine itself writes none; while
// this is false the run loops' stretches leave the lookups out, and while it
// is true (tests) the loops run pass by pass.
extern bool contention_delays_set;
void set_contention_delay(uint32_t t, uint8_t delay);
// Zeroes the table again (it is zero from load) after a test filled it.
void init_contention_table();

// Where display synchronisation attaches; nothing to do yet.
inline void sync_display() {}
