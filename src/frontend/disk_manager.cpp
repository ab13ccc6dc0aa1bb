/*
 * Runs the screen on which disks are inserted, removed, write-protected and saved for four drives.
 * disk_manager loops over drawing the table, polling a key and acting on the drive under the
 * cursor, until Esc or a completed insertion ends it. The per-drive arrays are the shared state:
 * the helpers change them, and draw_drive_table reads them afresh on each pass, so a change shows
 * without further work.
 */
#include "frontend/disk_manager.h"

#include <cstring>

#include "frontend/dialogs.h"
#include "frontend/file_browser.h"
#include "frontend/files.h"
#include "frontend/menus.h"
#include "frontend/sdl_glue.h"
#include "frontend/settings.h"
#include "frontend/tui.h"
#include "machine/devices.h"
#include "machine/video.h"
#include "media/disk_images.h"
#include "monitor/monitor_state.h"
#include "platform/host_directory.h"

uint8_t disk_manager_cursor;
uint8_t drive_memory_ok[4];

namespace {

constexpr uint8_t LAST_DRIVE = 3;
constexpr Col FILE_NAME_COLUMN{26};
// Covers columns 26 to 55, which stops short of the write-protect text at column 59.
constexpr Width FILE_NAME_WIDTH{30};

void draw_disk_manager() {
    draw_desktop();
    draw_box(Row{10}, Col{4}, Height{4}, Width{74}, Attr{0x70}, LineStyle::SINGLE, ' ');
    draw_drop_shadow(Row{10}, Col{4}, Height{4}, Width{74});
    write_text(Row{25}, Col{1}, Attr{0x20},
               "        F4 - Remove disk  F6 - Write Protection On/Off  F9 - Save disk          ");
}

// True when a disk was chosen: the menu then closes.
bool insert_disk(uint8_t d) {
    browser_filter = 2;
    file_browser(3);
    if (selected_file.empty()) return false;
    if (selected_file_type == "SCL" || selected_file_type == "TRD") {
        check_modified_disk(d);
        // Comes before loading because the load replaces the drive's image.
        if (!drive_memory_ok[d]) {
            // A passed test is remembered for the drive and not repeated. A failed one leaves the
            // flag at 0, so nothing is loaded now and the next insertion tests again.
            if (has_free_memory(TRD_IMAGE_SIZE)) drive_memory_ok[d] = 1;
            else show_trd_memory_error();
        }
        if (drive_memory_ok[d]) {
            if (selected_file_type == "SCL") load_scl(selected_file, d);
            else load_trd(selected_file, d);
        }
    }
    return true;
}

void remove_disk(uint8_t d) {
    if (!drive_present[d]) return;
    check_modified_disk(d);
    eject_disk(d);
    // With the path empty, save_disk returns at once for this drive.
    drive_path[d].clear();
}

// A disk that could not be written keeps its modified mark, and the old
// file stays as it was.
void save_disk(uint8_t d) {
    if (drive_path[d].empty()) return;
    // A file that does not exist yet cannot be read-only, so existence is tested first and such a
    // path goes on to save_trd.
    if (file_exists(drive_path[d]) && host_file_is_read_only(drive_path[d])) {
        show_message_box("IMAGE FILE IS READ-ONLY, NOT SAVED");
        return;
    }
    // Zero means the disk was saved; other values are taken as errno codes for the message.
    if (int error = save_trd(d)) show_message_box(std::string("NOT SAVED: ") + std::strerror(error));
}

}  // namespace

void disk_manager() {
    // With the monitor active, both this preparation and the matching restore at the end are
    // skipped; the two conditions must stay the same.
    if (!monitor_active) {
        prepare_leds_for_menu();
        prepare_video_for_menu();
    }
    entered_file_name.clear();
    // The mask keeps the index within the four-element arrays: 5 would become 1.
    uint8_t d = disk_manager_cursor & LAST_DRIVE;
    draw_disk_manager();
    for (;;) {
        draw_drive_table(d);
        uint8_t code = present_and_poll();
        if (code == UI_KEY_ENTER) {
            disk_manager_cursor = d;
            if (insert_disk(d)) break;
            continue;
        }
        if (code == UI_KEY_ESC) {
            disk_manager_cursor = d;
            break;
        }
        switch (code) {
        // These cases continue the outer loop, so function keys act whether or not key_extended is
        // set; the cursor keys below need it.
        case UI_KEY_F4: remove_disk(d); continue;
        case UI_KEY_F6: drive_write_protect[d] ^= 1; continue;
        case UI_KEY_F9: save_disk(d); continue;
        default: break;
        }
        if (!key_extended) continue;
        if (code == UI_KEY_UP && d > 0) d--;
        else if (code == UI_KEY_DOWN && d < LAST_DRIVE) d++;
        else if (code == UI_KEY_HOME || code == UI_KEY_PAGE_UP) d = 0;
        else if (code == UI_KEY_END || code == UI_KEY_PAGE_DOWN) d = LAST_DRIVE;
    }
    if (!monitor_active) restore_screen_after_menu();
}

void draw_drive_table(uint8_t cursor) {
    const Attr a{0x70};
    for (uint8_t i = 0; i <= LAST_DRIVE; ++i) {
        Row row{10 + i};
        write_text(row, Col{6}, a, std::string("DRIVE ") + char('A' + i) + ":");
        if (drive_present[i]) {
            write_text(row, Col{16}, a, drive_label[i]);
            write_text_cyrillic(row, FILE_NAME_COLUMN, a, host_name_to_cp1251(drive_file_name[i]));
        } else {
            // 7 characters and 55 spaces reach from column 16 to 77, the last column of the box,
            // wiping the label and file name of a removed disk. The write-protect text must
            // therefore be written afterwards.
            write_text(row, Col{16}, a, "No disk" + std::string(55, ' '));
        }
        write_text(row, Col{59}, a, "Write Protect:");
        write_text(row, Col{74}, a, drive_write_protect[i] ? "On " : "Off");
    }
    // The order matters: the base colour first, then the cursor row, then the file names, which
    // take their attribute from column 4 of their row and so follow the highlight.
    set_cells_attr(Row{10}, Col{4}, Height{4}, Width{74}, a);
    set_cells_attr(Row{10 + cursor}, Col{4}, Height{1}, Width{74}, Attr{0x1F});
    // The file names are host names, drawn with the Cyrillic glyphs.
    for (uint8_t i = 0; i <= LAST_DRIVE; ++i)
        set_cells_attr_cyrillic(Row{10 + i}, FILE_NAME_COLUMN, Height{1}, FILE_NAME_WIDTH, get_cell_attr(Row{10 + i}, Col{4}));
    present_frame(back_buffer);
}

void check_modified_disk(uint8_t) {}

// Returns after a key press; insert_disk then skips the load, so the drive keeps the disk it had.
void show_trd_memory_error() {
    entered_file_name.clear();
    show_message_box("FAILED TO ALLOCATE MEMORY FOR TRD");
}
