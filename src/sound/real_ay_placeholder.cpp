// Stands in until the real-chip driver is built.
#include "sound/real_ay.h"

void reset_real_ay() {}
