/*
 * Turns stat results into the entries of the file browser and probes files for write access.
 * read_host_directory stats each name it reads and fills an entry, with the time packed by
 * pack_dos_time; a failed opendir is translated by dos_error_of instead. The helpers further down
 * work on single paths and share no state with the listing.
 */
#include "platform/host_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

HostDirectoryReader host_directory_reader = read_host_directory;

namespace {

constexpr mode_t ANY_WRITE_BIT = S_IWUSR | S_IWGRP | S_IWOTH;

int dos_error_of(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR: return HOST_DIR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM: return HOST_DIR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE: return HOST_DIR_TOO_MANY_OPEN;
    case ENOMEM: return HOST_DIR_NO_MEMORY;
    default: return HOST_DIR_GENERAL_FAILURE;
    }
}

}  // namespace

uint32_t pack_dos_time(std::time_t t) {
    std::tm tm{};
    if (!localtime_r(&t, &tm) || tm.tm_year < 80) return (1u << 5 | 1u) << 16;
    if (tm.tm_year > 207) return uint32_t(127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u);
    // tm_year counts from 1900 and DOS years from 1980: 2024-03-15 gives 44 << 9 | 3 << 5 | 15 =
    // 0x586F.
    uint32_t date = uint32_t(tm.tm_year - 80) << 9 | uint32_t(tm.tm_mon + 1) << 5 | uint32_t(tm.tm_mday);
    // Seconds are halved to fit five bits, so 59 is stored as 29.
    uint32_t time = uint32_t(tm.tm_hour) << 11 | uint32_t(tm.tm_min) << 5 | uint32_t(tm.tm_sec / 2);
    return date << 16 | time;
}

int read_host_directory(const std::string& path, std::vector<HostDirectoryEntry>& entries) {
    entries.clear();
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
    if (!dir) return dos_error_of(errno);
    std::string prefix = path.empty() || path.back() == '/' ? path : path + "/";
    while (dirent* e = ::readdir(dir.get())) {
        std::string name = e->d_name;
        if (name == ".." && path == "/") continue;
        struct stat st;
        // stat follows links, so a link to a directory is listed as a directory with the target's
        // size and time.
        if (::stat((prefix + name).c_str(), &st) != 0) continue;  // a dangling link, or gone already
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
        HostDirectoryEntry entry;
        entry.name = std::move(name);
        entry.attributes = uint8_t((S_ISDIR(st.st_mode) ? HOST_ATTR_DIRECTORY : 0) |
                                   ((st.st_mode & ANY_WRITE_BIT) ? 0 : HOST_ATTR_READ_ONLY));
        entry.size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : uint32_t(st.st_size);
        entry.time = pack_dos_time(st.st_mtime);
        entries.push_back(std::move(entry));
    }
    return 0;
}

bool host_file_is_read_only(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & ANY_WRITE_BIT) == 0;
}

int host_delete_file(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

bool host_can_create_file(const std::string& path) {
    // O_EXCL makes the open fail on an existing name, so the unlink below can only follow a
    // creation by this call.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return true;
    }
    struct stat st;
    // errno is tested before stat runs, because stat may overwrite it.
    if (errno != EEXIST || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // O_NONBLOCK keeps the open from waiting for a reader if the name has become a FIFO since the
    // stat.
    fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}
