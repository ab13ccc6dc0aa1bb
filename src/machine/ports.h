// The emulated IN and OUT: decode the 16-bit port by model and reach the
// devices behind it.
#pragma once
#include <cstdint>

uint8_t read_port(uint16_t port);
void write_port(uint16_t port, uint8_t value);

// Installs the decoders of machine_model (and machine_submodel). Start-up
// calls it once the configuration has been read; an access after a model
// change installs them again by itself.
void select_port_decoders();
