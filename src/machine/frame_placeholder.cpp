// Stands in until the frame end and line events are built.
#include "machine/frame.h"

uint8_t benchmark_mode = 0;
uint32_t line_event_times[OUTPUT_LINES_FULL];
uint32_t line_index;
uint32_t next_line_event;
uint8_t trdos_active;
uint8_t reset_held;
