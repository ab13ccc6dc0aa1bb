// Stands in until the snapshot loaders are built.
#include "media/snapshots.h"

void load_sna(const std::string&) {}
