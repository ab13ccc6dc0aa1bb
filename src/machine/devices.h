// Devices behind the machine's ports: CMOS clock, serial port, IDE disk,
// cache, turbo and keyboard LEDs.
#pragma once
#include <cstdint>
#include <string>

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

// 1 while the Pentagon's cache RAM is paged at 0000.
extern uint8_t cache_paged;
