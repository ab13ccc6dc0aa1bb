// Stands in until the Z80 snapshots are built.
#include "media/z80_snapshot.h"

uint8_t slt_loaded = 0;
std::string slt_path;
uint8_t replay_ports_pending = 0;

void load_z80(const std::string&) {}


#include "cpu/dispatch.h"

void trap_slt_level() { exec_ed_nop(); }
