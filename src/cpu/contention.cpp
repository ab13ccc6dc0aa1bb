#include <cstring>

#include "cpu/contention.h"
#include "cpu/exact.h"

// Not cleared at start-up: zero from load, its pages stay unbacked and its
// reads find the kernel's zero page.
uint8_t contention_delay[CONTENTION_TABLE_SIZE];

void init_contention_table() { std::memset(contention_delay, 0, sizeof contention_delay); }
