// Z80 snapshots (versions 1-3 and this system's own layout for the larger
// models), SLT files and the SLT level trap (ED FB).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr uint8_t Z80_HARDWARE_OWN = 16;
constexpr uint32_t Z80_OWN_EXTRA_LENGTH = 128;
constexpr uint32_t MACHINE_STATE_BLOCK_SIZE = 512;
// More directory entries than this end the SLT directory.
constexpr uint32_t SLT_MAX_ENTRIES = 4096;

extern uint8_t slt_loaded;
extern std::string slt_path;
extern uint32_t slt_level_offsets[256];
extern uint32_t slt_level_lengths[256];
extern uint32_t slt_tail_position;
extern uint8_t z80_bank_mode;
// Set after an own-layout load: the caller replays the paging ports.
extern uint8_t replay_ports_pending;
// Two state bytes that only start-up clears; the own layout keeps them.
extern uint8_t machine_spare_state[2];

void load_z80(const std::string& path);
void save_z80(const std::string& path, bool with_slt);
void trap_slt_level();
void expand_slt_block();
void init_snapshot_unit();

// 16,384 bytes of one page in the Z80 page compression.
std::vector<uint8_t> compress_z80_page(const uint8_t* page);
