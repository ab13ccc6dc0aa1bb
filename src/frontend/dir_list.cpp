/*
 * Reads the current directory, sorts it and turns it into the linked list that the browser shows.
 * build_file_list runs the stages in order: init_directory_list fetches the raw entries,
 * scan_directory hangs them in a tree, collect_filtered_entries copies the accepted ones in tree
 * order, and done_directory_list discards the tree. The list, its count, the cursor and the
 * remembered name are globals shared between builds. The tree's order exists in two forms,
 * node_goes_after and the string keys of sort_key, which must agree.
 */
#include "frontend/dir_list.h"

#include <algorithm>
#include <optional>

#include "frontend/files.h"
#include "frontend/menus.h"
#include "platform/host_files.h"

DirectoryList dir_list;
FileListEntry* file_list_head;
uint32_t file_list_count;
uint32_t browser_cursor = 1;
std::string remembered_name;
// Asks the next build to look for remembered_name. The first match clears it and sets
// remembered_found; without a match it stays set for a later build.
uint8_t find_remembered;
uint8_t remembered_found;
uint32_t remembered_index;

namespace {

// Null exactly when the list is empty; append_entry relies on this to choose between the head and
// the last entry's next link.
FileListEntry* file_list_tail;

// Compared with the last three characters of a name in upper case, so ".SP" stands for a
// two-letter extension together with its dot.
constexpr std::string_view SNAPSHOT_AND_TAPE_TYPES[] = {"SNA", ".SP", "PRG", "ACH", "SIT",
                                                        "TAP", "VOC", "WAV", "Z80", "SLT"};
constexpr std::string_view DISK_TYPES[] = {"SCL", "TRD"};
// Counts the whole name with its extension: "a.trd" has 5 characters and just passes.
constexpr size_t MIN_FILE_NAME = 5;

bool is_directory(const HostDirectoryEntry& e) { return e.attributes & HOST_ATTR_DIRECTORY; }

// The name without its extension (from the last "."), so ".." gives ".".
std::string_view name_part(std::string_view name) {
    size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

// The tree's order as one string: 0 for a directory or 1 for a file, then
// the folded name part. node_goes_after(node, e) holds exactly when
// sort_key(e) >= key_after(sort_key(node)).
std::string sort_key(const HostDirectoryEntry& e) {
    std::string key(1, is_directory(e) ? '\0' : '\1');
    // std::string compares its characters as unsigned bytes, as node_goes_after does, so names
    // with UTF-8 bytes above 0x7F sort the same way in both.
    for (char c : name_part(e.name)) key += char(fold_name_char(uint8_t(c)));
    return key;
}

// The least key above every key that begins with `key`; none when every
// key begins with it.
std::optional<std::string> key_after(std::string key) {
    while (!key.empty() && uint8_t(key.back()) == 0xFF) key.pop_back();
    // Keys from sort_key begin with 0 or 1, so for them the loop stops at the first byte at the
    // latest and a result exists.
    if (key.empty()) return std::nullopt;
    // For a file "ab.trd" the key is 1,"ab" and the result 1,"ac": "abc" still falls below it and
    // "ac" does not.
    key.back() = char(uint8_t(key.back()) + 1);
    return key;
}

// Directories pass whatever the filter is, ".." included, so the user can still move about. With a
// filter other than 1 or 2 no file passes.
bool accepted(const HostDirectoryEntry& e, const std::string& type) {
    if (is_directory(e)) return e.name != ".";
    if (e.name.size() < MIN_FILE_NAME) return false;
    auto in = [&type](const auto& types) { return std::find(std::begin(types), std::end(types), type) != std::end(types); };
    return browser_filter == 2 ? in(DISK_TYPES) : browser_filter == 1 && in(SNAPSHOT_AND_TAPE_TYPES);
}

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return up(x) == up(y); });
}

