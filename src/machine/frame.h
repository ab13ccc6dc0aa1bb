// Frame end and the per-frame host work.
#pragma once
#include <cstdint>

// 1 for a benchmark run ("-bench"): 1,000 frames, then the statistics.
extern uint8_t benchmark_mode;
