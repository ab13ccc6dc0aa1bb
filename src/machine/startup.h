// Start-up of the emulator.
#pragma once
#include <cstdint>

// 65,536 bytes shared by the TAP trap, the Z80 page compression and the SLT
// level loader; allocated at start-up.
extern uint8_t* work_buffer;
void release_work_buffer();

// The whole program after main: start-up, then the model's main loop.
int run_emulator(int argc, char** argv);