void note_if_remembered(const std::string& name) {
    if (!find_remembered) return;
    std::string_view trimmed = name;
    while (trimmed.size() > 1 && (trimmed.back() == ' ' || trimmed.back() == '\0')) trimmed.remove_suffix(1);
    if (!same_name_ignoring_case(trimmed, remembered_name)) return;
    // The entry has just been appended, so the count is its 1-based position. Calling this before
    // append_entry would put the cursor one line too high.
    remembered_index = file_list_count;
    remembered_found = 1;
    find_remembered = 0;
}

void append_entry(const HostDirectoryEntry& e, const std::string& type) {
    auto* item = new FileListEntry{e.name, uint32_t(e.attributes) | (is_archive_name(type) ? FILE_FLAG_ARCHIVE : 0),
                                   e.size, e.time, nullptr};
    (file_list_tail ? file_list_tail->next : file_list_head) = item;
    file_list_tail = item;
    file_list_count++;
}

std::string upper_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

}  // namespace

// A dot becomes 0 and sorts before other characters, which puts ".." (name part ".") ahead of
// ordinary directory names.
uint8_t fold_name_char(uint8_t c) {
    if (c == '.') return 0;
    if (c >= 'A' && c <= 'Z') return uint8_t(c - 'A' + 'a');
    return c;
}

bool contains_char(std::string_view text, char character) { return text.find(character) != std::string_view::npos; }

std::string name_type(std::string_view name) { return upper_ascii(name.substr(name.size() < 3 ? 0 : name.size() - 3)); }

bool is_archive_name(std::string_view) { return false; }

// On a common prefix the answer is false, so "abc" goes to the left of "ab", and so does a second
// entry with the same name part. The order among such names therefore depends on which arrived
// first.
bool node_goes_after(const DirectoryNode& node, const HostDirectoryEntry& entry) {
    bool entry_dir = is_directory(entry), node_dir = is_directory(node.entry);
    if (entry_dir && !node_dir) return false;
    if (node_dir && !entry_dir) return true;
    std::string_view a = name_part(node.entry.name), b = name_part(entry.name);
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        uint8_t x = fold_name_char(uint8_t(a[i])), y = fold_name_char(uint8_t(b[i]));
        if (x != y) return y > x;
    }
    return false;
}

void init_directory_list(DirectoryList& list) {
    // Releases what an earlier use left behind, so the same list can be initialised again without
    // losing its nodes.
    done_directory_list(list);
    list.error = 0;
    list.entry_count = list.total_size = 0;
    list.attribute_mask = 0x3F;
    list.longest_name = 0;
    list.drive = 0;
    list.path = host_current_directory();
    list.drive_spec = std::string(1, char('A' + get_current_drive() - 1)) + ":";
    // The host has no volume labels; a search that finds nothing is no error.
    int error = host_directory_reader(list.path, list.reported);
    list.volume_label = "No Volume Label";
    if (error != HOST_DIR_FILE_NOT_FOUND && error != HOST_DIR_PATH_NOT_FOUND && error != HOST_DIR_NO_MORE_FILES) list.error = error;
    list.mask = "*.*";
    // The empty string is not above any key, so this one link covers the whole range and the
    // lookup in add_directory_entry finds a range for every entry.
    list.empty_links = {{"", &list.root}};
}

void scan_directory(DirectoryList& list) {
    if (list.error != 0) return;
    for (const HostDirectoryEntry& e : list.reported) {
        // A longer name would not fit the list's entries; cut, it would name another file.
        if (e.name == "." || (e.attributes & HOST_ATTR_VOLUME_LABEL) || e.name.size() > MAX_ENTRY_NAME) continue;
        add_directory_entry(list, e);
    }
    list.reported.clear();
}

