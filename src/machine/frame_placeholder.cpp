// Stands in until frame end and line events are built.
#include "machine/frame.h"

uint8_t trdos_boot_pending = 0;
uint32_t line_index = 0;
