// Stands in until the monitor state is built.
#include "monitor/monitor_state.h"

uint8_t monitor_request = 0;
uint8_t nmi_request;
uint8_t nmi_kind;
uint8_t nmi_request_age;
