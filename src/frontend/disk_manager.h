// The disk manager (F3; disk_manager itself is declared with the menus): the
// four Beta 128 drives with their disks, inserted through the file browser,
// removed, write-protected and saved back to their files.
#pragma once
#include <cstdint>

extern uint8_t disk_manager_cursor;  // 0-3, the drive used last
extern uint8_t drive_memory_ok[4];   // the free-memory test passed once for the drive

// Paints the four drive rows, the cursor's highlighted, and presents them.
void draw_drive_table(uint8_t cursor);
// Before a drive's image is removed or replaced. Changes not saved with F9
// are dropped without a question.
void check_modified_disk(uint8_t drive);
void show_trd_memory_error();
