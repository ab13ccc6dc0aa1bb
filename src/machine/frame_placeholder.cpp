// Stands in until the frame end is built.
#include "machine/frame.h"

uint8_t benchmark_mode = 0;
int32_t beeper_run_start = -1;
int32_t tape_out_run_start = -1;
uint8_t exit_requested = 0;
uint16_t index_pulse_counter;
uint16_t index_pulse_period = 300;
uint16_t index_pulse_width = 5;

uint8_t trdos_boot_pending = 0;
uint32_t line_index = 0;
