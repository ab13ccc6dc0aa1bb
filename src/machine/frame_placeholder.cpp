// Stands in until the frame end is built.
#include "machine/frame.h"

uint8_t benchmark_mode = 0;
