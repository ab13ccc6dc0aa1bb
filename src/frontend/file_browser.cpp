/*
 * Runs a modal text-mode browser over the shared file list and leaves the chosen path in
 * selected_file and its type in selected_file_type. Each turn of the loop redraws the list from
 * browser_cursor, waits for one key and then searches, moves, enters a directory, deletes or
 * changes drive. Entering a directory, deleting and changing drive rebuild the list, so the
 * current entry is fetched anew on each turn. The mode picks by reference which directory setting,
 * per-drive memory and kept cursor are updated. The screen underneath is saved on entry and put
 * back on the way out.
 */
#include "frontend/file_browser.h"

#include <algorithm>
#include <cstring>

#include "frontend/dialogs.h"
#include "frontend/files.h"
#include "frontend/menus.h"
#include "frontend/sdl_glue.h"
#include "frontend/settings.h"
#include "platform/host_console.h"
#include "platform/host_drives.h"
#include "platform/host_files.h"

uint32_t browser_cursor_snap = 1;
uint32_t browser_cursor_disk = 1;
std::string drive_snap_dirs[27];
std::string drive_trd_dirs[27];
uint8_t host_drive_valid[27];
uint8_t host_drive_list[27];
uint8_t host_drive_count;
std::unique_ptr<TextScreenCopy> ui_screen_save;
std::unique_ptr<TextScreenCopy> drive_dialog_screen_save;

namespace {

// A space has the code 0x20 too, so this value means the drive key only while key_extended is set;
// file_browser compares it after plain keys have been turned away.
constexpr uint8_t ALT_D = 0x20;
constexpr uint8_t TYPING_BAR = 0x16;
constexpr size_t LINE_WIDTH = 55;

// What differs between the two modes: the directory setting they follow and
// the directories they remember per drive.
struct BrowserMode {
    std::string& directory;
    std::string* drive_dirs;
};

// The cut comes after the conversion, when one byte is one character, so it counts screen cells
// and can't split a multibyte character.
std::string shown_name(const std::string& host_name, size_t width) {
    return host_name_to_cp1251(host_name).substr(0, width);
}

// A directory that already ends in a slash gets no second one: "/" and "a.tap" give "/a.tap", "/x"
// and "a.tap" give "/x/a.tap".
std::string joined_path(const std::string& directory, const std::string& name) {
    return directory + (!directory.empty() && directory.back() == '/' ? "" : "/") + name;
}

// The last component of a directory: the name to find after going up.
std::string last_component(std::string directory) {
    while (!directory.empty() && directory.back() == '/') directory.pop_back();
    return host_file_name_of(directory);
}

void draw_browser_frame(uint8_t mode) {
    if (mode != 1) draw_desktop();
    draw_box(Row{5}, Col{12}, Height{17}, Width{57}, Attr{0x7F}, LineStyle::DOUBLE, ' ');
    draw_drop_shadow(Row{5}, Col{12}, Height{17}, Width{57});
    fill_cells(Row{20}, Col{12}, Height{2}, Width{57}, Attr{0x1E}, ' ');
    fill_cells(Row{25}, Col{1}, Height{1}, Width{80}, Attr{0x20}, ' ');
    if (mode == 1) fill_cells(Row{24}, Col{1}, Height{1}, Width{80}, Attr{0x20}, ' ');  // the main menu's keys
    present_frame(back_buffer);
}

void rebuild_list() {
    free_file_list();
    build_file_list();
}

// `entry` lies in the list that rebuild_list throws away, so its name must not be read after that
// call. If the directory can't be entered, the list, the setting and the drive's memory stay as
// they were.
void enter_directory(const FileListEntry& entry, BrowserMode& mode) {
    remembered_name.clear();
    find_remembered = 0;
    if (entry.name.rfind("..", 0) == 0) {
        // Taken before the directory changes, because afterwards the current directory is the
        // parent: leaving "/a/b" has to remember "b".
        remembered_name = last_component(host_current_directory());
        find_remembered = 1;
    }
    if (!host_change_directory(entry.name)) {
        // No rebuild follows here, so the request is withdrawn; left set, it would still be
        // pending at some later rebuild.
        find_remembered = 0;
        return;
    }
    mode.directory = host_current_directory();
    mode.drive_dirs[get_current_drive()] = mode.directory;
    rebuild_list();
}

void delete_entry(const FileListEntry& entry) {
    if (!confirm_delete()) return;
    std::string path = joined_path(host_current_directory(), entry.name);
    if (int error = host_delete_file(path)) {
        // Ending the program here would lose every disk image not yet saved.
        show_message_box(std::string("CAN'T DELETE: ") + std::strerror(error));
        return;
    }
    // Set before the rebuild, so the position of the deleted entry is at hand while the new list
    // is made.
    remembered_found = 1;
    remembered_index = browser_cursor;
    rebuild_list();
}

// False when the dialog was cancelled or gave the current drive.
bool change_drive(BrowserMode& mode) {
    uint8_t n = choose_drive_dialog();
    // 0xFF has to be ruled out first, as it would index far past the 27 entries of
    // host_drive_list.
    if (n == 0xFF || host_drive_list[n] == get_current_drive()) return false;
    uint8_t d = host_drive_list[n];
    // This call stores nothing: get_current_drive works from the current directory, so the
    // host_change_directory calls below make the real switch. When they fail, the old directory
    // setting is put back and the old drive stays current.
    set_current_drive(d);
    host_write_line("!tmp=" + std::to_string(n));
    host_write_line("!realdrvnum[tmp]=" + std::to_string(d));
    std::string before = mode.directory;
    mode.directory = host_drive_root(d);
    const std::string& remembered = mode.drive_dirs[d];
    if (!remembered.empty()) {
        if (host_change_directory(remembered)) mode.directory = remembered;
        else mode.directory = before;
    } else if (!host_change_directory(mode.directory)) {
        // A drive whose root has gone: stay where the browser is.
        mode.directory = before;
    }
    host_write_line("current_dir=" + snap_dir);
    rebuild_list();
    return true;
}

}  // namespace

