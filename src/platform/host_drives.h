// Drive letters for the file browser, standing in for the DOS drives: C: is
// "/", D: the home directory (when it is not "/"), then each file system
// mounted under /media, /run/media or /mnt, in name order, up to Z:. Drive
// numbers count A = 1; A: and B: are never given out.
#pragma once
#include <string>
#include <vector>

constexpr int FIRST_HOST_DRIVE = 3;  // C:
constexpr int LAST_HOST_DRIVE = 26;  // Z:

struct HostDrive {
    int number;        // FIRST_HOST_DRIVE ... LAST_HOST_DRIVE
    std::string root;  // the directory the drive stands for
};

// The drives for a home directory and a mount table (the text of
// /proc/self/mounts); scan_host_drives asks the host for both.
std::vector<HostDrive> host_drives_from(const std::string& home, const std::string& mount_table);
std::vector<HostDrive> scan_host_drives();
// scan_host_drives unless a test put another.
using HostDriveScanner = std::vector<HostDrive> (*)();
extern HostDriveScanner host_drive_scanner;

// The drives of the last scan; the first call scans.
const std::vector<HostDrive>& host_drives();
void rescan_host_drives();

// The drive whose root is the longest prefix of `directory` (C: for any
// other path).
int host_drive_of(const std::string& directory);
// The root of drive `number`, "" when there is no such drive.
std::string host_drive_root(int number);
