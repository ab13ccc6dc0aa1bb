// Stands in until the key-state layer is built.
#include "platform/host_keyboard.h"

uint8_t host_keys[256];
void set_host_keyboard_state(const uint8_t*) {}
