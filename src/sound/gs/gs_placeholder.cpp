// Stands in until the General Sound card is built.
#include "sound/gs/gs.h"

GsPorts gs_ports;

void gs_hle_write_command(uint8_t) {}
void gs_hle_write_data(uint8_t) {}
uint8_t gs_hle_read_status() { return 0xFF; }
uint8_t gs_hle_read_data() { return 0xFF; }
