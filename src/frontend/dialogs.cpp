/*
 * Draws the text-mode dialogs that ask for a file name, put a yes/no question or show a message,
 * each in a loop that holds the caller until a key settles it. file_name_dialog and
 * show_message_box copy the text screen first and put it back at the end. confirm_dialog keeps no
 * copy; its overlay argument decides whether a menu background is set up and undone around the
 * question.
 */
#include "frontend/dialogs.h"

#include <algorithm>

#include "frontend/dir_list.h"
#include "frontend/file_browser.h"
#include "frontend/menus.h"
#include "frontend/sdl_glue.h"
#include "machine/devices.h"
#include "machine/startup.h"
#include "machine/video.h"
#include "media/snapshots.h"
#include "media/z80_snapshot.h"
#include "platform/host_directory.h"
#include "platform/host_files.h"
#include "platform/host_keyboard.h"
#include "sound/real_ay.h"
#include "sound/sound_output.h"

namespace {

std::string with_separator(const std::string& directory) {
    return !directory.empty() && directory.back() == '/' ? directory : directory + "/";
}

}  // namespace

// Returns the completed name, or an empty string after Esc. Mode 2 selects the ".psg" extension
// and start_dir; other modes use a snapshot extension and save_dir.
std::string file_name_dialog(uint8_t mode) {
    ui_screen_save = std::make_unique<TextScreenCopy>();
    save_text_screen(*ui_screen_save);
    std::string text, result;
    for (;;) {
        draw_box(Row{9}, Col{20}, Height{3}, Width{40}, Attr{0x5F}, LineStyle::SINGLE, ' ');
        write_text_centered(Row{8}, Col{40}, Attr{0x5F}, " Enter snapshot file name here: ");
        // The box covers columns 20 to 59, so its inside is 21 to 58: exactly the 38 cells of
        // FILE_NAME_MAX. Clearing them on each pass removes the character a backspace took away.
        fill_cells(Row{10}, Col{21}, Height{1}, Width{FILE_NAME_MAX}, Attr{0x1E}, ' ');
        write_text(Row{10}, Col{21}, Attr{0x1F}, text);
        uint8_t code = present_and_poll();
        if (code == UI_KEY_BACKSPACE) {
            if (!text.empty()) text.pop_back();
        } else if (code == UI_KEY_ENTER) {
            if (text.empty()) continue;
            result = text;
            if (!contains_char(text, '.')) result += mode == 2 ? ".psg" : slt_loaded ? ".slt" : ".z80";
            break;
        } else if (code == UI_KEY_ESC) {
            break;
        } else if (!key_extended && code >= 33 && text.size() < FILE_NAME_MAX) {
            text += char(code);
        }
    }
    if (!result.empty()) {
        saved_file_name = host_file_name_of(result);
        // A typed "/" means the user chose the directory, so the name is kept as entered.
        if (!contains_char(result, '/')) result = (mode == 2 ? start_dir : with_separator(save_dir)) + result;
    }
    restore_text_screen(*ui_screen_save);
    ui_screen_save.reset();
    return result;
}

bool can_create_file(const std::string& name) { return name.empty() || host_can_create_file(resolve_host_path(name)); }

bool confirm_dialog(uint8_t overlay, const std::string& message) {
    // For a 12-character message, length is 18 and left is 31, so the box starts at column 23 and
    // is 35 wide, ending at column 57.
    int length = int(message.size()) + 6;
    int left = 40 - length / 2;
    prepare_leds_for_menu();
    if (overlay == 0) {
        prepare_video_for_menu();
        draw_desktop();
        entered_file_name.clear();
        std::string help = " Confirmation...";
        write_text(Row{25}, Col{1}, Attr{0x20}, help + std::string(80 - help.size(), ' '));
    }
    Row row{12};
    Col column{left - 8};
    Height height{3};
    Width width{length + 17};
    draw_box(row, column, height, width, Attr{0x5A}, LineStyle::SINGLE, ' ');
    draw_drop_shadow(row, column, height, width);
    write_text(Row{13}, Col{left - 6}, Attr{0x5A}, "     " + message + " (Y/N)");
    present_frame(back_buffer);
    bool yes;
    for (;;) {
        uint8_t code = poll_ui_key(key_extended);
        // Tested before the code itself, so that an extended key cannot pass for a letter with the
        // same code.
        if (key_extended) continue;
        if (code == UI_KEY_ENTER || code == 'Y' || code == 'y') {
            yes = true;
            break;
        }
        if (code == UI_KEY_ESC || code == 'N' || code == 'n') {
            yes = false;
            break;
        }
    }
    // The answering key is still down: whoever polls next would take it too
    // (Enter after a deletion would open the next entry).
    clear_host_keys();
    // With overlay 1 the box stays on the text screen, and the caller has to repaint what was
    // under it.
    if (overlay == 0) restore_screen_after_menu();
    return yes;
}

bool confirm_exit() {
    mute_real_ay();
    mute_sound_output();
    return confirm_dialog(0, "REALLY EXIT?");
}

bool confirm_delete() { return confirm_dialog(1, "DELETE FILE?"); }

void show_message_box(const std::string& message) {
    std::string text = message.substr(0, TEXT_COLUMNS - 8);
    // A local copy, so a message shown while ui_screen_save is in use leaves that copy alone.
    TextScreenCopy under;
    save_text_screen(under);
    // Up to 33 characters fit the minimum width of 37. A text of 34 gives width 38 and column 21,
    // with two columns free on either side.
    size_t width = std::max<size_t>(37, text.size() + 4);
    Row row{12};
    Col column{40 - int(width / 2)};
    draw_box(row, column, Height{3}, Width{width}, Attr{0x5A}, LineStyle::SINGLE, ' ');
    draw_drop_shadow(row, column, Height{3}, Width{width});
    write_text(Row{13}, Col{column.value + 2}, Attr{0x5A}, text);
    present_frame(back_buffer);
    while (poll_ui_key(key_extended) == 0) {
    }
    clear_host_keys();
    restore_text_screen(under);
}
