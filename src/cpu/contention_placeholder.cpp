// Stands in until exact timing is built.
#include "cpu/contention.h"

uint8_t contention_delay[CONTENTION_TABLE_SIZE];
