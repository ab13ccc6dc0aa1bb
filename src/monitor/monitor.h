// The monitors of the main CPU and of the General Sound CPU. Each runs its
// own loop and returns when the user resumes, with any machine state
// possibly changed.
#pragma once

void run_monitor();
void gs_run_monitor();
