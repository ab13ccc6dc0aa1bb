// The emulated IN and OUT: decode the 16-bit port by model and reach the
// devices behind it.
#pragma once
#include <cstdint>

uint8_t read_port(uint16_t port);
void write_port(uint16_t port, uint8_t value);

// Installs the decoders of machine_model (and machine_submodel), so that an
// access is only the decode. Whoever sets the model calls it: the ROM-set
// loader and start-up's defaults (and a test that sets the model itself).
void select_port_decoders();
