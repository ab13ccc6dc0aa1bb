// Stand-ins until the disk manager, the exit question, the file browser and
// the dialogs are built.
#include "frontend/menus.h"

#include <cctype>

#include "media/snapshots.h"

// Used up by one file_browser call; while empty, the browser acts as if nothing was chosen.
std::string stand_in_browser_choice;
std::vector<std::string> stand_in_typed_names;

void disk_manager() {}
bool confirm_exit() { return true; }

void file_browser(uint8_t) {
    if (stand_in_browser_choice.empty()) return;
    selected_file = stand_in_browser_choice;
    stand_in_browser_choice.clear();
    selected_file_type = selected_file.substr(selected_file.size() < 3 ? 0 : selected_file.size() - 3);
    // The cast matters because toupper is undefined for negative char values.
    for (char& c : selected_file_type) c = char(std::toupper(uint8_t(c)));
}

std::string file_name_dialog(uint8_t) {
    // An empty list answers like Esc, which also ends the callers' retry loops.
    if (stand_in_typed_names.empty()) return "";
    std::string name = stand_in_typed_names.front();
    stand_in_typed_names.erase(stand_in_typed_names.begin());
    size_t slash = name.rfind('/');
    // Only the part after the last slash is kept: "snaps/a.z80" gives "a.z80".
    saved_file_name = slash == std::string::npos ? name : name.substr(slash + 1);
    return name;
}

bool can_create_file(const std::string&) { return true; }
