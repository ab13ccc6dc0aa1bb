// Stands in until the General Sound card is built.
#include "sound/gs/gs.h"

Z80Registers gs_cpu;
GsPorts gs_ports;
uint8_t gs_memory[GS_MEMORY_PAGES * 0x4000];
void gs_write_port(uint8_t, uint8_t) {}
