// The small dialogs of the text user interface (file_name_dialog,
// can_create_file and confirm_exit are declared with the menus): the yes/no
// question and one-line message boxes.
#pragma once
#include <cstdint>
#include <string>

constexpr size_t FILE_NAME_MAX = 38;

// "<message> (Y/N)" in a box; true for Enter or Y. With overlay 0 the
// dialog paints the menu background first, with 1 it draws over the screen.
bool confirm_dialog(uint8_t overlay, const std::string& message);
bool confirm_delete();  // "DELETE FILE?" over the file browser

// A one-line message in a box until a key is pressed; the screen under it
// comes back afterwards.
void show_message_box(const std::string& text);
