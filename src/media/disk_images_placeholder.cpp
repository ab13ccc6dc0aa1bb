// Stands in until the disk images are built.
#include "media/disk_images.h"

uint32_t scl_boot_length;
