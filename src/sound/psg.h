// The sound chip: registers as the Spectrum reads them back.
#pragma once
#include <cstdint>

extern uint8_t psg_port_regs[256];
extern uint8_t psg_selected_register;
void silence_psg();
