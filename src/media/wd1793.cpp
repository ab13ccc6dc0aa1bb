/*
 * Emulates a WD1793 floppy controller and its Beta interface port on top of disk images held in
 * memory. A command write ends any open transfer and runs at once; sector and address commands
 * then leave a transfer open that moves one byte per data-port access. Progress is reported
 * through the status register, where 0x01 is busy, and the system port, where 0x40 requests data
 * and 0x80 signals completion. When TR-DOS traps are on, a sector command issued from a known ROM
 * address copies the whole sector directly and adjusts the CPU registers instead. Sector commands
 * must run check_track before transfer_sector, which relies on the physical track it stores.
 */
#include "media/wd1793.h"

#include "cpu/memory.h"
#include "cpu/registers.h"
#include "frontend/settings.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "media/disk_images.h"
#include "media/media_io.h"
#include "sound/gs/gs_timebase.h"

Wd1793 wd1793;

namespace {

constexpr uint8_t SECTORS_PER_TRACK = 16;
constexpr uint32_t SECTOR_SIZE = 256;

bool disk_in_drive() { return drive_present[wd1793.drive] && drive_image[wd1793.drive]; }



void set_b(uint8_t v) { cpu.bc = (cpu.bc & 0x00FFu) | (uint32_t(v) << 8); }

// Takes a word off the Z80 stack, with SP wrapping at 64K.
uint16_t pop_word() {
    uint16_t value = read_word(cpu.sp);
    cpu.sp = (cpu.sp + 2) & 0xFFFF;
    return value;
}

// Type I commands: track-0, write-protect and head-load bits.
void add_type1_flags() {
    // These bits are added to the status, so the command must have set its own result first.
    if (wd1793.track == 0) wd1793.status |= 0x04;
    if (drive_write_protect[wd1793.drive]) wd1793.status |= 0x40;
    if (wd1793.command & 0x08) wd1793.status |= 0x20;
}

// When it returns true, status and system port are already set and the command must stop without
// touching the track register.
bool refuse_without_disk() {
    if (disk_in_drive()) return false;
    wd1793.status = 0x91;
    wd1793.system = 0x80;
    return true;
}

// Image track of a sector-type command; a track outside the image sets
// record_not_found.
void check_track() {
    uint8_t d = wd1793.drive;
    wd1793.record_not_found = 0;
    uint32_t highest;
    // Types below 0x18 are handled as two-sided, with the sides interleaved in the image: track 5
    // is image track 10 when side_select is 1 and 11 otherwise. A highest track of 79 then allows
    // image tracks up to 159.
    if (drive_disk_type[d] < 0x18) {
        wd1793.physical_track = wd1793.track * 2u + (wd1793.side_select[d] == 1 ? 0u : 1u);
        highest = drive_max_track[d] * 2 + 1;
    } else {
        wd1793.physical_track = wd1793.track;
        highest = drive_max_track[d];
    }
    uint32_t image_tracks = TRD_IMAGE_SIZE / TRD_TRACK_SIZE;
    // The second test holds the track inside the image even if the drive's own limit is larger.
    // Track 0 is stored on failure so that no later offset is built from the bad number.
    if (wd1793.physical_track > highest || wd1793.physical_track >= image_tracks) {
        wd1793.physical_track = 0;
        wd1793.record_not_found = 1;
        wd1793.data = 0;
    }
}

void close_transfers() {
    wd1793.read_active = 0;
    wd1793.address_active = 0;
    wd1793.write_active = 0;
}

// The serial ties the transfer to the image present now; if the drive gets another image,
// transfer_sector sees the difference and gives null.
void bind_transfer() {
    wd1793.transfer_drive = wd1793.drive;
    wd1793.transfer_serial = drive_image_serial[wd1793.drive];
}

// The sector buffer of the open transfer, or null once its image is gone.
uint8_t* transfer_sector() {
    uint8_t d = wd1793.transfer_drive & 3;
    // Checked again for every byte, because the image can go away between two port accesses.
    if (drive_image_serial[d] != wd1793.transfer_serial || !drive_present[d] || !drive_image[d]) return nullptr;
    if (wd1793.sector < 1 || wd1793.sector > SECTORS_PER_TRACK) return nullptr;
    // Sectors count from 1, so sector 2 starts 256 bytes into its track.
    uint32_t offset = wd1793.physical_track * TRD_TRACK_SIZE + (wd1793.sector - 1u) * SECTOR_SIZE;
    if (offset + SECTOR_SIZE > TRD_IMAGE_SIZE) return nullptr;
    return drive_image[d] + offset;
}

void end_transfer() {
    wd1793.system = 0x80;
    wd1793.status = 0;
    close_transfers();
    wd1793.track0_countdown = 0;
}

// Ends a transfer whose image has vanished.
void abandon_transfer() {
    end_transfer();
    // Must follow end_transfer, which clears the status. 0x10 is the record-not-found bit.
    wd1793.status = 0x10;
}

// True only while the CPU stands at the ROM's own sector command; other programs get the
// byte-by-byte transfer.
bool sector_fast_path_applies() { return trdos_traps && cpu.pc == TRDOS_SECTOR_COMMAND_PC; }

// Sector numbers outside 1-16 have no ID field on the track.
bool sector_missing() { return wd1793.sector < 1 || wd1793.sector > SECTORS_PER_TRACK; }

void fail_record_not_found() {
    wd1793.status = 0x10;
    wd1793.system = 0x80;
}

// Leaves the CPU as if the ROM's transfer loop had run: HL is 256 bytes further on, A and B are 0,
// DE comes back from the stack and interrupts are enabled. Execution goes on at 0x3F36 with the
// flags the caller chose.
void finish_fast_transfer(uint8_t flags) {
    wd1793.system = 0x80;
    wd1793.status = 0;
    set_a(0);
    set_f(flags);
    cpu.de = pop_word();
    cpu.hl = (cpu.hl + 256) & 0xFFFF;
    cpu.iff1 = 1;
    cpu.iff2 = 1;
    set_b(0);
    cpu.pc = 0x3F36;
}

void fast_read_sector() {
    // Binding comes first, or transfer_sector would compare against the serial of an earlier
    // transfer.
    bind_transfer();
    uint8_t* src = transfer_sector();
    // If the image cannot be reached, the 256 bytes are filled with zeros. 0x40 below is the Z
    // flag alone.
    for (uint32_t i = 0; i < SECTOR_SIZE; i++) write_byte(cpu.hl + i, src ? src[i] : 0);
    finish_fast_transfer(0x40);
}

void fast_write_sector() {
    bind_transfer();
    uint8_t* dst = transfer_sector();
    if (dst) {
        for (uint32_t i = 0; i < SECTOR_SIZE; i++) dst[i] = read_byte(cpu.hl + i);
        drive_modified[wd1793.drive] = 1;
    }
    // Moves on after the destination has been worked out, and stays at 16 once there.
    if (wd1793.sector < SECTORS_PER_TRACK) wd1793.sector++;
    finish_fast_transfer(0x80);
}

void open_read(uint8_t multiple) {
    bind_transfer();
    wd1793.read_active = 1;
    wd1793.read_position = 0;
    wd1793.read_multiple = multiple;
    wd1793.status = 0x01;
}

void open_write(uint8_t multiple) {
    bind_transfer();
    wd1793.write_active = 1;
    wd1793.write_position = 0;
    wd1793.write_multiple = multiple;
    wd1793.status = 0x01;
}

void run_restore() {
    // Makes the next status read return 0, whatever the command leaves in the register.
    wd1793.status_zero_once = 1;
    if (refuse_without_disk()) return;
    // Remembers that the head was beyond track 79, which read_wd1793_status reports once as 0x64.
    // It has to be tested before the track is cleared.
    if (wd1793.track > 79) wd1793.restore_overrun_once = 1;
    wd1793.track = 0;
    drive_step_direction[wd1793.drive] = -1;
    wd1793.status = 0x04;
    add_type1_flags();
    wd1793.system = 0x80;
}

void run_seek() {
    wd1793.restore_overrun_once = 0;
    if (refuse_without_disk()) return;
    uint8_t d = wd1793.drive;
    // The target comes from the data register. The direction is kept per drive for a later plain
    // step; seeking to the current track leaves it as it was.
    if (wd1793.data < wd1793.track) drive_step_direction[d] = -1;
    if (wd1793.data > wd1793.track) drive_step_direction[d] = 1;
    wd1793.status = 0;
    if (wd1793.data <= drive_max_track[d]) {
        wd1793.track = wd1793.data;
        // Starts a two-read sequence in the status register: 2 first, then 0. A sequence already
        // running is not restarted.
        if (wd1793.track == 0 && wd1793.track0_countdown == 0) wd1793.track0_countdown = 2;
    } else {
        // A target past the last track leaves the head in place and reports a seek error: with a
        // limit of 79, a seek to 90 changes nothing but the status.
        wd1793.status = 0x10;
    }
    add_type1_flags();
    wd1793.system = 0x80;
}

// Repeats the direction stored by the last restore, seek, step-in or step-out on this drive.
void run_step() {
    if (refuse_without_disk()) return;
    uint8_t d = wd1793.drive;
    wd1793.status = 0;
    if (drive_step_direction[d] > 0) {
        if (wd1793.track <= drive_max_track[d])
            wd1793.track++;
        else
            wd1793.status = 0x10;
    } else {
        if (wd1793.track > 0)
            wd1793.track--;
        else
            wd1793.status = 0x10;
    }
    add_type1_flags();
    wd1793.system = 0x80;
}

void run_step_in() {
    if (refuse_without_disk()) return;
    uint8_t d = wd1793.drive;
    wd1793.status = 0;
    // At the last track the head stays put and the seek-error bit is set. The direction is still
    // recorded below.
    if (wd1793.track == drive_max_track[d])
        wd1793.status = 0x10;
    else
        wd1793.track++;
    drive_step_direction[d] = 1;
    add_type1_flags();
    wd1793.system = 0x80;
}

void run_step_out() {
    if (refuse_without_disk()) return;
    wd1793.status = 0;
    // Track 0 is the stop at this end, which also keeps the unsigned track number from wrapping.
    if (wd1793.track == 0)
        wd1793.status = 0x10;
    else
        wd1793.track--;
    drive_step_direction[wd1793.drive] = -1;
    add_type1_flags();
    wd1793.system = 0x80;
}

void run_read_sector() {
    check_track();
    wd1793.status_zero_once = 0;
    if (wd1793.record_not_found || !disk_in_drive()) return fail_record_not_found();
    bool fast = sector_fast_path_applies();
    // The ROM path accepts sector 0 as sector 1. This must come before the range test, which would
    // refuse it.
    if (fast && wd1793.sector == 0) wd1793.sector = 1;
    if (sector_missing()) return fail_record_not_found();
    // Set only once the command is accepted, so that a failure shows up in the very next status
    // read.
    wd1793.status_zero_once = 1;
    // The fast path finishes the whole sector here and opens no transfer for the data port.
    if (fast) return fast_read_sector();
    open_read(0);
    wd1793.system = 0x40;
}

void run_read_sectors() {
    check_track();
    if (wd1793.record_not_found || !disk_in_drive() || sector_missing()) return fail_record_not_found();
    wd1793.status_zero_once = 1;
    open_read(1);
}

void run_write_sector() {
    check_track();
    wd1793.status_zero_once = 0;
    wd1793.write_active = 0;
    // Refused before any transfer is opened, so the image stays untouched.
    if (wd1793.record_not_found || drive_write_protect[wd1793.drive] || !disk_in_drive()) {
        wd1793.status = 0x20;
        wd1793.system = 0x80;
        return;
    }
    bool fast = sector_fast_path_applies();
    if (fast && wd1793.sector == 0) wd1793.sector = 1;
    if (sector_missing()) return fail_record_not_found();
    wd1793.status_zero_once = 1;
    if (fast) return fast_write_sector();
    open_write(0);
    wd1793.system = 0x40;
}

void run_write_sectors() {
    check_track();
    if (wd1793.record_not_found || drive_write_protect[wd1793.drive] || !disk_in_drive()) {
        wd1793.status = 0x30;
        wd1793.system = 0x80;
        return;
    }
    if (sector_missing()) return fail_record_not_found();
    wd1793.status_zero_once = 1;
    open_write(1);
}

void run_read_address() {
    wd1793.status_zero_once = 1;
    check_track();
    if (wd1793.record_not_found || !disk_in_drive()) {
        // The buffer is wiped so that the previous ID field does not linger after a failure.
        for (uint8_t& b : wd1793.address_buffer) b = 0;
        wd1793.system = 0x80;
        wd1793.status = 0x14;
        return;
    }
    uint8_t* a = wd1793.address_buffer;
    // Six bytes in the order of an ID field: track, side, sector, size code and two CRC bytes, the
    // last two held at 0. Size code 1 means 256 bytes.
    a[0] = wd1793.track;
    a[1] = wd1793.side_select[wd1793.drive];
    a[2] = wd1793.sector;
    a[3] = 1;
    a[4] = 0;
    a[5] = 0;
    bind_transfer();
    wd1793.address_active = 1;
    wd1793.read_position = 0;
    wd1793.system = 0x40;
    wd1793.status = 0x01;
}

}  // namespace

