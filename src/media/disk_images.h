// TRD and SCL images, and the SCL boot file.
#pragma once
#include <cstdint>

extern uint32_t scl_boot_length;  // bytes of the loaded SCL boot file, 0 = none
