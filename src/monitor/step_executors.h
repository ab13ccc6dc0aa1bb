// The monitor's single steps: one pass of the model's main loop that runs at
// most one main-CPU instruction and returns. A step keeps the frame end, the
// disk rotation, the ROM switching, a pending NMI and the card's interleave,
// and leaves out the breakpoint test, the interrupt window and line drawing.
#pragma once

void step_sinclair();
void step_sinclair_beta();
void step_pentagon();
void step_pentagon_gs();
void step_profi();
void step_profi_gs();
void step_kay();
void step_kay_gs();
void step_scorpion();
void step_scorpion_gs();

// F7 in the main CPU's monitor: the executor of the machine as configured.
void (*main_step_executor())();
// F7 in the card's monitor: one instruction of the card, then the main CPU
// catches up with the model's executor without the interleave.
void step_card();
