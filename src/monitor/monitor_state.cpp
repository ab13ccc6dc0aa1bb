#include "monitor/monitor_state.h"

#include <cstring>

BreakpointMap breakpoint_map;
BreakpointMap gs_breakpoint_map;
uint8_t breakpoint_count, monitor_window, number_base, monitor_active;
uint8_t monitor_request, gs_monitor_request;
uint8_t nmi_request, nmi_kind, nmi_request_age;

void reset_monitor_state() {
    std::memset(breakpoint_map, 0, sizeof breakpoint_map);
    std::memset(gs_breakpoint_map, 0, sizeof gs_breakpoint_map);
    breakpoint_count = monitor_window = number_base = monitor_active = 0;
    monitor_request = gs_monitor_request = 0;
    nmi_request = nmi_kind = nmi_request_age = 0;
}
