// The AY/YM sound chip: register select, data writes and reads.
#pragma once
#include <cstdint>

extern uint8_t psg_port_regs[256];  // register values as the Spectrum reads them back
extern uint8_t psg_selected_register;

void select_psg_register(uint8_t value);
void write_psg_data(uint8_t value);
void write_psg_data_scorpion(uint8_t value);
uint8_t read_psg_data(uint8_t high);
