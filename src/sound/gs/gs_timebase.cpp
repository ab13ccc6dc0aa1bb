/*
 * Fills the charge table during static initialisation and again on request; at normal speed 7 main
 * T-states cost 10,080 units, or 24 card T-states.
 */
#include "sound/gs/gs_timebase.h"

#include "machine/devices.h"

int32_t gs_budget;
int32_t gs_cost_table[256];

namespace {
struct CostTableInit {
    CostTableInit() { build_gs_cost_table(); }
} cost_table_init;
}  // namespace

void build_gs_cost_table() {
    int32_t units = 1440;
    if (turbo_active) {
        switch (turbo_factor) {
        case 2: units = 720; break;
        case 3: units = 480; break;
        case 4: units = 360; break;
        default: break;
        }
    }
    for (int32_t t = 0; t < 256; t++) gs_cost_table[t] = t * units;
}
