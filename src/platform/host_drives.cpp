/*
 * Builds a numbered list of root directories and maps directories to drive numbers and back.
 * scan_host_drives gathers the home directory and the mount table, and host_drives_from turns the
 * two texts into the list without asking the host anything. The list is cached in drives:
 * host_drives fills it on first use through host_drive_scanner, and rescan_host_drives replaces
 * it, which also changes what references handed out earlier show.
 */
#include "platform/host_drives.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

HostDriveScanner host_drive_scanner = scan_host_drives;

namespace {

std::optional<std::vector<HostDrive>> drives;

// The mount table escapes blanks, tabs, newlines and backslashes as \ooo.
std::string unescape_mount_path(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        auto digit = [&](size_t k) { return k < field.size() && field[k] >= '0' && field[k] <= '7'; };
        bool octal = field[i] == '\\' && digit(i + 1) && digit(i + 2) && digit(i + 3);
        if (octal) {
            // Three octal digits make one byte: \040 gives 0 * 64 + 4 * 8 + 0 = 32, a blank. A
            // backslash without three such digits after it is copied as it stands.
            out += char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// The slash test keeps /media2 from counting as under /media; the directory itself does count.
bool lies_under(const std::string& path, const std::string& dir) {
    return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/');
}

// The mount points under /media, /run/media or /mnt, in name order, each once.
std::vector<std::string> removable_mount_points(const std::string& mount_table) {
    std::vector<std::string> points;
    std::istringstream lines(mount_table);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string device, target;
        if (!(fields >> device >> target)) continue;
        target = unescape_mount_path(target);
        if (lies_under(target, "/media") || lies_under(target, "/run/media") || lies_under(target, "/mnt"))
            points.push_back(target);
    }
    std::sort(points.begin(), points.end());
    // unique drops only neighbouring duplicates, so the sort has to come first.
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

}  // namespace

std::vector<HostDrive> host_drives_from(const std::string& home, const std::string& mount_table) {
    std::vector<std::string> roots{"/"};
    // Trailing slashes are cut so that the home directory compares equal to a mount point of the
    // same name and is not listed twice. A home made only of slashes shrinks to "/" and adds no
    // drive.
    std::string h = home;
    while (h.size() > 1 && h.back() == '/') h.pop_back();
    if (!h.empty() && h != "/") roots.push_back(h);
    for (const std::string& point : removable_mount_points(mount_table))
        if (std::find(roots.begin(), roots.end(), point) == roots.end()) roots.push_back(point);

    std::vector<HostDrive> result;
    // Numbers 3 to 26 leave room for 24 roots; later ones are dropped.
    for (size_t i = 0; i < roots.size() && FIRST_HOST_DRIVE + int(i) <= LAST_HOST_DRIVE; ++i)
        result.push_back({FIRST_HOST_DRIVE + int(i), roots[i]});
    return result;
}

std::vector<HostDrive> scan_host_drives() {
    const char* home = std::getenv("HOME");
    std::ifstream table("/proc/self/mounts");
    std::stringstream text;
    text << table.rdbuf();
    return host_drives_from(home ? home : "", text.str());
}

const std::vector<HostDrive>& host_drives() {
    if (!drives) rescan_host_drives();
    return *drives;
}

void rescan_host_drives() { drives = host_drive_scanner(); }

int host_drive_of(const std::string& directory) {
    int best = FIRST_HOST_DRIVE;
    size_t best_length = 0;
    for (const HostDrive& d : host_drives()) {
        // lies_under would look for another slash after the root "/", so that root has its own
        // test, which any absolute path passes.
        bool prefix = d.root == "/" ? !directory.empty() && directory[0] == '/' : lies_under(directory, d.root);
        // For /home/user/disks the root "/" matches with length 1 and /home/user with length 10,
        // so the second replaces the first.
        if (prefix && d.root.size() > best_length) {
            best = d.number;
            best_length = d.root.size();
        }
    }
    return best;
}

std::string host_drive_root(int number) {
    for (const HostDrive& d : host_drives())
        if (d.number == number) return d.root;
    return "";
}
