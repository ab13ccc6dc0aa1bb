#include <cstring>

#include "cpu/contention.h"
#include "cpu/exact.h"

uint8_t contention_delay[CONTENTION_TABLE_SIZE];

void init_contention_table() { std::memset(contention_delay, 0, sizeof contention_delay); }

namespace {
[[maybe_unused]] const bool contention_table_ready = (init_contention_table(), true);
}
