// Z80 and SLT snapshots.
#pragma once
#include <cstdint>
#include <string>

// Loads a Z80 file, and with slt_loaded set also its SLT directory.
void load_z80(const std::string& path);
// The last snapshot loaded was an SLT file, and its full path; set by the
// callers of load_z80.
extern uint8_t slt_loaded;
extern std::string slt_path;
// Set by load_z80 when the caller must call replay_paging_ports.
extern uint8_t replay_ports_pending;

// The handler of ED FB: loads the level the program asks for, then runs the
// ED no-op.
void trap_slt_level();
