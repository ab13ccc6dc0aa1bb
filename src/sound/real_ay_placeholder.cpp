// Stands in until the real-chip driver is built.
#include "sound/real_ay.h"

uint8_t real_ay_enabled = 0;
void reset_real_ay() {}
