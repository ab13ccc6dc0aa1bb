/*
 * Runs the monitor's modal boxes, each in its own loop until a key closes it. A box first creates
 * a SavedScreen, then draws, then calls poll_monitor_key over and over, which both shows the
 * screen and fetches a key. The text boxes pass each key to edit_key first and to their own filter
 * only if it was not consumed. The numeric ones hand the finished text to the input_values
 * functions, where an emptied text becomes -1, so Esc needs no separate signal.
 */
#include "monitor/monitor_dialogs.h"

#include <cstring>

#include "frontend/menus.h"
#include "frontend/sdl_glue.h"
#include "frontend/tui.h"
#include "monitor/input_values.h"
#include "platform/host_clock.h"
#include "platform/host_keyboard.h"

namespace {

constexpr uint64_t PRESENT_INTERVAL_NS = 20'000'000;

// A box's copy of the screen, put back when the box closes.
class SavedScreen {
public:
    // Must be constructed before the box draws anything; the destructor then restores the screen
    // on whichever return ends the box.
    SavedScreen() { save_text_screen(copy_); }
    ~SavedScreen() { restore_text_screen(copy_); }
    SavedScreen(const SavedScreen&) = delete;
    SavedScreen& operator=(const SavedScreen&) = delete;

private:
    TextScreenCopy copy_;
};

bool is_hex_digit(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool is_quote(uint8_t c) { return c == '"' || c == '\''; }

// The one-row field of a number box and its text over it.
void draw_field(uint8_t row, uint8_t column, uint8_t cells, const std::string& text) {
    // The whole field is blanked on each pass, or a character removed by Backspace would stay
    // visible.
    fill_cells(Row{row}, Col{column}, Height{1}, Width{cells}, Attr{0x1E}, ' ');
    write_text(Row{row}, Col{column}, Attr{0x1F}, text);
}

// Backspace, Enter and Esc as every text box takes them; true when the box
// is done, with `text` emptied for Esc.
bool edit_key(uint8_t code, std::string& text, bool& done) {
    // The result says that the key was consumed, while `done` says that the box ends. Backspace on
    // empty text is consumed too and does not reach the caller's filter.
    switch (code) {
    case 0x08:
        if (!text.empty()) text.pop_back();
        return true;
    case 0x0D: done = true; return true;
    case 0x1B:
        text.clear();
        done = true;
        return true;
    default: return false;
    }
}

// The number boxes' common loop: a one-row box of seven columns with a
// field of `cells` from column + 1; `accept` appends or ignores a key.
template <class Accept>
std::string number_box(uint8_t column, uint8_t row, uint8_t attr, uint8_t cells, std::string text, Accept accept) {
    SavedScreen saved;
    draw_box(Row{row}, Col{column}, Height{1}, Width{7}, Attr{attr}, LineStyle::SINGLE, ' ');
    for (bool done = false; !done;) {
        draw_field(row, uint8_t(column + 1), cells, text);
        uint8_t code = poll_monitor_key();
        if (!edit_key(code, text, done)) accept(code, text);
    }
    return text;
}

// The keys of the word and byte boxes: "#" only as the first character,
// hexadecimal digits up to `longest` characters.
auto number_keys(size_t longest) {
    return [longest](uint8_t c, std::string& text) {
        // `longest` counts the "#": 5 allows "#FFFF" or "65535", and 3 allows "#FF" or "255".
        if (c == '#') {
            if (text.empty()) text += '#';
        } else if (is_hex_digit(c) && !key_extended && text.size() < longest) {
            text += char(c);
        }
    };
}

}  // namespace

uint8_t poll_monitor_key() {
    static TextScreenCopy shown;
    static uint64_t shown_at;
    static bool shown_once;
    uint64_t now = host_nanos();
    // The comparison shows a changed screen at once, while the timer limits an unchanged one to
    // about 50 presentations a second. shown_once forces the first, when there is no earlier copy
    // to compare with.
    if (!shown_once || std::memcmp(shown.data(), text_screen.cells, shown.size()) != 0 ||
        now - shown_at >= PRESENT_INTERVAL_NS) {
        present_frame(back_buffer);
        save_text_screen(shown);
        shown_at = now;
        shown_once = true;
    }
    // key_extended belongs to the code returned here and is replaced by the next poll, so callers
    // must test it before polling again.
    uint8_t code = poll_ui_key(key_extended);
    clear_host_keys();
    return code;
}

uint8_t run_monitor_menu() {
    static const char* const items[5] = {"Snapshot menu", "PSG menu", "TR-DOS menu", "Generate NMI (Magic)",
                                         "Generate NMI (simple)"};
    entered_file_name.clear();
    SavedScreen saved;
    const Attr attr{0x70};
    draw_box(Row{10}, Col{20}, Height{5}, Width{40}, attr, LineStyle::SINGLE, ' ');
    draw_drop_shadow(Row{10}, Col{20}, Height{5}, Width{40});
    for (uint8_t i = 0; i < 5; i++) write_text_centered(Row{uint8_t(10 + i)}, Col{40}, attr, items[i]);
    uint8_t item = 1;
    for (;;) {
        // Recolouring the whole box removes the old highlight before the new one is set. Items
        // count from 1, so item 1 lies on row 9 + 1 = 10.
        set_cells_attr(Row{10}, Col{20}, Height{5}, Width{40}, attr);
        set_cells_attr(Row{uint8_t(9 + item)}, Col{20}, Height{1}, Width{40}, Attr{0x1F});
        // The extended flag is not looked at: G, H, I, O, P and Q move too.
        switch (poll_monitor_key()) {
        case 0x0D: return item;
        case 0x1B: return MONITOR_MENU_ESC;
        // The selection stops at either end instead of wrapping round.
        case 0x48: item = item > 1 ? uint8_t(item - 1) : 1; break;
        case 0x50: item = item < 5 ? uint8_t(item + 1) : 5; break;
        case 0x47:
        case 0x49: item = 1; break;
        case 0x4F:
        case 0x51: item = 5; break;
        default: break;
        }
    }
}

void show_bad_mnemonic() {
    SavedScreen saved;
    draw_box(Row{9}, Col{25}, Height{3}, Width{20}, Attr{0x40}, LineStyle::SINGLE, ' ');
    write_text(Row{10}, Col{29}, Attr{0x4E}, "BAD MNEMONIC");
    for (;;) {
        uint8_t c = poll_monitor_key();
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        // key_extended is not tested, so a cursor key whose code equals a letter, such as 0x48,
        // closes the note as well.
        if (c == 0x0D || c == 0x1B || c == ' ' || c == '#' || (c >= '0' && c <= '9') || letter) return;
    }
}

bool confirm_remove_breakpoints() {
    SavedScreen saved;
    const Attr attr{0x5A};
    draw_box(Row{12}, Col{24}, Height{3}, Width{32}, attr, LineStyle::SINGLE, ' ');
    draw_drop_shadow(Row{12}, Col{24}, Height{3}, Width{32});
    write_text(Row{13}, Col{26}, attr, " REMOVE BREAKPOINTS (Y/N)?");
    for (;;) {
        uint8_t c = poll_monitor_key();
        if (c == 'Y' || c == 'y') return true;
        if (c == 'N' || c == 'n') return false;
    }
}

std::string input_asm_line(uint8_t first) {
    constexpr uint8_t FIELD = 38;
    SavedScreen saved;
    draw_box(Row{9}, Col{20}, Height{3}, Width{40}, Attr{0x5F}, LineStyle::SINGLE, ' ');
    // The key that opened the box is already the first character of the line, so it isn't lost.
    std::string text(1, char(first));
    for (bool done = false; !done;) {
        draw_field(10, 21, FIELD, text);
        uint8_t code = poll_monitor_key();
        // Enter on an emptied line returns the same empty text as Esc, and the caller can't tell
        // them apart.
        if (edit_key(code, text, done)) continue;
        if (code >= 0x20 && !key_extended && text.size() < FIELD) text += char(code);
    }
    return text;
}

int32_t input_word_value(uint8_t column, uint8_t row, uint8_t attr) {
    // The field starts with "#", so hexadecimal is the default; Backspace removes it for a decimal
    // entry.
    return number_box_value(number_box(column, row, attr, 5, "#", number_keys(5)));
}

int32_t input_byte_value(uint8_t column, uint8_t row, uint8_t attr) {
    return number_box_value(number_box(column, row, attr, 3, "#", number_keys(3)));
}

int32_t input_memory_byte(uint8_t column, uint8_t row, uint8_t attr, uint8_t first_key) {
    // A digit gets the "#" put before it: key 7 starts "#7", and a following F makes "#7F", or
    // 127. A quote stands alone and waits for its character.
    std::string start = is_quote(first_key) ? "" : "#";
    start += char(first_key);
    return memory_box_value(number_box(column, row, attr, 3, start, [](uint8_t c, std::string& text) {
        if (text.size() >= 3 || key_extended) return;
        // After a quote one printable character is taken and the rest ignored: a quote and A give
        // 65.
        if (!text.empty() && is_quote(uint8_t(text[0]))) {
            if (text.size() == 1 && c >= 0x20 && c <= 0x7E) text += char(c);  // the one character
        } else if (c == '#' || is_quote(c)) {
            // Reached with empty text only after Backspace has cleared the field, which lets the
            // user switch between number and character entry.
            if (text.empty()) text += char(c);
        } else if (is_hex_digit(c) || (!text.empty() && text[0] == '#' && c >= '!' && c <= '/')) {
            text += char(c);
        }
    }));
}
