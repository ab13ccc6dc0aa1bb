// The file browser's lists: the current directory read into a sorted tree
// (directories first, then the names without their extensions, compared
// without regard to case) and flattened into the entries that the browser's
// filter keeps.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_directory.h"

struct DirectoryNode {
    HostDirectoryEntry entry;
    DirectoryNode* left = nullptr;
    DirectoryNode* right = nullptr;
};

// One directory read into a tree; built and discarded by each list build.
struct DirectoryList {
    int32_t error = 0;  // 0 when the directory could be read, else a DOS error code
    DirectoryNode* root = nullptr;
    uint32_t entry_count = 0;
    uint32_t total_size = 0;
    uint16_t attribute_mask = 0x3F;
    uint16_t longest_name = 0;
    uint16_t drive = 0;  // 0 = the current drive
    std::string volume_label;
    std::string path;
    std::string drive_spec;  // "C:"
    std::string mask;        // "*.*"

    // What the directory search reported, between init and scan.
    std::vector<HostDirectoryEntry> reported;
    // The tree is unbalanced and keeps its shape, but a new entry finds the
    // empty link it hangs from without walking down: by the lowest sort key
    // that reaches each empty link (see add_directory_entry).
    std::map<std::string, DirectoryNode**> empty_links;
};
extern DirectoryList dir_list;

// One line of the browser's list.
struct FileListEntry {
    std::string name;    // as the host spells it (UTF-8)
    uint32_t flags = 0;  // attribute bits, FILE_FLAG_ARCHIVE
    uint32_t size = 0;
    uint32_t time = 0;
    FileListEntry* next = nullptr;
};
constexpr uint32_t FILE_FLAG_ARCHIVE = 0x100;
constexpr size_t MAX_ENTRY_NAME = 255;

extern FileListEntry* file_list_head;
extern uint32_t file_list_count;
extern uint32_t browser_cursor;  // 1-based

// The directory just left through "..", to put the cursor on it again.
extern std::string remembered_name;
extern uint8_t find_remembered;
extern uint8_t remembered_found;
extern uint32_t remembered_index;

// The current directory as browser_filter asks; the cursor restored when
// remembered_found is set.
void build_file_list();
void free_file_list();
// Entry `position` (1-based), nullptr past the end.
FileListEntry* file_list_entry(uint32_t position);
// The cursor onto the first entry whose name starts most like the typed text.
void quick_search(std::string_view typed);
uint8_t common_prefix_length(std::string_view a, std::string_view b);

void init_directory_list(DirectoryList& list);
void scan_directory(DirectoryList& list);
void add_directory_entry(DirectoryList& list, const HostDirectoryEntry& entry);
void collect_filtered_entries(const DirectoryNode* root);
void done_directory_list(DirectoryList& list);
// The order of the tree: true when `entry` goes to the right of `node`.
bool node_goes_after(const DirectoryNode& node, const HostDirectoryEntry& entry);
void free_directory_tree(DirectoryNode* node);

bool contains_char(std::string_view text, char character);
uint8_t fold_name_char(uint8_t c);
// The upper-case last three characters (all of a shorter name).
std::string name_type(std::string_view name);

// No archiver is configured, so no file is ever opened as an archive.
bool is_archive_name(std::string_view type);
