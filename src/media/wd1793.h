// The WD1793 disk controller and the system register of the Beta 128 interface.
#pragma once
#include <cstdint>

void reset_wd1793();
// The drive selected in the controller holds a disk image.
bool selected_drive_present();

void write_wd1793_command(uint8_t value);
void write_wd1793_track(uint8_t value);
void write_wd1793_sector(uint8_t value);
void write_wd1793_data(uint8_t value);
uint8_t read_wd1793_status();
uint8_t read_wd1793_track();
uint8_t read_wd1793_sector();
uint8_t read_wd1793_data();
void write_beta_system(uint8_t value);
uint8_t read_beta_system();
