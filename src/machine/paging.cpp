/*
 * Turns writes to the paging ports into the memory map of four 16K banks. A write is latched in
 * its port variable, and the current model's handler then picks pages from that latch, often
 * together with the latches of other ports, so a latch must be stored before the mapping code that
 * reads it. TR-DOS paging also depends on PC at the moment of the write. The Profi's #DFFD changes
 * the frame length and line event times as well. For a reset or a restored state, the same
 * handlers are run again with zeros or with the saved latches.
 */
#include "machine/paging.h"

#include "cpu/contention.h"
#include "cpu/dispatch.h"
#include "cpu/memory.h"
#include "cpu/registers.h"
#include "frontend/settings.h"
#include "machine/devices.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "machine/main_loop.h"
#include "machine/ports.h"
#include "machine/rom_sets.h"
#include "machine/video.h"

namespace {

constexpr uint32_t PROFI_HIRES_SHIFT = 10000;

// Set while replay_paging_ports re-sends the latches: the Scorpion's #1FFD
// then goes through without the BC test.
bool replaying_ports = false;

void map_bank(uint8_t bank, uint8_t page) {
    map_read_bank(bank, page);
    map_write_bank(bank, page);
}

// Writes go to the sink page, so a program cannot alter the ROM it reads.
void map_rom_bank0(uint8_t page) {
    map_read_bank(0, page);
    map_write_bank(0, PAGE_ROM_SINK);
}

uint32_t pc_now() { return cpu.pc & 0xFFFF; }
bool pc_in_trdos_entry() { return (pc_now() & 0xFF00) == 0x3D00; }

// TR-DOS stands in for the 48K ROM only; with bit 4 clear the 128K ROM shows even while
// trdos_active is set.
uint8_t rom_by_bit4(uint8_t value) {
    if (!(value & 0x10)) return PAGE_ROM_128;
    return trdos_active ? PAGE_ROM_TRDOS : PAGE_ROM_48;
}

void set_screen_and_upper_bank(uint8_t value) {
    upper_ram_bank = value & 7;
    normal_screen = (value & 8) ? 0 : 1;
}

// +3 ROM at 0000 by (#1FFD bit 2, #7FFD bit 4).
uint8_t plus3_rom_page() {
    // #1FFD bit 2 counts 2 and #7FFD bit 4 counts 1, so both set give index 3, the 48K ROM. Page
    // 13 is a ROM here, while map_extended_bank3 uses it as the first extended RAM page.
    static const uint8_t pages[4] = {PAGE_ROM_128, PAGE_ROM_EXTRA, 13, PAGE_ROM_48};
    return pages[(plus3_rom_high << 1) | ((port_7ffd >> 4) & 1)];
}

void map_plus3_all_ram() {
    static const uint8_t configs[4][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {4, 5, 6, 3}, {4, 7, 6, 3}};
    // Bits 1-2 of the latched #1FFD pick the row: 0x05 gives (5 >> 1) & 3 = 2, pages 4, 5, 6, 3.
    const uint8_t* banks = configs[(port_1ffd >> 1) & 3];
    for (uint8_t b = 0; b < 4; ++b) map_bank(b, banks[b]);
}

void write_port_7ffd_sinclair(uint8_t value) {
    // The lock is for later writes; the write that sets bit 5 still selects its own bank and ROM
    // below.
    if (value & 0x20) paging_enabled = 0;
    if (machine_submodel != SUBMODEL_128K && machine_submodel != SUBMODEL_PLUS2 &&
        machine_submodel != SUBMODEL_PLUS3)
        return;
    map_bank(3, value & 7);
    set_screen_and_upper_bank(value);
    if (machine_submodel != SUBMODEL_PLUS3) {
        uint8_t page = PAGE_ROM_128;
        if (value & 0x10) page = (beta128_enabled && trdos_active) ? PAGE_ROM_TRDOS : PAGE_ROM_48;
        map_read_bank(0, page);
    } else if (!special_paging) {
        map_rom_bank0(plus3_rom_page());
    } else {
        // The RAM bank mapped above has replaced bank 3 of the all-RAM layout, so the layout is
        // set again.
        map_plus3_all_ram();
    }
}

void write_port_7ffd_pentagon(uint8_t value, uint8_t high) {
    if (value & 0x20) {
        paging_enabled = 0;
        map_rom_bank0(PAGE_ROM_48);
        // Bank 3 is mapped again below, so the locking write still gets the RAM bank its bits ask
        // for.
        map_bank(3, 0);
    }
    pentagon_bank_bits = value >> 6;
    // Under this setting bits 6-7 count only when the port address has the high byte 0x7F.
    if (pent_512_if_7ffd && pent_512 && high != 0x7F) pentagon_bank_bits = 0;
    static const uint8_t group_base[4] = {0, 12, 20, 28};
    // With pent_512 on, 0x47 has bits 6-7 = 1 and bank 7, which gives page 12 + 7 = 19.
    map_bank(3, uint8_t((value & 7) + (pent_512 ? group_base[pentagon_bank_bits] : 0)));
    set_screen_and_upper_bank(value);
    if (cache_paged) {
        // Bit 4 adds its own value of 16, so the page is 36 or 52.
        if (cache_size == 32) map_bank(0, uint8_t(36 + (value & 0x10)));
    } else {
        map_read_bank(0, rom_by_bit4(value));
    }
}

// Maps the #7FFD RAM bank into profi_bank_slot, from group d (#DFFD bits 0-2).
void map_profi_slot(uint8_t bank, uint8_t group) {
    // Callers pass the whole #7FFD value, so the bank is cut out here.
    bank &= 7;
    if (group == 0) {
        map_bank(profi_bank_slot, bank);
    } else if (profi_banks[group]) {
        // Group 2 with bank 3 gives 13 + 8 + 3 = 24.
        map_bank(profi_bank_slot, uint8_t(13 + 8 * (group - 1) + bank));
    } else {
        // A group that is not fitted reads from the empty page, and writes to it are lost in the
        // sink.
        map_read_bank(profi_bank_slot, PAGE_EMPTY);
        map_write_bank(profi_bank_slot, PAGE_ROM_SINK);
    }
}

void lock_paging_profi() {
    paging_enabled = 0;
    map_rom_bank0(PAGE_ROM_48);
    map_bank(3, 0);
}

void write_port_7ffd_profi(uint8_t value) {
    if ((value & 0x20) && !profi_ram_at_0000) lock_paging_profi();
    // This must follow the lock, which puts page 0 in bank 3.
    map_profi_slot(value, port_dffd & 7);
    set_screen_and_upper_bank(value);
    if (port_dffd & 0x10) return;
    if (value & 0x10) {
        map_read_bank(0, trdos_active ? PAGE_ROM_TRDOS : PAGE_ROM_48);
    } else if (read_page_table[0] != uint32_t(PAGE_ROM_PROFI) * PAGE_SIZE || pc_now() > 0x3FFF) {
        map_read_bank(0, PAGE_ROM_128);
    }
}

// KAY-1024: follow TR-DOS by the OUT's address, then show the ROM that the
// three selector bits choose.
void map_kay_rom() {
    if (trdos_active) {
        if (pc_now() > 0x3FFF) trdos_active = 0;
    } else {
        trdos_active = (pc_in_trdos_entry() && kay_rom_bit == 2) ? 1 : 0;
    }
    // Uses the same index as switch_trdos_rom_kay, so the hook after this instruction finds the
    // page it expects.
    map_rom_bank0(kay_rom_pages[(trdos_active | kay_rom_bit | kay_rom_select) & 7]);
}

void map_extended_bank3(uint8_t group, uint8_t bank) {
    bank &= 7;
    // Group 0 is the standard pages 0-7; the others follow from page 13, so group 3 with bank 5 is
    // 13 + 16 + 5 = 34.
    map_bank(3, group == 0 ? bank : uint8_t(13 + 8 * (group - 1) + bank));
}

void write_port_7ffd_kay(uint8_t value) {
    kay_rom_bit = (value & 0x10) ? 2 : 0;
    if (!special_paging) map_kay_rom();
    // Bit 7 becomes bit 2 of the RAM group. The two lower bits belong to #1FFD and are kept.
    kay_ram_bits = uint8_t((kay_ram_bits & 3) | ((value >> 5) & 4));
    if ((value & 0x20) && !profi_ram_at_0000) lock_paging_profi();
    map_extended_bank3(kay_ram_bits & 7, value);
    set_screen_and_upper_bank(value);
}

void write_port_1ffd_kay(uint8_t value) {
    kay_rom_select = (value & 8) ? 4 : 0;
    if (value & 1) {
        trdos_active = 0;
        special_paging = 1;
        map_bank(0, 0);
    } else if (special_paging) {
        special_paging = 0;
        map_write_bank(0, PAGE_ROM_SINK);
    }
    // In the RAM mode bank 0 must keep page 0, so the ROM choice is only remembered in
    // kay_rom_select.
    if (!special_paging) map_kay_rom();
    // Bit 4 becomes group bit 0 and bit 7 group bit 1, so 0x90 gives 3; bit 2 from #7FFD is kept.
    kay_ram_bits = uint8_t((kay_ram_bits & 4) | ((value >> 4) & 1) | ((value >> 6) & 2));
    map_extended_bank3(kay_ram_bits & 7, port_7ffd);
}

void write_port_1ffd_plus3(uint8_t value) {
    special_paging = value & 1;
    plus3_rom_high = (value >> 2) & 1;
    if (value & 1) {
        // Reads the layout from port_1ffd, which write_port_1ffd has stored already.
        map_plus3_all_ram();
        return;
    }
    map_rom_bank0(plus3_rom_page());
    // Leaving the all-RAM modes brings the normal map back above 0x4000 too.
    map_bank(1, 5);
    map_bank(2, 2);
    map_bank(3, port_7ffd & 7);
}

// Steps shared by the Scorpion's two ports.
void apply_scorpion_paging() {
    special_paging = port_1ffd & 1;
    scorpion_service_rom = (port_1ffd >> 1) & 1;
    scorpion_rom_bit = (port_7ffd >> 4) & 1;
    if (port_1ffd & 1) {
        map_bank(0, 0);
        trdos_active = 0;
    } else {
        if (pc_in_trdos_entry() && scorpion_rom_bit && !special_paging) trdos_active = 1;
        // Comes after the entry test so that a held reset or code in RAM always ends TR-DOS.
        if (reset_held || pc_now() > 0x3FFF || special_paging) trdos_active = 0;
        // TR-DOS with the ROM bit set gives 2 + 1 = 3, the TR-DOS ROM. The service ROM ignores the
        // ROM bit and gives 2, the extra ROM.
        scorpion_rom_index = uint8_t(((scorpion_service_rom || trdos_active) ? 2 : 0) +
                                     ((scorpion_rom_bit && !scorpion_service_rom) ? 1 : 0));
        static const uint8_t rom_pages[4] = {PAGE_ROM_128, PAGE_ROM_48, PAGE_ROM_EXTRA, PAGE_ROM_TRDOS};
        uint32_t page = rom_pages[scorpion_rom_index] + scorpion_rom_set;
        // A ROM set can point past the end of memory; the empty page is shown then.
        map_rom_bank0(uint8_t(page < MEMORY_PAGES ? page : PAGE_EMPTY));
    }
    // Bit 4 gives group bit 0 and bits 6-7 give bits 1-2, so 0x50 is group 3. The scorpion_memory
    // mask drops the group bits it lacks.
    uint8_t group = uint8_t((((port_1ffd >> 4) & 1) | ((port_1ffd >> 5) & 6)) & scorpion_memory);
    map_extended_bank3(group, port_7ffd);
}

// Moves the table alone; next_line_event keeps the time it already took from it.
void shift_line_events(int32_t delta) {
    for (uint32_t& t : line_event_times) t = uint32_t(int32_t(t) + delta);
}


}  // namespace

