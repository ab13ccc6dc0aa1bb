// Fixed-layout snapshots: SNA, SIT, ACH, PRG, SP.
#pragma once
#include <string>

void load_sna(const std::string& path);
void load_prg(const std::string& path);
void load_ach(const std::string& path);
void load_sit(const std::string& path);
void load_sp(const std::string& path);
