// Stands in until PSG recording traps are built.
#include "cpu/dispatch.h"
#include "sound/psg_log.h"

void start_psg_log_trap() { exec_ed_nop(); }
void stop_psg_log_trap() { exec_ed_nop(); }
