// Frame end, line events and the TR-DOS ROM hooks.
#pragma once
#include <cstdint>

// Disk index-pulse timer advanced by the line events.
extern uint16_t index_pulse_counter;
extern uint16_t index_pulse_period;
extern uint16_t index_pulse_width;
// Frames since start: the sampled tape's clock.
extern uint32_t frame_counter;
// 1 while the TR-DOS ROM is paged at 0000.
extern uint8_t trdos_active;
extern uint8_t reset_requested;
