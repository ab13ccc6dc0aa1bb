// Stands in until the machine core is built.
#include "machine/machine_state.h"

uint8_t trdos_active;
uint8_t reset_held;
uint8_t issue2_keyboard;
uint8_t reset_requested;
uint32_t frame_counter;
