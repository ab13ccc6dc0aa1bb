// Directory entries as the file browser needs them: name, DOS-style
// attribute bits, a 32-bit size and a DOS packed time. The reader behind
// host_directory_reader can be replaced, so that tests decide the order in
// which entries are reported.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

constexpr uint8_t HOST_ATTR_READ_ONLY = 0x01;
constexpr uint8_t HOST_ATTR_VOLUME_LABEL = 0x08;
constexpr uint8_t HOST_ATTR_DIRECTORY = 0x10;

// DOS error codes of a failed directory search.
constexpr int HOST_DIR_FILE_NOT_FOUND = 2;
constexpr int HOST_DIR_PATH_NOT_FOUND = 3;
constexpr int HOST_DIR_TOO_MANY_OPEN = 4;
constexpr int HOST_DIR_ACCESS_DENIED = 5;
constexpr int HOST_DIR_NO_MEMORY = 8;
constexpr int HOST_DIR_NO_MORE_FILES = 18;
constexpr int HOST_DIR_GENERAL_FAILURE = 31;

struct HostDirectoryEntry {
    std::string name;
    uint8_t attributes = 0;  // HOST_ATTR_*
    uint32_t size = 0;       // clamped to 32 bits
    uint32_t time = 0;       // DOS date in the high word, time in the low, local time
};

// Lists `path` in the order the host reports it, "." and ".." included
// (except ".." of "/", which is "/" again). Entries that are neither
// directories nor regular files are left out. Returns 0, or the DOS error
// code of the failure with no entries.
int read_host_directory(const std::string& path, std::vector<HostDirectoryEntry>& entries);
using HostDirectoryReader = int (*)(const std::string& path, std::vector<HostDirectoryEntry>& entries);
extern HostDirectoryReader host_directory_reader;  // read_host_directory unless a test put another

// 1980-01-01 and earlier pack as 1980-01-01 00:00:00, times after 2107 as
// the last second DOS can hold.
uint32_t pack_dos_time(std::time_t t);

// An existing file without any write bit in its mode. A file whose mode
// cannot be read counts as writable.
bool host_file_is_read_only(const std::string& path);
// unlink(2); 0 or the errno of the failure.
int host_delete_file(const std::string& path);
// Whether a file of that name could be opened for writing: an existing
// regular file is opened without truncating it, a missing one is created
// and removed again, so that the probe leaves nothing behind.
bool host_can_create_file(const std::string& path);
