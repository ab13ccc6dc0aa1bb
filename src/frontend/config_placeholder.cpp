// Stands in until the configuration reader is built.
#include "frontend/config.h"

void read_config() {}
