// Stands in until the frame end and line events are built.
#include "machine/frame.h"

uint16_t index_pulse_counter;
uint16_t index_pulse_period = 300;
uint16_t index_pulse_width = 5;
uint32_t frame_counter;
uint8_t trdos_active;
uint8_t reset_requested;
