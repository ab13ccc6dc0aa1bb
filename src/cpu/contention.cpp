#include <cstring>

#include "cpu/contention.h"

// Not cleared at start-up: zero from load, its pages stay unbacked and its
// reads find the kernel's zero page.
uint8_t contention_delay[CONTENTION_TABLE_SIZE];

bool contention_delays_set;

void init_contention_table() {
    std::memset(contention_delay, 0, sizeof contention_delay);
    contention_delays_set = false;
}

void set_contention_delay(uint32_t t, uint8_t delay) {
    if (t >= CONTENTION_TABLE_SIZE) return;
    contention_delay[t] = delay;
    if (delay) contention_delays_set = true;
}
