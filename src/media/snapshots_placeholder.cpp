// Stands in until the snapshots are built.
#include "media/snapshots.h"

uint8_t snapshot_loaded;
std::string saved_file_name;
void load_sna(const std::string&) {}
void load_sp(const std::string&) {}
void load_prg(const std::string&) {}
void load_ach(const std::string&) {}
void load_sit(const std::string&) {}