void write_wd1793_command(uint8_t value) {
    wd1793.command = value;
    // A new command ends whatever transfer was open, so no later data-port
    // access lands in the old sector.
    close_transfers();
    // The high four bits choose the command, the low ones are options: 0x88 reads one sector, 0x98
    // starts a multiple read.
    switch (value >> 4) {
    case 0x0: run_restore(); break;
    case 0x1: run_seek(); break;
    case 0x2: case 0x3: run_step(); break;
    case 0x4: case 0x5: run_step_in(); break;
    case 0x6: case 0x7: run_step_out(); break;
    case 0x8: run_read_sector(); break;
    case 0x9: run_read_sectors(); break;
    case 0xA: run_write_sector(); break;
    case 0xB: run_write_sectors(); break;
    case 0xC: run_read_address(); break;
    // Force interrupt: the open transfer was already closed above, so only the flags are left to
    // set.
    case 0xD:
        wd1793.system = 0x80;
        wd1793.status = 0;
        break;
    case 0xE:
        wd1793.status = 0;
        wd1793.system = 0x80;
        break;
    default:
        wd1793.status = drive_write_protect[wd1793.drive] ? 0x60 : 0;
        wd1793.system = 0x80;
        break;
    }
}

uint8_t read_wd1793_status() {
    uint8_t index = (disk_in_drive() && index_pulse_counter < index_pulse_width) ? 2 : 0;
    // With traps on, the index bit flips at every read, so a loop waiting for the disk to turn
    // sees a change at once.
    if (trdos_traps)
        wd1793.status ^= 0x02;
    else
        wd1793.status |= index;
    uint8_t result = wd1793.status;
    // The three one-shot answers below change the returned value, not the stored status. They are
    // applied in rising priority: the zero, then the track-0 sequence, then the restore overrun.
    if (wd1793.status_zero_once) {
        result = 0;
        wd1793.status_zero_once = 0;
    }
    if (wd1793.track0_countdown > 0) {
        // A count of 2 answers 2 and a count of 1 answers 0, after which the stored status is
        // visible again.
        result = wd1793.track0_countdown == 2 ? 2 : 0;
        wd1793.track0_countdown--;
    }
    if (wd1793.restore_overrun_once) {
        result = 0x64;
        wd1793.restore_overrun_once = 0;
    }
    // Cuts the ROM's polling loop short. With a disk in the drive, execution resumes two bytes
    // before the address on the stack: 0x1234 becomes 0x1232. Without one it continues at 0x3EE5
    // and the stack is left alone.
    if (trdos_traps && cpu.pc == TRDOS_STATUS_POLL_PC) {
        if (disk_in_drive()) {
            set_a(2);
            set_b(0);
            cpu.pc = (pop_word() - 2u) & 0xFFFF;
        } else {
            cpu.pc = 0x3EE5;
            set_a(0);
            set_b(0);
        }
    }
    return result;
}

