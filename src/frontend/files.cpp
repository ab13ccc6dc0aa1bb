/*
 * Opens, reads, writes and replaces files through DataFile, whose handle is null while it is
 * closed. Existing files are opened directly, while create_file writes to a temporary file that
 * close_file syncs and renames over the target, or discard_file removes. Most failures go to
 * fail_io and end the program; replace_file_contents hands back an errno instead. The access for
 * existing files passes through the global file_mode, which the read-only helpers set to 0 and
 * then put back to 2.
 */
#include "frontend/files.h"

#include "frontend/fatal_error.h"
#include "platform/host_drives.h"
#include "platform/host_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

uint8_t file_mode = 2;

void fail_io(const std::string& path, int error) {
    fatal_error("I/O error " + std::to_string(error) + " (" + std::strerror(error) + ") on " + path);
}

void fail_short_file(const std::string& path, uint64_t needed, uint64_t present) {
    fatal_error("File is shorter than expected: " + path + " (" + std::to_string(needed) + " bytes needed, " +
                std::to_string(present) + " there)");
}

// Opens an existing regular file with the access of file_mode.
static bool open_existing(DataFile& file) {
    // A handle still open from earlier use is closed first, which for a file made by create_file
    // also completes its replacement. The path becomes the resolved one only when the open
    // succeeds.
    close_file(file);
    std::string path = resolve_host_path(file.path);
    if (!host_is_regular_file(path)) return false;
    file.handle = std::fopen(path.c_str(), file_mode == 0 ? "rb" : "r+b");
    if (!file.handle) return false;
    file.path = path;
    return true;
}

static void open_for_reading_or_fail(DataFile& file, uint32_t record_size, const std::string& name) {
    file_mode = 0;
    bool ok = open_existing(file);
    // Restored before the failure is reported, because a test hook in fatal_error may throw and
    // would otherwise leave file_mode at 0.
    file_mode = 2;
    if (!ok) fatal_error(" Can't load " + name);
    // A record size of 0 becomes 1, which keeps read_block from dividing by zero.
    file.record_size = record_size ? record_size : 1;
}

void open_file_or_fail(DataFile& file, uint32_t record_size, const std::string& name) {
    open_for_reading_or_fail(file, record_size, name);
}

void open_text_or_fail(DataFile& file, const std::string& name) { open_for_reading_or_fail(file, 1, name); }

