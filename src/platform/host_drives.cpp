#include "platform/host_drives.h"

#include <cstdlib>

const std::vector<HostDrive>& host_drives() {
    static const std::vector<HostDrive> drives = [] {
        std::vector<HostDrive> d{{3, "/"}};
        const char* home = std::getenv("HOME");
        if (home && *home && std::string(home) != "/") {
            std::string h = home;
            while (h.size() > 1 && h.back() == '/') h.pop_back();
            d.push_back({4, h});
        }
        return d;
    }();
    return drives;
}

int host_drive_of(const std::string& directory) {
    int best = 3;
    size_t best_len = 0;
    for (const HostDrive& d : host_drives()) {
        const std::string& r = d.root;
        bool prefix = r == "/" ? !directory.empty() && directory[0] == '/'
                               : directory.compare(0, r.size(), r) == 0 &&
                                     (directory.size() == r.size() || directory[r.size()] == '/');
        if (prefix && r.size() > best_len) {
            best = d.number;
            best_len = r.size();
        }
    }
    return best;
}
