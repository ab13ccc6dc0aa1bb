// Z80 and SLT snapshots and the SLT level trap.
#pragma once

// The handler of ED FB: loads the level the program asks for, then runs the
// ED no-op.
void trap_slt_level();
