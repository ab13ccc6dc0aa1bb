// State of the monitor shared with the emulation loop.
#pragma once
#include <cstdint>

// 1 when the monitor was asked for (Delete, End); served at frame end.
extern uint8_t monitor_request;

enum : uint8_t { NMI_MAGIC = 0, NMI_SIMPLE = 1 };
extern uint8_t nmi_request;
extern uint8_t nmi_kind;
extern uint8_t nmi_request_age;