// The empty links of the tree split the keys into ranges; a new node hangs
// from the link of the range its key falls into, exactly where a walk from
// the root would hang it. Its left link then takes the lower part of that
// range and its right link the rest, from key_after(its key) on.
void add_directory_entry(DirectoryList& list, const HostDirectoryEntry& entry) {
    auto* node = new DirectoryNode{entry, nullptr, nullptr};
    std::string key = sort_key(entry);
    auto range = std::prev(list.empty_links.upper_bound(key));
    auto next = std::next(range);
    *range->second = node;
    // Adding "ab.trd" to an empty tree turns the single link "" into two: "" for its left side and
    // 1,"ac" for its right side.
    range->second = &node->left;
    std::optional<std::string> after = key_after(key);
    // When the next range starts at or below this key, nothing can reach the right link, so it is
    // not recorded. After "abc" (next range from "abd"), adding "ab" gives "ac", which is already
    // past that.
    if (after && (next == list.empty_links.end() || *after < next->first))
        list.empty_links.emplace_hint(next, *after, &node->right);
    list.entry_count++;
    list.total_size += entry.size;
    list.longest_name = uint16_t(std::max<size_t>(list.longest_name, entry.name.size()));
}

// Visits left subtree, node, right subtree with its own stack instead of recursion, because an
// unbalanced tree can be as deep as it has entries.
void collect_filtered_entries(const DirectoryNode* root) {
    std::vector<const DirectoryNode*> pending;
    const DirectoryNode* node = root;
    while (node || !pending.empty()) {
        for (; node; node = node->left) pending.push_back(node);
        node = pending.back();
        pending.pop_back();
        std::string type = name_type(node->entry.name);
        if (accepted(node->entry, type)) {
            append_entry(node->entry, type);
            note_if_remembered(node->entry.name);
        }
        node = node->right;
    }
}

void free_directory_tree(DirectoryNode* node) {
    // Rotates left children up, so that the tree is taken apart along its
    // right links without a stack.
    while (node) {
        if (DirectoryNode* left = node->left) {
            node->left = left->right;
            left->right = node;
            node = left;
        } else {
            DirectoryNode* right = node->right;
            delete node;
            node = right;
        }
    }
}

void done_directory_list(DirectoryList& list) {
    free_directory_tree(list.root);
    list.root = nullptr;
    // The links point into the nodes just deleted and must not outlive them.
    list.empty_links.clear();
    list.reported.clear();
}

// Appends to whatever the list already holds, so free_file_list has to run first when a fresh list
// is wanted.
void build_file_list() {
    init_directory_list(dir_list);
    scan_directory(dir_list);
    collect_filtered_entries(dir_list.root);
    done_directory_list(dir_list);
    if (remembered_found) {
        browser_cursor = remembered_index > file_list_count ? remembered_index - 1 : remembered_index;
        remembered_found = 0;
    }
}

// Leaves the remembered name and its flags alone, so a search requested before the old list is
// freed still works in the next build.
void free_file_list() {
    for (FileListEntry* e = file_list_head; e;) {
        FileListEntry* next = e->next;
        delete e;
        e = next;
    }
    file_list_head = file_list_tail = nullptr;
    file_list_count = 0;
    browser_cursor = 1;
}

FileListEntry* file_list_entry(uint32_t position) {
    FileListEntry* e = file_list_head;
    for (uint32_t i = 1; e && i < position; ++i) e = e->next;
    return position >= 1 ? e : nullptr;
}

uint8_t common_prefix_length(std::string_view a, std::string_view b) {
    size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    // Capped because the result is one byte: 300 equal characters would otherwise come back as 44.
    return uint8_t(std::min<size_t>(n, 255));
}

void quick_search(std::string_view typed) {
    if (!file_list_head) return;
    std::string wanted = upper_ascii(typed);
    uint32_t best = 1, position = 1;
    uint8_t best_length = 0;
    for (const FileListEntry* e = file_list_head; e; e = e->next, ++position) {
        uint8_t length = common_prefix_length(upper_ascii(e->name), wanted);
        // Strictly greater, so the first of several equal matches wins. With "..", "Doom.trd" and
        // "Doors.trd", typing "door" gives lengths 0, 3 and 4 and puts the cursor on 3; no match
        // at all gives 1.
        if (length > best_length) {
            best = position;
            best_length = length;
        }
    }
    browser_cursor = best;
}
