// Stands in until the fixed-layout snapshots are built.
#include "media/snapshots.h"

void load_sna(const std::string&) {}
void load_prg(const std::string&) {}
void load_ach(const std::string&) {}
void load_sit(const std::string&) {}
void load_sp(const std::string&) {}