// paging_enabled is not tested here, so a write applies even when paging is locked. The latch is
// stored first because the handlers read it, and the display is synced before they change the
// screen.
void write_port_7ffd(uint8_t value, uint8_t high) {
    port_7ffd = value;
    if (perfect_video) sync_display();
    switch (machine_model) {
    case MODEL_SINCLAIR: write_port_7ffd_sinclair(value); break;
    case MODEL_PENTAGON: write_port_7ffd_pentagon(value, high); break;
    case MODEL_PROFI: write_port_7ffd_profi(value); break;
    case MODEL_KAY: write_port_7ffd_kay(value); break;
    default: write_port_7ffd_scorpion(value); break;
    }
}

void write_port_1ffd(uint8_t value) {
    // Goes ahead of the latch because the Scorpion may treat the write as one to #7FFD and leave
    // port_1ffd unchanged.
    if (machine_model == MODEL_SCORPION) return write_port_1ffd_scorpion(value);
    port_1ffd = value;
    if (machine_model == MODEL_KAY) {
        write_port_1ffd_kay(value);
    } else if (machine_model == MODEL_SINCLAIR && machine_submodel == SUBMODEL_PLUS3) {
        write_port_1ffd_plus3(value);
    }
}

void write_port_dffd(uint8_t value) {
    port_dffd = value;
    if (value & 0x80) {
        // hires_frame_switched keeps a second write from shifting the line table twice.
        if (!hires_frame_switched && video_mode > 0 && video_mode <= 16) {
            hires_mode = 1;
            hires_frame_switched = 1;
            frame_length = FRAME_TSTATES_PROFI_HIRES * turbo_scale();
            shift_line_events(-int32_t(PROFI_HIRES_SHIFT));
            recheck_at_next_boundary();
        }
    } else {
        end_profi_hires_frame();
    }
    // Bit 3 moves the window that #7FFD selects from bank 3 to bank 1 and puts page 7 in bank 3.
    // Clearing it restores page 5 in bank 1.
    if ((value & 8) && profi_bank_slot == 3) {
        map_bank(3, 7);
        profi_bank_slot = 1;
    } else if (!(value & 8) && profi_bank_slot == 1) {
        map_bank(1, 5);
        profi_bank_slot = 3;
    }
    if (value & 0x10) {
        profi_ram_at_0000 = 1;
        map_bank(0, 0);
    } else if (profi_ram_at_0000) {
        profi_ram_at_0000 = 0;
        map_rom_bank0(PAGE_ROM_48);
    }
    map_bank(2, (value & 0x40) ? 6 : 2);
    // Must come last: it fills the window in the slot chosen above, which is also how bank 3 gets
    // its page back.
    map_profi_slot(port_7ffd, value & 7);
}

