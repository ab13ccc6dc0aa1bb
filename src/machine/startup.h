// Start-up of the emulator.
#pragma once
#include <cstdint>
#include <string>

// 65,536 bytes shared by the TAP trap, the Z80 page compression and the SLT
// level loader; allocated at start-up.
extern uint8_t* work_buffer;
void release_work_buffer();

// The whole program after main: start-up, then the model's main loop.
int run_emulator(int argc, char** argv);

// The Issue-2 keyboard flag that Z80 snapshots carry.
extern uint8_t issue2_keyboard;
// The current directory at start-up, with a trailing '/'.
extern std::string start_dir;
