// Devices behind the machine's ports: CMOS clock, serial port, IDE disk,
// cache, turbo and keyboard LEDs.
#pragma once
#include <cstdint>
#include <string>

extern uint8_t cmos_ram[64];
// The cmos.dat the ROM-set loader read; empty when the model has none.
extern std::string cmos_file_path;

extern uint8_t use_keyboard_leds;
void set_keyboard_leds(uint8_t leds);

extern uint8_t modem_enabled;
extern uint8_t uart_buffered;
extern uint16_t com_base;
// Gives the host UART back the state it had before start-up.
void restore_host_serial_port();
