// Start-up of the emulator.
#pragma once
#include <cstdint>
#include <string>

// 65,536 bytes shared by the TAP trap, the Z80 page compression and the SLT
// level loader; allocated at start-up.
extern uint8_t* work_buffer;
void release_work_buffer();

extern uint16_t* render_target;          // where render_scan_line draws
extern uint8_t border_colour_index[8][8];  // row c: eight palette indices of border colour c
// The current directory at start-up, with a trailing '/'.
extern std::string start_dir;
// 1 once a snapshot was loaded: start-up then leaves the memory map as the
// snapshot set it.
extern uint8_t snapshot_loaded;

// The whole program after main: start-up, then the model's main loop.
int run_emulator(int argc, char** argv);

// The start-up sequence in its three stretches, so that tests can run the
// machine without SDL or a configuration file:
// every built-in default, cmos.dat, the CPU tables (before the configuration);
void set_start_up_defaults();
// the sound device, the window, the command line and the palette file;
void open_host_and_media(int argc, char** argv);
// the model's memory map, timing, tables and video set-up (after them).
void finish_start_up();
// The loop for the model, after its last preparations (step into it with ()).
void (*prepare_main_loop())();
