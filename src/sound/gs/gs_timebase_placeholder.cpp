// Stands in until the General Sound time base is built.
#include "sound/gs/gs_timebase.h"

int32_t gs_budget;
int32_t gs_cost_table[256];
void build_gs_cost_table() {}
