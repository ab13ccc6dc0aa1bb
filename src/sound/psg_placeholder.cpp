// Stands in until the sound chip is built.
#include "sound/psg.h"

uint8_t psg_port_regs[256];
uint8_t psg_selected_register;
void silence_psg() {}
