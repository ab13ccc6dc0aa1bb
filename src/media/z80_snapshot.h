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
// Bytes 297 and 302 of the own layout's machine-state block: nothing sets
// or reads them but the own layout, which saves and restores them, and
// start-up, which finds them cleared.
extern uint8_t own_layout_spare_bytes[2];

void load_z80(const std::string& path);
void save_z80(const std::string& path, bool with_slt);
void trap_slt_level();
void expand_slt_block();
void init_snapshot_unit();

// 16,384 bytes of one page in the Z80 page compression.
std::vector<uint8_t> compress_z80_page(const uint8_t* page);
