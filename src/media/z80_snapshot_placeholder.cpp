// Stands in until the Z80 snapshots are built.
#include "media/z80_snapshot.h"

uint8_t slt_loaded;
std::string slt_path;
uint8_t replay_ports_pending;
void load_z80(const std::string&) {}
