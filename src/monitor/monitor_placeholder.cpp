// Stands in until the monitor is built.
#include "monitor/monitor.h"

void run_monitor() {}
void gs_run_monitor() {}
