// The menus the frame end opens (F1 main menu with its option panel and
// tape browser, F2 PSG recording, F3 disk manager), the exit question, and
// the file browser and the dialogs they call. Each runs its own key loop on
// the text screen while the emulation stands still.
#pragma once
#include <cstdint>
#include <string>

// On return selected_file holds the file chosen under "Load Snapshot/Open
// Tape file" (its type in selected_file_type), or is empty; the caller loads
// it. Saving a snapshot and the option keys are done inside.
void main_menu();
void draw_option_panel();
// The blocks of the loaded VOC or WAV tape: start playback at one, or unload.
void tape_browser();
void draw_tape_block_list(uint32_t cursor);
// Starts and stops a PSG (or, with EXTPSG, EPSG) recording.
void psg_menu();

void disk_manager();
bool confirm_exit();  // true when "REALLY EXIT?" is answered yes

// The file browser: mode 1 snapshots and tapes, mode 3 disk images. A chosen
// file goes to selected_file; otherwise selected_file is left alone.
void file_browser(uint8_t mode);
// The name to save under (mode 1 snapshot, mode 2 PSG recording) with its
// directory, or "" for Esc.
std::string file_name_dialog(uint8_t mode);
// True when a file of that name can be opened for writing; "" is accepted.
bool can_create_file(const std::string& name);

// The file browser's hand-over: the chosen file's full path (empty = none)
// and the upper-case last three characters of it.
extern std::string selected_file;
extern std::string selected_file_type;
// Where the save dialog puts a name without a directory; start-up and the
// main menu's loads set it to snap_dir.
extern std::string save_dir;
// The save dialog's name buffer; the menus empty it when they open.
extern std::string entered_file_name;
// What the file browser lists: 1 snapshots and tapes, 2 disk images.
extern uint8_t browser_filter;

// Shared by the menus' key loops: present back_buffer, poll one key into
// key_extended and clear the key state, so that a held key comes back only
// at the typematic rate.
uint8_t present_and_poll();
// Up, Down, Page Up, Page Down, Home and End over entries 1 ... last (at
// least 1), a page being `page` entries; false for any other code.
bool move_cursor(uint8_t code, uint32_t& cursor, uint32_t last, uint32_t page);
