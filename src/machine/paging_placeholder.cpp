// Stands in until the paging ports are built.
#include "machine/paging.h"

void replay_paging_ports() {}
