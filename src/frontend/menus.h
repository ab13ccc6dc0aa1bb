// Menus and dialogs: what other areas read of them.
#pragma once
#include <string>

// The name confirmed in the save dialog, without its directory.
extern std::string saved_file_name;
