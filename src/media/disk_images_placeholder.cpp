// Stands in until the disk images are built.
#include "media/disk_images.h"

void load_trd(const std::string&, uint8_t) {}
void load_scl(const std::string&, uint8_t) {}
void load_scl_boot_file(const std::string&) {}
