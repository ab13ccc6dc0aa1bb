// Devices behind the machine's ports: CMOS clock, serial port, IDE disk,
// cache, turbo and keyboard LEDs.
#pragma once
#include <cstdint>
#include <string>

#include "frontend/files.h"
#include "frontend/settings.h"

extern uint8_t cmos_ram[64];
// 1 while turbo mode runs the CPU turbo_factor times faster.
extern uint8_t turbo_active;
// The cmos.dat the ROM-set loader read; empty when the model has none.
extern std::string cmos_file_path;

// 1 while turbo mode is on; turbo_factor (settings) is its factor then.
extern uint8_t turbo_active;

void set_keyboard_leds(uint8_t leds);
// Gives the host UART back the state it had before start-up.
void restore_host_serial_port();

extern uint8_t cmos_index;
extern uint8_t cache_paged;        // the Pentagon's cache RAM is at 0x0000
extern uint8_t keyboard_led_state;
// The disk image (open for the whole run, read only) and its identify block.
extern DataFile hdd_file;
extern uint8_t ide_identify[512];
// Start-up with HDD on the KAY-1024: opens HDDFILE and reads HDDIDFILE into
// ide_identify; REALHDD is refused.
void open_hdd_image();
