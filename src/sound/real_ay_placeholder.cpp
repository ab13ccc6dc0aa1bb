// Stands in until the real-chip driver is built.
#include "sound/real_ay.h"

// Empty bodies accept the driver's calls and send nothing to a port; the layout text is still
// stored for reading back, and a register read gives 0xFF.
uint32_t real_ay_frame_tstates = 0;

void init_real_ay_buffer() {}
void set_real_ay_delay(uint32_t) {}
std::string stereo_layout_text = "ACB";
void set_ay_layouts(const std::string& layout) { stereo_layout_text = layout; }
void set_emulated_chip_type(uint8_t) {}

void select_real_ay_register(uint8_t) {}
void write_real_ay_value(uint8_t) {}
void queue_real_ay_write(uint8_t, uint8_t, uint32_t) {}
uint8_t read_real_ay_register() { return 0xFF; }

void mute_real_ay() {}
void restore_real_ay() {}
void reset_real_ay() {}
void flush_real_ay_queue() {}
