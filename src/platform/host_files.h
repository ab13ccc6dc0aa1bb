// Host file system access: paths are '/'-separated std::string; an existing
// file or directory is found case-insensitively when the exact name is missing.
#pragma once
#include <string>
#include <vector>

// Turns '\' into '/' (configuration values come from DOS-style files).
std::string normalize_path_separators(std::string path);

// The path of the existing file or directory that `path` names, matching each
// component exactly first and case-insensitively otherwise. Components that
// do not exist are kept as given, so the result also serves to create files.
std::string resolve_host_path(const std::string& path);

// `path` expanded against the current directory, then resolved as above.
std::string host_full_path(const std::string& path);

// The file a chain of symbolic links ends at (which need not exist yet);
// `path` itself when it is no link.
std::string host_link_target(const std::string& path);

bool host_is_regular_file(const std::string& path);
bool host_is_directory(const std::string& path);

std::string host_current_directory();
bool host_change_directory(const std::string& path);

// The directory part of a path ("." when it has none) and its last component.
std::string host_directory_of(const std::string& path);
std::string host_file_name_of(const std::string& path);

struct HostDirEntry {
    std::string name;
    bool is_directory;
};
// Entries of a directory except "." and "..", in the order the host gives them.
bool host_list_directory(const std::string& path, std::vector<HostDirEntry>& entries);