void end_profi_hires_frame() {
    // The shift is undone only if it was made, so repeated calls leave the table right.
    if (!hires_frame_switched) return;
    frame_length = FRAME_TSTATES_PENTAGON * turbo_scale();
    shift_line_events(int32_t(PROFI_HIRES_SHIFT));
    recheck_at_next_boundary();
    hires_mode = 0;
    hires_frame_switched = 0;
}

void write_port_7ffd_scorpion(uint8_t value) {
    // A redirected #1FFD write arrives here directly, so the latch and the display sync are done
    // here too.
    port_7ffd = value;
    if (perfect_video) sync_display();
    normal_screen = (value & 8) ? 0 : 1;
    if ((value & 0x20) && !profi_ram_at_0000) paging_enabled = 0;
    upper_ram_bank = value & 7;
    apply_scorpion_paging();
}

void write_port_1ffd_scorpion(uint8_t value) {
    // With bc_only_1ffd set, an OUT whose BC is not exactly 0x1FFD counts as a #7FFD write.
    // Replayed ports skip the test because BC then holds an unrelated value.
    if (bc_only_1ffd && !replaying_ports && (cpu.bc & 0xFFFF) != 0x1FFD) {
        write_port_7ffd_scorpion(value);
        return;
    }
    port_1ffd = value;
    apply_scorpion_paging();
}

