// The paging ports (#7FFD, #1FFD, #DFFD, #EFF7) with their latches and the
// flags that the memory-map resets, the renderer and the snapshots also read
// or set.
#pragma once
#include <cstdint>

extern uint8_t port_7ffd, port_1ffd, port_dffd, port_eff7;
extern uint8_t paging_enabled;
extern uint8_t normal_screen;   // 1: picture from RAM 5, 0: from RAM 7
extern uint8_t upper_ram_bank;  // RAM bank at 0xC000 by #7FFD
extern uint8_t rom48_selected;
extern uint8_t special_paging;  // #1FFD bit 0: RAM at 0000
extern uint8_t profi_ram_at_0000;
extern uint8_t pentagon_bank_bits;
extern uint8_t kay_ram_bits;
extern uint8_t plus3_rom_high;     // +3 #1FFD bit 2
extern uint8_t profi_bank_slot;    // bank that takes the #7FFD RAM bank: 3, or 1
extern uint8_t kay_rom_bit;        // 2 while #7FFD bit 4 is set
extern uint8_t kay_rom_select;     // 4 while #1FFD bit 3 is set
extern uint8_t scorpion_service_rom, scorpion_rom_bit, scorpion_rom_index;
// scorpion_rom_set (cpu/dispatch.h): page offset of the ROM set in use.
extern uint8_t romdisk_paged;
extern uint8_t hires_mode;
// The Profi's 64,000 T-state frame is in force (#DFFD bit 7).
extern uint8_t hires_frame_switched;
extern uint8_t second_palette;

void write_port_7ffd(uint8_t value, uint8_t high);
void write_port_1ffd(uint8_t value);
void write_port_dffd(uint8_t value);
void write_port_7ffd_scorpion(uint8_t value);
void write_port_1ffd_scorpion(uint8_t value);
void write_port_eff7(uint8_t value);

// The paging latches and the flags they set back to power-on, what both
// start-up and the machine reset clear: #7FFD, #1FFD, #DFFD and #EFF7, the
// KAY-1024's RAM bits, the Pentagon's bank bits and cache, the Profi's RAM
// at 0000 and bank slot, the +3's special paging, TR-DOS paged out, paging
// unlocked. The ROM selectors of the Scorpion and the KAY-1024 are not
// among them: a reset keeps the Scorpion's.
void reset_paging_latches();
// The memory map of the sub-model: 16K, 48K (and KOM~), else 128K.
void reset_memory_map_by_submodel();
// The Profi starts in its own ROM at 0000; writes there go to the sink.
void map_profi_start_rom();

// Sends #EFF7, #1FFD and #DFFD again through write_port after a snapshot
// restored the latches.
void replay_paging_ports();
// Back to the plain 128K map's latches before a 48K or 128K snapshot, which
// knows nothing of them: #1FFD, #DFFD, #EFF7, the Pentagon's extra bank
// bits and its cache, each through its own handler.
void reset_extended_paging();
// Leaves the Profi's 64,000 T-state frame when it is in force: frame length
// and line-event times back to normal. The machine reset calls it too.
void end_profi_hires_frame();