void reset_file_browser_state() {
    browser_filter = 1;
    browser_cursor_snap = browser_cursor_disk = 1;
    for (std::string& d : drive_snap_dirs) d.clear();
    for (std::string& d : drive_trd_dirs) d.clear();
    remembered_name.clear();
    find_remembered = remembered_found = 0;
    remembered_index = 0;
}

const FileListEntry* draw_file_list(uint32_t cursor) {
    // A cursor of 0 or past the end is drawn at the nearest entry; browser_cursor itself is not
    // changed. Counting an empty list as 1 keeps the upper bound from falling below the lower one.
    uint32_t c = std::clamp<uint32_t>(cursor, 1, std::max<uint32_t>(file_list_count, 1));
    // Past the first page the cursor sits on the bottom row: cursor 20 gives first = 20 - 13 = 7,
    // so entries 7 to 20 fill rows 5 to 18.
    uint32_t first = c <= BROWSER_ROWS ? 1 : c - (BROWSER_ROWS - 1);
    const FileListEntry* current = nullptr;
    const FileListEntry* e = file_list_entry(first);
    for (uint32_t i = 0; i < BROWSER_ROWS && e; ++i, e = e->next) {
        Row row{5 + i};
        std::string text;
        // The brackets take two of the 55 cells, so a long directory name is cut at 53.
        if (e->flags & HOST_ATTR_DIRECTORY) text.append(1, '[').append(shown_name(e->name, LINE_WIDTH - 2)).append(1, ']');
        else text = shown_name(e->name, LINE_WIDTH);
        if (first + i == c) {
            write_text_cyrillic(row, Col{13}, Attr{0x3E}, text);
            // Recolours the full width after the text is written, so the bar is as wide for a
            // short name as for a long one.
            set_cells_attr_cyrillic(row, Col{13}, Height{1}, Width{LINE_WIDTH}, Attr{0x2F});
            current = e;
        } else {
            write_text_cyrillic(row, Col{13}, Attr{0x30}, text);
        }
    }
    return current;
}

