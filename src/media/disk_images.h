// The four Beta 128 drives and their TRD images; TRD and SCL loaders.
#pragma once
#include <cstdint>
#include <string>

constexpr uint32_t TRD_IMAGE_SIZE = 0xA6000;
constexpr uint32_t TRD_TRACK_SIZE = 4096;
constexpr uint32_t SCL_DISK_LIMIT = 0xA0000;

// Per-drive fields, indexed 0-3 (A-D). drive_write_protect lives with the
// settings (WR_PROT).
extern uint8_t* drive_image[4];
extern uint8_t drive_present[4];
extern uint8_t drive_modified[4];
extern int16_t drive_step_direction[4];
extern uint32_t drive_max_track[4];
extern uint8_t drive_disk_type[4];
extern std::string drive_label[4];
extern std::string drive_path[4];
extern std::string drive_file_name[4];
// Bumped whenever a drive's image is replaced or removed, so that an open
// controller transfer can tell its image is gone.
extern uint32_t drive_image_serial[4];

// The SCLBOOT boot file: 17-byte header, then the data.
extern uint8_t scl_boot_data[65536];
extern uint32_t scl_boot_length;
extern uint8_t scl_boot_sectors;
extern uint8_t scl_boot_entry[16];

// The SCLBOOT action: reads the boot file put into SCL images; an empty name
// means no boot file.
void load_scl_boot_file(const std::string& name);

void load_trd(const std::string& path, uint8_t drive);
void load_scl(const std::string& path, uint8_t drive);
// Writes the drive's image to drive_path in the TRD layout of its type and
// clears its modified mark. A failed write answers its errno and leaves the
// old file and the mark as they were.
int save_trd(uint8_t drive);
// Frees the drive's image and marks it empty.
void eject_disk(uint8_t drive);
// Bytes of the TRD file for the drive's type and highest track.
uint32_t trd_file_length(uint8_t drive);
