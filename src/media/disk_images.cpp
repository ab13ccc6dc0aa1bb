/*
 * Fills the four in-memory drives from TRD files, or from SCL archives rebuilt as TRD images, and
 * writes them back out. Both loaders put their data in a zeroed buffer of TRD_IMAGE_SIZE bytes
 * from insert_blank_image, which ejects the old disk first, and set the type, highest track and
 * path that save_trd and trd_file_length rely on. load_scl_boot_file has to run before load_scl
 * for a boot file to be added. Functions declared in the header mask a drive number to 0-3.
 */
#include "media/disk_images.h"

#include <cstring>
#include <filesystem>

#include "cpu/helpers.h"
#include "frontend/fatal_error.h"
#include "frontend/files.h"
#include "frontend/settings.h"
#include "media/media_io.h"
#include "platform/host_console.h"
#include "platform/host_files.h"

uint8_t* drive_image[4];
uint8_t drive_present[4];
uint8_t drive_modified[4];
int16_t drive_step_direction[4] = {-1, -1, -1, -1};
uint32_t drive_max_track[4] = {79, 79, 79, 79};
uint8_t drive_disk_type[4] = {0x16, 0x16, 0x16, 0x16};
std::string drive_label[4];
std::string drive_path[4];
std::string drive_file_name[4];
uint32_t drive_image_serial[4];

uint8_t scl_boot_data[65536];
uint32_t scl_boot_length;
uint8_t scl_boot_sectors;
uint8_t scl_boot_entry[16];

