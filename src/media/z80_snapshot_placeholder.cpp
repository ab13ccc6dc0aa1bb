// Stands in until the SLT level trap is built.
#include "media/z80_snapshot.h"

#include "cpu/dispatch.h"

void trap_slt_level() { exec_ed_nop(); }
