// Fixed-layout snapshots: SNA (48K, 128K and the Scorpion's sizes), SIT,
// ACH, PRG and SP.
#pragma once
#include <cstdint>
#include <string>

constexpr uint32_t SNA_48K_SIZE = 49179;
constexpr uint32_t SNA_128K_SIZE = 131103;
constexpr uint32_t SNA_128K_SHARED_SIZE = 147487;
constexpr uint32_t SNA_SCORPION_SIZE = 262175;
constexpr uint32_t SNA_SCORPION_SHARED_SIZE = 278559;
constexpr uint32_t SIT_SIZE = 65564;
constexpr uint32_t ACH_SIZE = 65792;
constexpr uint32_t PRG_SIZE = 49408;
constexpr uint32_t SP_SIZE = 49190;

// The name confirmed in the save dialog, without its directory: the PRG
// writer takes the program name from it.
extern std::string saved_file_name;

void load_sna(const std::string& path);
void load_sna_48k(const std::string& path);
void load_sna_128k(const std::string& path, uint32_t size);
void save_sna(const std::string& path);
void load_sit(const std::string& path);
void save_sit(const std::string& path);
void load_ach(const std::string& path);
void save_ach(const std::string& path);
void load_prg(const std::string& path);
void save_prg(const std::string& path);
void load_sp(const std::string& path);
void save_sp(const std::string& path);
