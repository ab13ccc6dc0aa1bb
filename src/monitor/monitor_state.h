// Monitor state that the machine and the snapshots share.
#pragma once
#include <cstdint>

enum : uint8_t { NMI_MAGIC = 0, NMI_SIMPLE = 1 };
extern uint8_t nmi_request;
extern uint8_t nmi_kind;
extern uint8_t nmi_request_age;
