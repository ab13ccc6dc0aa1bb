// The file browser over a temporary directory tree, with the directory
// search reporting entries in an order the test decides, and drives the
// test sets up.
#pragma once
#include <algorithm>
#include <filesystem>

#include "frontend/dir_list.h"
#include "frontend/file_browser.h"
#include "menu_fixture.h"
#include "platform/host_directory.h"
#include "platform/host_drives.h"
#include "platform/host_files.h"

class BrowserTest : public MenuTest {
protected:
    BrowserTest() {
        reset_file_browser_state();
        report_first.clear();
        host_directory_reader = reader_in_test_order;
    }
    ~BrowserTest() override {
        free_file_list();
        host_directory_reader = read_host_directory;
        host_drive_scanner = scan_host_drives;
        rescan_host_drives();
        report_first.clear();
    }

    // Names the search reports first, in this order; the rest follow in
    // name order.
    static inline std::vector<std::string> report_first;
    static int reader_in_test_order(const std::string& path, std::vector<HostDirectoryEntry>& entries) {
        int error = read_host_directory(path, entries);
        auto rank = [](const HostDirectoryEntry& e) {
            auto at = std::find(report_first.begin(), report_first.end(), e.name);
            return std::pair(at - report_first.begin(), e.name);
        };
        std::sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
        return error;
    }

    void make_files(const std::string& where, const std::vector<std::string>& names) {
        for (const std::string& n : names) write_file_text(where + "/" + n, n);
    }
    void make_dir(const std::string& path) { std::filesystem::create_directories(path); }

    // The list as built, directories in brackets.
    static std::vector<std::string> listed() {
        std::vector<std::string> names;
        for (const FileListEntry* e = file_list_head; e; e = e->next)
            names.push_back(e->flags & HOST_ATTR_DIRECTORY ? "[" + e->name + "]" : e->name);
        return names;
    }
    static std::vector<std::string> list_of(uint8_t filter) {
        browser_filter = filter;
        free_file_list();
        build_file_list();
        return listed();
    }

    // The browser of a mode with these keys; it must still wait for one more.
    void browse(uint8_t mode, std::vector<KeyChord> keys) {
        run_until_keys_run_out([mode] { file_browser(mode); }, std::move(keys));
    }
    // The text of the list's rows 5-18 (columns 13-67), trailing blanks cut.
    static std::vector<std::string> shown_rows() {
        std::vector<std::string> rows;
        for (uint8_t r = 5; r <= 18; ++r) {
            std::string t = read_screen_text(Row{r}, Col{13}, Width{55});
            t.erase(t.find_last_not_of(' ') + 1);
            rows.push_back(t);
        }
        return rows;
    }
    // The list row that carries the cursor bar (5-18), 0 for none.
    static int cursor_row() {
        int found = 0;
        for (uint8_t r = 5; r <= 18; ++r)
            if (get_cell_attr(Row{r}, Col{13}).value == 0x2F && get_cell_attr(Row{r}, Col{67}).value == 0x2F)
                found = found ? -1 : r;
        return found;
    }
};