namespace {

void ignore_result(int) {}

// The replacement gets the old file's permission bits and, where the
// user may give them, its owner and group; a new file the mode the umask
// leaves, as any created file would.
void give_file_mode(int fd, const std::string& old_path) {
    struct stat old {};
    if (::stat(old_path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        // Without the right to give them, the saving user's stay.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) ignore_result(::fchown(fd, uid_t(-1), old.st_gid));
        // The mode follows the change of owner, since changing the owner can clear the set-user-ID
        // and set-group-ID bits.
        ignore_result(::fchmod(fd, old.st_mode & 07777));
        return;
    }
    // The umask can be read only by setting it, so it is set to 0 and put straight back. A umask
    // of 022 gives 0666 & ~022 = 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ignore_result(::fchmod(fd, 0666 & ~mask));
}

// A temporary file beside `path` that will replace it, open for writing and
// reading, with the mode the replaced file has; 0 or the errno of the
// failure.
int open_replacement(const std::string& path, std::FILE*& handle, std::string& temp) {
    // The temporary shares the target's directory so that the later rename stays on one file
    // system. mkstemp fills in the six X characters in place, so `pattern` then holds the real
    // name.
    std::string pattern = host_directory_of(path) + "/." + host_file_name_of(path) + ".XXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) return errno;
    give_file_mode(fd, path);
    handle = ::fdopen(fd, "w+b");
    if (!handle) {
        // Saved at once, as close and unlink may overwrite errno.
        int err = errno;
        ::close(fd);
        ::unlink(pattern.c_str());
        return err;
    }
    temp = pattern;
    return 0;
}

// Writes the replacement out, closes it and renames it over `path`; on a
// failure the temporary goes and `path` is left as it was.
int finish_replacement(std::FILE* f, const std::string& temp, const std::string& path) {
    // fflush hands the buffered data to the system and fsync then pushes it to the disk, both
    // before the rename, so the old file isn't replaced by one whose data was not written.
    bool ok = std::fflush(f) == 0 && !std::ferror(f) && ::fsync(::fileno(f)) == 0;
    int err = errno;
    // The stream is closed in every case, but its error counts only when nothing failed earlier,
    // so the first cause is the one reported.
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (ok) return 0;
    ::unlink(temp.c_str());
    // A failure must not come back as 0, which means success, so an unset errno becomes EIO.
    return err ? err : EIO;
}

// Saving through a symbolic link replaces the file it points at.
std::string replaced_path(const std::string& name) { return host_link_target(resolve_host_path(name)); }

}  // namespace

void create_file(DataFile& file, uint32_t record_size) {
    close_file(file);
    file_mode = 2;
    // The link is resolved here once; close_file later renames onto this stored path.
    file.path = replaced_path(file.path);
    if (int err = open_replacement(file.path, file.handle, file.temp_path)) fail_io(file.path, err);
    file.record_size = record_size ? record_size : 1;
}

int replace_file_contents(const std::string& name, const void* data, size_t size) {
    std::string path = replaced_path(name), temp;
    std::FILE* f = nullptr;
    if (int err = open_replacement(path, f, temp)) return err;
    errno = 0;
    if (std::fwrite(data, 1, size, f) != size) {
        int err = errno ? errno : EIO;
        std::fclose(f);
        ::unlink(temp.c_str());
        return err;
    }
    return finish_replacement(f, temp, path);
}

uint16_t read_block(DataFile& file, void* buffer, uint16_t count) {
    if (!file.handle) fail_io(file.path, EBADF);
    size_t want = size_t(count) * file.record_size;
    size_t got = std::fread(buffer, 1, want, file.handle);
    if (got < want && std::ferror(file.handle)) fail_io(file.path, errno ? errno : EIO);
    // Counts whole records: asking for 2 records of 256 bytes with 300 left returns 1, though the
    // other 44 bytes are in the buffer and the file position has passed them.
    return uint16_t(got / file.record_size);
}

void write_block(DataFile& file, const void* buffer, uint32_t count) {
    if (!file.handle) fail_io(file.path, EBADF);
    size_t want = size_t(count) * file.record_size;
    if (std::fwrite(buffer, 1, want, file.handle) != want) fail_io(file.path, errno ? errno : EIO);
}

void seek_file_byte(DataFile& file, int32_t offset) {
    if (!file.handle) fail_io(file.path, EBADF);
    if (std::fseek(file.handle, long(offset), SEEK_SET) != 0) fail_io(file.path, errno);
}

bool read_text_line(DataFile& file, std::string& line) {
    line.clear();
    if (!file.handle) return false;
    int c;
    bool any = false;
    while ((c = std::fgetc(file.handle)) != EOF) {
        // Tells an empty line from the end of the file: a lone line feed gives true with an empty
        // line, and a last line without a line feed is still returned.
        any = true;
        if (c == '\n') break;
        line.push_back(char(c));
    }
    if (std::ferror(file.handle)) fail_io(file.path, errno ? errno : EIO);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

uint64_t file_size(DataFile& file) {
    if (!file.handle) fail_io(file.path, EBADF);
    long here = std::ftell(file.handle);
    if (std::fseek(file.handle, 0, SEEK_END) != 0) fail_io(file.path, errno);
    long end = std::ftell(file.handle);
    // Puts the position back, so asking for the size doesn't disturb reading or writing.
    std::fseek(file.handle, here, SEEK_SET);
    return end < 0 ? 0 : uint64_t(end);
}

void close_file(DataFile& file) {
    if (!file.handle) return;
    std::FILE* f = file.handle;
    // Handle and temporary name are cleared before anything can fail, so if fail_io throws through
    // a test hook, a second close does nothing.
    file.handle = nullptr;
    if (file.temp_path.empty()) {
        std::fclose(f);
        return;
    }
    std::string temp = file.temp_path;
    file.temp_path.clear();
    if (int err = finish_replacement(f, temp, file.path)) fail_io(file.path, err);
}

void discard_file(DataFile& file) {
    if (!file.handle) return;
    std::fclose(file.handle);
    file.handle = nullptr;
    if (!file.temp_path.empty()) ::unlink(file.temp_path.c_str());
    file.temp_path.clear();
}

bool file_exists(const std::string& name) {
    DataFile probe;
    probe.path = name;
    // Read-only access, so a file without write permission still counts as existing.
    file_mode = 0;
    bool ok = open_existing(probe);
    close_file(probe);
    file_mode = 2;
    return ok;
}

void clear_buffer(void* buffer, uint32_t size) { std::memset(buffer, 0, size); }

void check_free_memory(uint32_t) {}
uint32_t return_argument(uint32_t value) { return value; }
bool has_free_memory(uint32_t size) {
    (void)return_argument(size);
    return true;
}

// The drive is worked out from the current directory on each call, so set_current_drive has
// nothing to keep.
uint8_t get_current_drive() { return uint8_t(host_drive_of(host_current_directory())); }
void set_current_drive(uint8_t) {}