void file_browser(uint8_t mode) {
    BrowserMode m = mode == 1 ? BrowserMode{snap_dir, drive_snap_dirs} : BrowserMode{trd_dir, drive_trd_dirs};
    uint32_t& kept_cursor = mode == 1 ? browser_cursor_snap : browser_cursor_disk;
    ui_screen_save = std::make_unique<TextScreenCopy>();
    save_text_screen(*ui_screen_save);
    draw_browser_frame(mode);

    free_file_list();
    build_file_list();
    std::string typed;
    // Set after the build, so the kept position wins over whatever the build left in
    // browser_cursor.
    browser_cursor = kept_cursor;
    for (;;) {
        std::string directory = host_current_directory();
        if (std::string& d = m.drive_dirs[get_current_drive()]; d.empty()) d = directory;
        fill_cells(Row{20}, Col{12}, Height{2}, Width{57}, Attr{0x13}, ' ');
        write_text_cyrillic(Row{20}, Col{12}, Attr{0x13}, shown_name(directory, LINE_WIDTH));
        fill_cells(Row{5}, Col{13}, Height{BROWSER_ROWS}, Width{LINE_WIDTH}, Attr{0x3E}, ' ');
        const FileListEntry* current = draw_file_list(browser_cursor);
        if (current) write_text_cyrillic(Row{21}, Col{12}, Attr{0x13}, shown_name(current->name, LINE_WIDTH));
        // With 40 typed characters the bar is character 6 + 40 + 1 = 47, inside the cut at 55. The
        // spaces wipe what a longer text left behind.
        std::string fast = "FAST: " + typed + char(TYPING_BAR) + std::string(47, ' ');
        write_text(Row{19}, Col{12}, Attr{0x70}, fast.substr(0, LINE_WIDTH));

        uint8_t code = present_and_poll();
        // Extended keys stay out of the typed text because their codes overlap with characters.
        if (file_list_head && !key_extended) {
            if (code == UI_KEY_BACKSPACE && !typed.empty()) {
                typed.pop_back();
                quick_search(typed);
            } else if (code >= 0x20) {
                if (typed.size() < BROWSER_TYPED_MAX) typed += char(code);
                quick_search(typed);
            }
        }
        if (code == UI_KEY_ESC) break;
        if (code == UI_KEY_ENTER) {
            if (!current) continue;
            if (current->flags & HOST_ATTR_DIRECTORY) {
                typed.clear();
                enter_directory(*current, m);
                continue;
            }
            // `directory` was read at the top of this turn and is still the one the entry was
            // listed from.
            selected_file = joined_path(directory, current->name);
            selected_file_type = name_type(selected_file);
            break;
        }
        if (!key_extended) continue;
        if (code == ALT_D) {
            if (change_drive(m)) typed.clear();
        } else if (code == UI_KEY_DELETE) {
            if (current && !(current->flags & HOST_ATTR_DIRECTORY)) delete_entry(*current);
        } else {
            move_cursor(code, browser_cursor, file_list_count, BROWSER_ROWS);
        }
    }
    kept_cursor = browser_cursor;
    free_file_list();
    restore_text_screen(*ui_screen_save);
    ui_screen_save.reset();
}

void get_host_drives() {
    rescan_host_drives();
    std::fill(std::begin(host_drive_valid), std::end(host_drive_valid), uint8_t(0));
    std::fill(std::begin(host_drive_list), std::end(host_drive_list), uint8_t(0));
    host_drive_count = 0;
    for (const HostDrive& d : host_drives()) {
        host_drive_valid[d.number] = 1;
        // The increment comes first, so slot 0 stays unused: drives A and C give list[1] = 1,
        // list[2] = 3 and a count of 2.
        host_drive_list[++host_drive_count] = uint8_t(d.number);
    }
}

uint8_t choose_drive_dialog() {
    get_host_drives();
    uint32_t cursor = 1;
    drive_dialog_screen_save = std::make_unique<TextScreenCopy>();
    save_text_screen(*drive_dialog_screen_save);
    draw_box(Row{5}, Col{7}, Height{host_drive_count}, Width{3}, Attr{0x7F}, LineStyle::DOUBLE, ' ');
    for (uint32_t i = 1; i <= host_drive_count; ++i)
        write_text(Row{4 + i}, Col{8}, Attr{0x70}, std::string(1, char('A' + host_drive_list[i] - 1)));
    uint8_t answer = 0xFF;
    for (;;) {
        set_cells_attr(Row{5}, Col{8}, Height{host_drive_count}, Width{1}, Attr{0x70});
        set_cells_attr(Row{4 + cursor}, Col{8}, Height{1}, Width{1}, Attr{0x1F});
        uint8_t code = present_and_poll();
        // Without drives Enter is ignored and Esc is the way out, so the caller can't get a
        // position that has no drive.
        if (code == UI_KEY_ENTER && host_drive_count > 0) {
            answer = uint8_t(cursor);
            break;
        }
        if (code == UI_KEY_ESC) break;
        if (key_extended) move_cursor(code, cursor, host_drive_count, 5);
    }
    restore_text_screen(*drive_dialog_screen_save);
    drive_dialog_screen_save.reset();
    return answer;
}