namespace {

// Sector 8 of track 0: 8 * 256 = 0x800, directly after the catalogue of 128 entries of 16 bytes.
constexpr uint32_t DISK_INFO = 0x800;


std::string shown_file_name(const std::string& path) {
    std::string name = host_file_name_of(path).substr(0, 30);
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return name;
}

// The full path keeps a later save_trd on the same file if the working directory changes; when it
// cannot be resolved, the path stays as given.
std::string absolute_path(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

// A fresh zero-filled image in the drive.
uint8_t* insert_blank_image(uint8_t drive) {
    eject_disk(drive);
    drive_image[drive] = new uint8_t[TRD_IMAGE_SIZE]();
    drive_present[drive] = 1;
    drive_modified[drive] = 0;
    return drive_image[drive];
}

[[noreturn]] void refuse_disk_type(uint8_t type) { fatal_error("Disk format not supported :" + format_hex_byte(type)); }

}  // namespace

void eject_disk(uint8_t drive) {
    drive &= 3;
    delete[] drive_image[drive];
    drive_image[drive] = nullptr;
    drive_present[drive] = 0;
    drive_image_serial[drive]++;
}

void load_scl_boot_file(const std::string& name) {
    if (name.empty()) {
        scl_boot_length = 0;
        return;
    }
    if (!file_exists(name)) fatal_error(" Error: Incorrect file name of SCL boot file or file dosent exist");
    DataFile file;
    file.path = name;
    open_file_or_fail(file, 1, name);
    uint64_t size = file_size(file);
    if (size > 65535) fatal_error("Error: SCL boot file is too big");
    read_exact(file, scl_boot_data, uint32_t(size));
    close_file(file);
    scl_boot_sectors = scl_boot_data[14];
    // A file under 17 bytes wraps to a huge length, which the next check refuses, as the sector
    // count allows 255 * 256 bytes at most.
    scl_boot_length = uint32_t(size) - 17u;
    if (scl_boot_sectors * 256u < scl_boot_length) fatal_error("Error: incorrect size info in SCL boot file");
}

void load_trd(const std::string& path, uint8_t drive) {
    drive &= 3;
    eject_disk(drive);
    DataFile file;
    file.path = path;
    open_file_or_fail(file, 1, path);
    drive_file_name[drive] = shown_file_name(file.path);
    drive_path[drive] = absolute_path(file.path);
    uint64_t size = file_size(file);
    uint8_t type = 0;
    // The type byte, DISK_INFO + 0xE3, is read before a buffer is allocated, so an unsupported
    // type is refused first.
    seek_file_byte(file, 0x8E3);
    read_exact(file, &type, 1);
    drive_disk_type[drive] = type;
    if (type == 0x16) {
        drive_max_track[drive] = size > 0xA0000 ? 82 : 79;
    } else if (type == 0x17 || type == 0x19) {
        drive_max_track[drive] = 39;
    } else if (type == 0x18) {
        drive_max_track[drive] = 79;
    } else if (type >= 0x1A && type <= 0x1F) {
        refuse_disk_type(type);
    } else if (size == 0xA0000) {
        // An unknown type byte is accepted when the size is exactly that of an 80-track, two-sided
        // disk. Only the drive's field is set; the image keeps its own byte.
        drive_disk_type[drive] = 0x16;
        drive_max_track[drive] = 79;
    } else {
        refuse_disk_type(type);
    }
    uint8_t* image = insert_blank_image(drive);
    seek_file_byte(file, 0);
    // A shorter file leaves the rest of the image zero; a longer one is cut at the buffer's end.
    read_exact(file, image, uint32_t(size < TRD_IMAGE_SIZE ? size : TRD_IMAGE_SIZE));
    close_file(file);
    drive_label[drive] = std::string(reinterpret_cast<char*>(image + 0x8F5), 8);
    host_write_line(drive_label[drive]);
}

void load_scl(const std::string& path, uint8_t drive) {
    drive &= 3;
    bool with_boot = scl_boot_length > 0;
    // The boot file stops one sector short of the end of the 2560-sector disk: with 4 sectors it
    // starts at 2555, which is track 159, sector 11.
    uint32_t boot_sector = 2559u - scl_boot_sectors;
    if (with_boot) {
        std::memcpy(scl_boot_entry, "boot    B", 9);
        std::memcpy(scl_boot_entry + 9, scl_boot_data + 9, 4);
        scl_boot_entry[13] = scl_boot_sectors;
        scl_boot_entry[14] = uint8_t(boot_sector % 16);
        scl_boot_entry[15] = uint8_t(boot_sector / 16);
    }
    DataFile file;
    file.path = path;
    open_file_or_fail(file, 1, path);
    // Saves go to scl.trd beside the archive, so the SCL file is not overwritten with a TRD image.
    drive_path[drive] = absolute_path(host_directory_of(file.path)) + "/scl.trd";
    drive_file_name[drive] = shown_file_name(file.path);
    uint8_t* image = insert_blank_image(drive);
    drive_disk_type[drive] = 0x16;
    drive_max_track[drive] = 79;

    uint8_t signature[8];
    read_exact(file, signature, 8);
    if (std::memcmp(signature, "SINCLAIR", 8) != 0) host_write_line(std::to_string(signature[0]));
    uint8_t count = 0;
    read_exact(file, &count, 1);
    // Keeps one of the 128 catalogue slots free for the boot entry.
    if (count > 127) count = 127;

    uint8_t* info = image + DISK_INFO;
    std::memset(info + 0xEA, ' ', 9);
    std::memset(info + 0xF5, ' ', 11);

    uint8_t entries[128][16] = {};
    uint32_t cursor = 16;
    uint32_t total = 0;
    bool own_boot = false;
    for (uint32_t i = 0; i < count; i++) {
        read_exact(file, entries[i], 14);
        // The 14 bytes read carry no position, so it is summed from the sector counts in byte 13.
        // The first file gets 16, track 1 sector 0; if it has 5 sectors, the next gets 21, track 1
        // sector 5.
        entries[i][14] = uint8_t(cursor % 16);
        entries[i][15] = uint8_t(cursor / 16);
        cursor += entries[i][13];
        total += entries[i][13];
        if (std::memcmp(entries[i], "boot    B", 9) == 0) own_boot = true;
    }
    uint32_t entry_count = count;
    bool add_boot = with_boot && !own_boot;
    if (add_boot) {
        std::memcpy(entries[entry_count++], scl_boot_entry, 16);
        uint32_t at = boot_sector * 256;
        uint32_t length = scl_boot_length;
        if (length > sizeof scl_boot_data - 17) length = sizeof scl_boot_data - 17;
        if (at + length > TRD_IMAGE_SIZE) length = TRD_IMAGE_SIZE - at;
        std::memcpy(image + at, scl_boot_data + 17, length);
    }
    std::memcpy(image, entries, entry_count * 16);

    // Files are placed one after another from track 1; the first that would
    // run past the end of the disk stops the copy.
    uint32_t place = 16 * 256;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t length = entries[i][13] * 256u;
        if (place + length > SCL_DISK_LIMIT) break;
        read_exact(file, image + place, length);
        place += length;
    }
    // The extra one is the last sector of the disk, left unused behind the boot file.
    if (add_boot) total += scl_boot_sectors + 1u;
    info[0xE1] = uint8_t(total % 16);
    info[0xE2] = uint8_t(total / 16 + 1);
    info[0xE3] = 0x16;
    info[0xE4] = uint8_t(entry_count);
    // 0x9F0 is 2560 sectors less the 16 of track 0, so 37 used sectors leave 2507 free.
    put_le16(info + 0xE5, 0x9F0u - total);
    info[0xE7] = 0x10;
    info[0xF4] = 0;
    std::memset(info + 0xF6, 0, 10);
    drive_label[drive] = "SCL     ";
    close_file(file);
}

uint32_t trd_file_length(uint8_t drive) {
    drive &= 3;
    // Each size is tracks * sides * 4096: 83 * 2 gives 0xA6000, 80 * 2 gives 0xA0000, 40 * 2 gives
    // 0x50000 and 40 * 1 gives 0x28000.
    switch (drive_disk_type[drive]) {
    case 0x16: return drive_max_track[drive] > 79 ? TRD_IMAGE_SIZE : 0xA0000;
    case 0x17:
    case 0x18: return 0x50000;
    case 0x19: return 0x28000;
    default: return 0xA0000;
    }
}

int save_trd(uint8_t drive) {
    drive &= 3;
    if (!drive_present[drive] || !drive_image[drive]) return 0;
    int error = replace_file_contents(drive_path[drive], drive_image[drive], trd_file_length(drive));
    if (error == 0) drive_modified[drive] = 0;
    return error;
}
