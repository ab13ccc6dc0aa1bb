// Stands in until the menus are built.
#include "frontend/menus.h"

void main_menu() {}
void psg_menu() {}
void disk_manager() {}
bool confirm_exit() { return true; }

std::string selected_file;
std::string selected_file_type;
std::string save_dir;
