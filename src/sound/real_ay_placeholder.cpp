// Stands in until the real-chip driver is built.
#include "sound/real_ay.h"

void reset_real_ay() {}
void set_ay_layouts(const std::string&) {}
void set_emulated_chip_type(uint8_t) {}
void set_real_ay_delay(uint32_t) {}
