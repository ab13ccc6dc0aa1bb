// Start-up of the emulator.
#pragma once
#include <cstdint>
#include <string>

// 65,536 bytes shared by the TAP trap, the Z80 page compression and the SLT
// level loader; allocated at start-up.
extern uint8_t* work_buffer;
void release_work_buffer();

// 1 once a snapshot was loaded at start-up: the memory map is then left as
// the snapshot set it.
extern uint8_t snapshot_loaded;
// The current directory at start-up, with a trailing '/'.
extern std::string start_dir;

// The whole program after main: start-up, then the model's main loop.
int run_emulator(int argc, char** argv);