void write_wd1793_track(uint8_t value) {
    // Ignored while the controller is busy.
    if (!(wd1793.status & 0x01)) wd1793.track = value;
}
uint8_t read_wd1793_track() { return wd1793.track; }

void write_wd1793_sector(uint8_t value) {
    // An open transfer finds its sector through this register at every byte, so a write while busy
    // would move it to another place in the image.
    if (!(wd1793.status & 0x01)) wd1793.sector = value;
}
uint8_t read_wd1793_sector() { return wd1793.sector; }

// Each read during a transfer delivers one byte and moves on; with none open the data register is
// returned unchanged.
uint8_t read_wd1793_data() {
    if (wd1793.read_active) {
        uint8_t* sector = wd1793.record_not_found ? nullptr : transfer_sector();
        // The image went away in mid-transfer: the program reads 0 and finds record-not-found in
        // the status, instead of waiting for more bytes.
        if (!wd1793.record_not_found && !sector) {
            wd1793.data = 0;
            abandon_transfer();
            return wd1793.data;
        }
        wd1793.data = sector ? sector[wd1793.read_position & 0xFF] : 0;
        wd1793.read_position++;
        if (read_slower) {
            // Slows the CPU by 120 T-states per byte and charges the sound card's budget for the
            // same span, so the two stay in step.
            cpu.tstates += 120;
            charge_gs_budget(gs_cost_table[120]);
        }
        if (wd1793.read_position >= SECTOR_SIZE) {
            if (wd1793.read_multiple) {
                wd1793.read_position = 0;
                if (wd1793.sector < SECTORS_PER_TRACK) wd1793.sector++;
            }
            end_transfer();
        } else {
            wd1793.system = 0x40;
            wd1793.status = 0x01;
        }
    }
    if (wd1793.address_active) {
        // The ID field ends after six bytes; the sixth read closes the transfer.
        wd1793.data = wd1793.record_not_found ? 0 : wd1793.address_buffer[wd1793.read_position % 6];
        wd1793.read_position++;
        if (wd1793.read_position >= 6) {
            end_transfer();
        } else {
            wd1793.system = 0x40;
            wd1793.status = 0x01;
        }
    }
    return wd1793.data;
}

