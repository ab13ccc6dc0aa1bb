// Stands in until the real-chip driver is built.
#include "sound/real_ay.h"

void reset_real_ay() {}
void set_ay_layouts(const std::string&) {}
void set_emulated_chip_type(uint8_t) {}
void set_real_ay_delay(uint32_t) {}
void mute_real_ay() {}
void restore_real_ay() {}
void flush_real_ay_queue() {}
uint32_t real_ay_frame_tstates;
void init_real_ay_buffer() {}
