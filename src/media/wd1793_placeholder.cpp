// Stands in until the disk controller is built.
#include "media/wd1793.h"

namespace {
// The last value starts with INTRQ (0x80) set, and no function here changes it or the status byte,
// so a command looks finished at once and without error bits, whatever was written before.
uint8_t status, track, sector, data, system_register = 0x80;
}

void reset_wd1793() {}
bool selected_drive_present() { return false; }

void write_wd1793_command(uint8_t) {}
void write_wd1793_track(uint8_t value) { track = value; }
void write_wd1793_sector(uint8_t value) { sector = value; }
void write_wd1793_data(uint8_t value) { data = value; }
uint8_t read_wd1793_status() { return status; }
uint8_t read_wd1793_track() { return track; }
uint8_t read_wd1793_sector() { return sector; }
uint8_t read_wd1793_data() { return data; }
void write_beta_system(uint8_t) {}
uint8_t read_beta_system() { return system_register; }
