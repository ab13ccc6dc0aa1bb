// Fixed-layout snapshots (SNA, SIT, ACH, PRG, SP).
#pragma once
#include <string>

void load_sna(const std::string& path);
