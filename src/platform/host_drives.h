// Virtual drive letters for the file browser: C: is "/", D: the home
// directory when it differs. Drive numbers count A = 1.
#pragma once
#include <string>
#include <vector>

struct HostDrive {
    int number;        // 3 = C, 4 = D, ...
    std::string root;  // directory the drive stands for
};

const std::vector<HostDrive>& host_drives();
// The drive whose root is the longest prefix of `directory`.
int host_drive_of(const std::string& directory);