void write_port_eff7(uint8_t value) {
    if (romdisk_present) {
        if ((value & 0x40) && !cache_paged) {
            map_rom_bank0(37);
            romdisk_paged = 1;
        } else if (!(value & 0x40) && romdisk_paged) {
            map_rom_bank0((port_7ffd & 0x10) ? PAGE_ROM_48 : PAGE_ROM_128);
            romdisk_paged = 0;
        }
    }
    // Comparing with the old latch lets only a changed bit act, so port_eff7 must be stored at the
    // very end.
    if (eff7_gigascreen && gigascreen_palette && ((value ^ port_eff7) & 0x10))
        second_palette = (value >> 4) & 1;
    if (eff7_hires && ((value ^ port_eff7) & 2)) {
        if (value & 2) {
            if (video_mode > 0 && video_mode <= 16) hires_mode = 1;
        } else {
            hires_mode = 0;
        }
    }
    port_eff7 = value;
}

// Resets variables only; the banks stay as mapped until a map function or a port write changes
// them.
void reset_paging_latches() {
    port_7ffd = port_1ffd = port_dffd = port_eff7 = 0;
    kay_ram_bits = 0;
    pentagon_bank_bits = 0;
    cache_paged = 0;
    profi_ram_at_0000 = 0;
    profi_bank_slot = 3;
    special_paging = 0;
    trdos_active = 0;
    paging_enabled = 1;
}

void reset_memory_map_by_submodel() {
    if (machine_submodel == SUBMODEL_16K) reset_memory_map_16k();
    else if (machine_submodel == SUBMODEL_48K || machine_submodel == SUBMODEL_KOM) reset_memory_map_48k();
    else reset_memory_map_128k();
}

void map_profi_start_rom() {
    map_read_bank(0, PAGE_ROM_PROFI);
    map_write_bank(0, PAGE_ROM_SINK);
}

// #7FFD is not sent again, but the handlers read its latch, so port_7ffd must hold its value
// before this call.
void replay_paging_ports() {
    replaying_ports = true;
    write_port(0xEFF7, port_eff7);
    if (machine_model == MODEL_KAY || machine_model == MODEL_SCORPION) write_port(0x1FFD, port_1ffd);
    if (machine_model == MODEL_PROFI) write_port(0xDFFD, port_dffd);
    replaying_ports = false;
}

void reset_extended_paging() {
    replaying_ports = true;  // the Scorpion's #1FFD without the BC test
    switch (machine_model) {
    case MODEL_PENTAGON:
        if (cache_paged) page_cache_out();
        write_port_eff7(0);
        break;
    case MODEL_SCORPION: write_port_1ffd_scorpion(0); break;
    case MODEL_KAY:
        // The #1FFD write keeps group bit 2, which belongs to #7FFD, so it is cleared beforehand.
        kay_ram_bits = 0;
        write_port_1ffd(0);
        break;
    case MODEL_PROFI: write_port_dffd(0); break;
    default:
        if (machine_submodel == SUBMODEL_PLUS3) write_port_1ffd(0);
        break;
    }
    pentagon_bank_bits = 0;
    replaying_ports = false;
}
