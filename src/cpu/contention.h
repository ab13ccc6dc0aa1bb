// Memory contention: the delay table and the display hook of exact timing.
#pragma once
#include <cstdint>

// One entry per T-state of the longest frame (71,680 x 4), plus a margin for
// the instruction that runs past the frame end.
constexpr uint32_t CONTENTION_TABLE_SIZE = 286720 + 256;
extern uint8_t contention_delay[CONTENTION_TABLE_SIZE];

// Where display synchronisation attaches; nothing to do yet.
inline void sync_display() {}
