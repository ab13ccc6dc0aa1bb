// State of the monitor shared with the emulation loop.
#pragma once
#include <cstdint>

// 1 when the monitor was asked for (Delete, End); served at frame end.
extern uint8_t monitor_request;
