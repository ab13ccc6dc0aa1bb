/*
 * Finds host files for paths written with either separator and in any letter case, and wraps the
 * calls that query files and directories. resolve_host_path is the centre: host_full_path,
 * host_change_directory and host_list_directory pass their path through it, while
 * host_is_regular_file, host_is_directory and host_link_target take theirs exactly as given.
 * Nothing is cached, so each call sees the file system as it is at that moment.
 */
#include "platform/host_files.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

std::string normalize_path_separators(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

static bool path_exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` ignoring case, or "".
static std::string find_case_insensitive(const std::string& dir, const std::string& name) {
    DIR* d = ::opendir(dir.empty() ? "/" : dir.c_str());
    if (!d) return {};
    std::string found;
    while (dirent* e = ::readdir(d)) {
        // When several names differ only in case, the first one readdir reports wins.
        if (::strcasecmp(e->d_name, name.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

std::string resolve_host_path(const std::string& path_in) {
    std::string path = normalize_path_separators(path_in);
    // A path that exists as written is returned at once, before any directory is searched.
    if (path.empty() || path_exists(path)) return path;

    std::string result;
    size_t pos = 0;
    if (path[0] == '/') {
        result = "/";
        pos = 1;
    }
    // Set at the first component without a match; the rest are then appended unchecked, since
    // nothing can exist below a missing directory.
    bool missing = false;
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos) next = path.size();
        std::string part = path.substr(pos, next - pos);
        pos = next + 1;
        // Doubled slashes give empty components, which are dropped.
        if (part.empty()) continue;
        // A relative path starts with an empty result, which stands for the current directory in
        // the search.
        std::string base = result.empty() ? std::string(".") : result;
        std::string candidate = result + (result.empty() || result.back() == '/' ? "" : "/") + part;
        // With /home/Disks on the host, /home/disks/new.trd becomes /home/Disks/new.trd: the
        // search corrects "disks", while "new.trd" has no match and stays as given.
        if (!missing && part != "." && part != ".." && !path_exists(candidate)) {
            std::string match = find_case_insensitive(base, part);
            if (!match.empty())
                candidate = result + (result.empty() || result.back() == '/' ? "" : "/") + match;
            else
                missing = true;
        }
        result = candidate;
        if (next == path.size()) break;
    }
    // The loop loses a trailing slash, so it is put back here.
    if (!path.empty() && path.back() == '/' && (result.empty() || result.back() != '/')) result += '/';
    return result;
}

std::string host_full_path(const std::string& path_in) {
    std::string path = normalize_path_separators(path_in);
    if (path.empty() || path[0] != '/') path = host_current_directory() + "/" + path;
    return resolve_host_path(path);
}

std::string host_link_target(const std::string& path) {
    std::string current = path;
    // As many hops as the kernel allows; a longer chain is a loop.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        // Some file systems report a link size of 0, so 255 is assumed then. The extra byte makes
        // a cut-off target show as n equal to the buffer size, which the next test rejects.
        std::string target(size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n < 0 || size_t(n) >= target.size()) return current;
        target.resize(size_t(n));
        // A relative target counts from the directory that holds the link, not from the current
        // directory.
        current = target[0] == '/' ? target : host_directory_of(current) + "/" + target;
    }
    return current;
}

bool host_is_regular_file(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool host_is_directory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string host_current_directory() {
    std::string buf(4096, '\0');
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        // ERANGE means the buffer is too small and is doubled for another try; any other failure
        // falls back to "/".
        if (errno != ERANGE) return "/";
        buf.resize(buf.size() * 2);
    }
    buf.resize(std::char_traits<char>::length(buf.c_str()));
    return buf;
}

bool host_change_directory(const std::string& path) {
    std::string resolved = resolve_host_path(path);
    return ::chdir(resolved.c_str()) == 0;
}

std::string host_directory_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // Cutting at position 0 would leave an empty string for a file directly under the root.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string host_file_name_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool host_list_directory(const std::string& path, std::vector<HostDirEntry>& entries) {
    entries.clear();
    std::string dir = resolve_host_path(path);
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return false;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        entries.push_back({name, host_is_directory(dir + "/" + name)});
    }
    ::closedir(d);
    return true;
}
