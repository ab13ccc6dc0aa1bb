// Stands in until the start-up patches of the dispatch tables are built.
#include "cpu/dispatch_patches.h"

void install_dispatch_patches(uint8_t) {}
