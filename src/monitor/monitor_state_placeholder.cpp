// Stands in until the monitor state is built.
#include "monitor/monitor_state.h"

uint8_t monitor_request = 0;
