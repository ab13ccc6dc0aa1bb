// Stands in until the devices behind the ports are built.
#include "machine/devices.h"

uint8_t cmos_ram[64];
std::string cmos_file_path;
uint8_t use_keyboard_leds = 0;
void set_keyboard_leds(uint8_t) {}
uint8_t modem_enabled = 0;
uint8_t uart_buffered = 0;
uint16_t com_base = 0x3F8;
void restore_host_serial_port() {}
