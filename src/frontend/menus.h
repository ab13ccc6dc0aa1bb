// The main menu, the PSG recording menu, the disk manager and the exit question.
#pragma once

void main_menu();
void psg_menu();
void disk_manager();
bool confirm_exit();  // true when "REALLY EXIT?" is answered yes

#include <string>
// The file browser's hand-over: the chosen file's full path (empty = none)
// and the upper-case last three characters of it.
extern std::string selected_file;
extern std::string selected_file_type;
// Where the file browser saves to; start-up and the main menu set it to snap_dir.
extern std::string save_dir;
