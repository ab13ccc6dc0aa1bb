// Z80 and SLT snapshots.
#pragma once
#include <cstdint>
#include <string>

extern uint8_t slt_loaded;
extern std::string slt_path;
extern uint8_t replay_ports_pending;  // the loaded snapshot wants its paging ports replayed
void load_z80(const std::string& path);
