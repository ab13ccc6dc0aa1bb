// Stands in until the turbo switch is built.
#include "machine/devices.h"

uint8_t turbo_active = 0;
