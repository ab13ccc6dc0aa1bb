// TRD and SCL disk images, and the SCL boot file.
#pragma once
#include <cstdint>
#include <string>

// Load an image into drive 0 (A) to 3 (D).
void load_trd(const std::string& path, uint8_t drive);
void load_scl(const std::string& path, uint8_t drive);
// The SCLBOOT action: reads the boot file put into SCL images; an empty name
// means no boot file.
void load_scl_boot_file(const std::string& name);
