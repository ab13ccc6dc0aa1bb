// Stands in until port decoding is built.
#include "machine/ports.h"

uint8_t read_port(uint16_t) { return 0xFF; }
void write_port(uint16_t, uint8_t) {}
