// WD1793 floppy-disk controller of the Beta 128 interface. It has no notion
// of time: commands finish at once, sector and address transfers stay open
// until their bytes have passed through the data register.
#pragma once
#include <cstdint>

struct Wd1793 {
    uint8_t status;
    uint8_t command;
    uint8_t track;
    uint8_t sector;
    uint8_t data;
    uint8_t system;  // 0x80 INTRQ or 0x40 DRQ
    uint8_t side_select[4];
    uint8_t drive;
    uint8_t read_active;
    uint8_t address_active;
    uint8_t read_multiple;
    uint32_t read_position;
    uint8_t write_active;
    uint8_t write_multiple;
    uint32_t write_position;
    uint32_t physical_track;
    uint8_t record_not_found;
    uint8_t address_buffer[6];
    uint8_t status_zero_once;
    uint8_t restore_overrun_once;
    uint8_t track0_countdown;
    // The image an open transfer works on, bound when its command ran.
    uint8_t transfer_drive;
    uint32_t transfer_serial;
};

extern Wd1793 wd1793;

void write_wd1793_command(uint8_t value);
uint8_t read_wd1793_status();
void write_wd1793_track(uint8_t value);
uint8_t read_wd1793_track();
void write_wd1793_sector(uint8_t value);
uint8_t read_wd1793_sector();
void write_wd1793_data(uint8_t value);
uint8_t read_wd1793_data();
void write_beta_system(uint8_t value);
uint8_t read_beta_system();
void reset_wd1793();
// The drive selected in the controller holds a disk image.
bool selected_drive_present();
void init_beta_unit();

// Writes (on) or removes (off) the RET patches at 0x3E01 and 0x3F38 of every
// TR-DOS ROM page in use: page 10, and on the Scorpion the TR-DOS pages of
// its ROM sets 1-3 as well.
void set_trdos_rom_patches(bool on);

// Addresses in the TR-DOS ROM that the fast paths recognise.
constexpr uint32_t TRDOS_STATUS_POLL_PC = 0x3DB5;
constexpr uint32_t TRDOS_SECTOR_COMMAND_PC = 0x3F25;
