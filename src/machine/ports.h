// The emulated IN and OUT: decode the 16-bit port by model and reach the
// devices behind it.
#pragma once
#include <cstdint>

uint8_t read_port(uint16_t port);
void write_port(uint16_t port, uint8_t value);
