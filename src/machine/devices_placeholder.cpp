// Stands in until the devices behind the ports are built.
#include "machine/devices.h"

uint8_t cmos_ram[64];
std::string cmos_file_path;
uint8_t turbo_active = 0;
void set_keyboard_leds(uint8_t) {}
void restore_host_serial_port() {}

uint8_t cache_paged;
