// Fixed-layout snapshots: SNA, SP, PRG, ACH, SIT.
#pragma once
#include <cstdint>
#include <string>

extern uint8_t snapshot_loaded;      // a snapshot set the paging at start-up
extern std::string saved_file_name;
void load_sna(const std::string& path);
void load_sp(const std::string& path);
void load_prg(const std::string& path);
void load_ach(const std::string& path);
void load_sit(const std::string& path);
