// Frame end and line events.
#pragma once
#include <cstdint>

// A TR-DOS or snapshot boot waits for the next line event (or HALT).
extern uint8_t trdos_boot_pending;
// The output line the next line event draws (0-479; 480 when the frame is drawn).
extern uint32_t line_index;
