// The file browser (file_browser itself is declared with the menus) and its
// drive dialog: 14 entries of the current directory at a time with a cursor
// bar, type-ahead, directories, deletion and drive changes.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "frontend/dir_list.h"
#include "frontend/tui.h"

constexpr uint32_t BROWSER_ROWS = 14;
constexpr size_t BROWSER_TYPED_MAX = 40;

// Where the browser of each mode (1 snapshots, 3 disks) left its cursor.
extern uint32_t browser_cursor_snap;
extern uint32_t browser_cursor_disk;
// The directory each mode last used on each drive, by drive number (A = 1).
extern std::string drive_snap_dirs[27];
extern std::string drive_trd_dirs[27];

// Filled by get_host_drives: usable drive numbers, by number and as a
// 1-based list in letter order.
extern uint8_t host_drive_valid[27];
extern uint8_t host_drive_list[27];
extern uint8_t host_drive_count;

// The screen under the browser (and under the name dialog, which never runs
// inside it), and under the drive dialog.
extern std::unique_ptr<TextScreenCopy> ui_screen_save;
extern std::unique_ptr<TextScreenCopy> drive_dialog_screen_save;

// As start-up leaves them: snapshots and tapes listed, both cursors 1, no
// directory remembered.
void reset_file_browser_state();

// Paints rows 5-18 from the list and returns the entry under the cursor
// (nullptr for an empty list).
const FileListEntry* draw_file_list(uint32_t cursor);

void get_host_drives();
// The chosen position in host_drive_list, or 0xFF for Esc.
uint8_t choose_drive_dialog();