void write_wd1793_data(uint8_t value) {
    // Stored even when no write is open, because a seek takes its target track from this register.
    wd1793.data = value;
    if (!wd1793.write_active) return;
    uint8_t* sector = wd1793.record_not_found ? nullptr : transfer_sector();
    if (!wd1793.record_not_found && !sector) return abandon_transfer();
    // Marked from the first byte on, so a sector written only in part still counts as a change.
    // The transfer's own drive is marked, even if another has been selected since.
    drive_modified[wd1793.transfer_drive & 3] = 1;
    if (sector) sector[wd1793.write_position & 0xFF] = value;
    wd1793.write_position++;
    if (wd1793.write_position >= SECTOR_SIZE) {
        if (wd1793.write_multiple) {
            wd1793.write_position = 0;
            if (wd1793.sector < SECTORS_PER_TRACK) wd1793.sector++;
        }
        end_transfer();
    } else {
        wd1793.system = 0x40;
        wd1793.status = 0x01;
    }
}

void write_beta_system(uint8_t value) {
    // Bit 2 is the controller's reset line and acts when low.
    if (!(value & 0x04)) {
        wd1793.sector = 1;
        wd1793.track = 0;
        wd1793.system = 0x80;
    }
    uint8_t previous = wd1793.drive;
    wd1793.side_select[previous] = 0;
    if (drive_disk_type[previous] < 0x18) wd1793.side_select[previous] = (value & 0x10) ? 1 : 0;
    wd1793.drive = value & 3;
}

uint8_t read_beta_system() { return wd1793.system; }

bool selected_drive_present() { return disk_in_drive(); }

// Puts the registers in their power-on state with drive A selected and every head direction
// towards track 0. Images and their modified marks are not touched.
void reset_wd1793() {
    wd1793.status_zero_once = 0;
    index_pulse_counter = 0;
    wd1793.drive = 0;
    wd1793.status = 0;
    wd1793.command = 0;
    wd1793.track = 0;
    wd1793.sector = 1;
    wd1793.data = 0;
    wd1793.system = 0x80;
    for (int d = 0; d < 4; d++) {
        drive_step_direction[d] = -1;
        wd1793.side_select[d] = 0;
    }
    close_transfers();
    wd1793.read_multiple = 0;
    wd1793.read_position = 0;
    wd1793.write_multiple = 0;
    wd1793.write_position = 0;
    wd1793.restore_overrun_once = 0;
    wd1793.track0_countdown = 0;
}

void init_beta_unit() {
    wd1793.restore_overrun_once = 0;
    wd1793.track0_countdown = 0;
    scl_boot_length = 0;
}

void set_trdos_rom_patches(bool on) {
    uint8_t pages[4] = {PAGE_ROM_TRDOS, 0, 0, 0};
    int count = 1;
    if (machine_model == MODEL_SCORPION) {
        // ROM set n (1-3) lies 63 + 5 * (n - 1) pages above set 0.
        for (int n = 1; n <= 3; n++) pages[count++] = uint8_t(PAGE_ROM_TRDOS + 63 + 5 * (n - 1));
    }
    for (int i = 0; i < count; i++) {
        uint8_t* rom = memory + uint32_t(pages[i]) * PAGE_SIZE;
        // 0xC9 is RET, so the routines return at these two addresses; switching off puts the ROM's
        // own bytes back. The second lies two bytes after the point where finish_fast_transfer
        // resumes. Call this after the ROM is loaded, since loading would overwrite the patch.
        rom[0x3E01] = on ? 0xC9 : 0x0D;
        rom[0x3F38] = on ? 0xC9 : 0xC8;
    }
}
