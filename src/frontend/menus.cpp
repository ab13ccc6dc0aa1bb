/*
 * Runs blocking key loops that draw through the text-screen calls, take one key per turn and act
 * on it until Esc or a final choice ends them. The main menu leads to the file browser, the
 * snapshot save and the tape browser, and hands other keys to the option handlers, which change
 * the sound, joystick and TRDOS globals and redraw the panel. The PSG menu starts and closes
 * recordings. enter_menu and leave_menu bracket the two top-level menus, while the tape browser
 * saves and restores the text screen itself. Results leave through shared globals such as
 * selected_file.
 */
#include "frontend/menus.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "frontend/fatal_error.h"
#include "frontend/sdl_glue.h"
#include "frontend/settings.h"
#include "frontend/tui.h"
#include "machine/devices.h"
#include "machine/frame.h"
#include "machine/video.h"
#include "media/snapshots.h"
#include "media/tape.h"
#include "media/wd1793.h"
#include "media/z80_snapshot.h"
#include "monitor/monitor_state.h"
#include "platform/host_keyboard.h"
#include "sound/dac.h"
#include "sound/psg.h"
#include "sound/psg_log.h"
#include "sound/real_ay.h"
#include "sound/sound_output.h"

std::string selected_file;
std::string selected_file_type;
std::string save_dir;
std::string entered_file_name;
uint8_t browser_filter = 1;

uint8_t present_and_poll() {
    present_frame(back_buffer);
    uint8_t code = poll_ui_key(key_extended);
    clear_host_keys();
    return code;
}

// Entries count from 1 and the cursor stops at both ends instead of wrapping. The comparisons come
// before the unsigned subtractions, which would otherwise wrap to a huge number. With page 17,
// Page Up takes 20 to 3 and 17 to 1; Page Down from 10 in a list of 20 gives min(27, 20) = 20.
bool move_cursor(uint8_t code, uint32_t& cursor, uint32_t last, uint32_t page) {
    // An empty list counts as one entry, so the cursor never becomes 0.
    last = std::max<uint32_t>(last, 1);
    switch (code) {
    case UI_KEY_UP: cursor = cursor > 1 ? cursor - 1 : 1; break;
    case UI_KEY_PAGE_UP: cursor = cursor > page ? cursor - page : 1; break;
    case UI_KEY_DOWN: cursor = std::min(cursor + 1, last); break;
    case UI_KEY_PAGE_DOWN: cursor = std::min(cursor + page, last); break;
    case UI_KEY_HOME: cursor = 1; break;
    case UI_KEY_END: cursor = last; break;
    default: return false;
    }
    return true;
}

namespace {

// Serves as the number of visible rows and as the page step, and must match the height of the list
// box drawn in tape_browser.
constexpr uint32_t TAPE_LIST_ROWS = 17;

// Does nothing while the monitor is active. leave_menu makes the same test, so monitor_active has
// to keep its value while a menu is open or the two halves no longer pair up.
void enter_menu() {
    if (monitor_active) return;
    prepare_leds_for_menu();
    prepare_video_for_menu();
}

void leave_menu() {
    if (!monitor_active) restore_screen_after_menu();
}

// Strings shorter than three characters come back whole, because size() - 3 would wrap and make
// substr throw. "game.z80" gives "z80" and "game.sp" gives ".sp".
std::string last_three(const std::string& s) { return s.substr(s.size() < 3 ? 0 : s.size() - 3); }

// ---- Option keys ----

// Render mode = base + chip + 2 x layout index (ACB 0, ABC 1, BAC 2).
std::optional<uint8_t> render_mode_base(uint8_t mode) {
    switch (mode) {
    case SOUND_MONO8: return 0;
    case SOUND_OFF:
    case SOUND_STEREO16:
    case 4:
    case 6:
    case 8: return PSG_MODES_STEREO16;
    case SOUND_STEREO8: return 8;
    case SOUND_STEREO16_88K: return PSG_MODES_STEREO16_88K;
    default: return mode >= 0x40 ? std::optional<uint8_t>(20) : std::nullopt;
    }
}

// ACB and mono both give 0, so a caller for whom mono matters has to rule it out first.
uint8_t layout_index(uint8_t layout) { return layout == STEREO_ABC ? 1 : layout == STEREO_BAC ? 2 : 0; }

const char* layout_text(uint8_t layout) {
    return layout == STEREO_ABC ? "ABC" : layout == STEREO_ACB ? "ACB" : "BAC";
}

// With base 8, the YM chip and layout BAC this selects 8 + 1 + 2 x 2 = 13. ym_chip is read here,
// so a chip change must be stored before the call.
void select_render_mode(uint8_t base, uint8_t layout) {
    select_psg_render_mode(uint8_t(base + (ym_chip ? 1 : 0) + 2 * layout_index(layout)));
}

void cycle_joystick() { joystick_type = joystick_type >= 3 ? 0 : uint8_t(joystick_type + 1); }

void cycle_stereo_layout() {
    // Mono is not part of the cycle ABC, ACB, BAC, ABC, so F5 can neither enter nor leave it.
    if (stereo_layout == STEREO_MONO) return;
    uint8_t next = stereo_layout == STEREO_ABC ? STEREO_ACB : stereo_layout == STEREO_ACB ? STEREO_BAC : STEREO_ABC;
    set_ay_layouts(layout_text(next));
    // The mono mode keeps its layout.
    if ((sound_mode & 1) && sound_mode != SOUND_STEREO8) return;
    stereo_layout = next;
    // A sound mode without a base still takes the new layout; only the render mode stays as it
    // was.
    if (auto base = render_mode_base(sound_mode)) select_render_mode(*base, next);
}

// The chip type is passed on first, as the opposite of the current ym_chip. ym_chip itself is
// flipped per sound mode, and always before a render mode is selected, since the mode number
// includes it.
void toggle_music_chip() {
    set_emulated_chip_type(ym_chip == 0 ? 1 : 0);
    auto toggle = [] { ym_chip = ym_chip ? 0 : 1; };
    switch (sound_mode) {
    case SOUND_OFF: toggle(); break;
    case SOUND_MONO8:
        toggle();
        // The mono render modes are just 0 for AY and 1 for YM, with no layout term.
        select_psg_render_mode(ym_chip ? 1 : 0);
        break;
    case SOUND_STEREO16:
    case SOUND_STEREO8:
    case 4:
    case 6:
    case 8:
    case SOUND_STEREO16_88K:
    case 0x40:
    case 0x80:
        // The dereference below relies on render_mode_base knowing each mode listed above; a mode
        // added here needs a base there too. 0x40 and 0x80 get 20 from its default branch.
        if (stereo_layout >= STEREO_ABC && stereo_layout <= STEREO_BAC) {
            toggle();
            select_render_mode(*render_mode_base(sound_mode), stereo_layout);
        }
        break;
    default: break;
    }
}

void toggle_soundrive() {
    soundrive_enabled = soundrive_unlocked = soundrive_enabled ? 0 : 1;
    soundrive_active = 0;
    // Levels and last samples are cleared when switching on as well as off, so nothing from an
    // earlier use carries over into the next.
    std::fill(std::begin(soundrive_levels), std::end(soundrive_levels), uint8_t(0));
    std::fill(std::begin(soundrive_last_samples), std::end(soundrive_last_samples), 0u);
}

void toggle_trdos_traps() {
    // The new state is worked out once, so that the ROM patches, the index pulse and the flag all
    // end up the same.
    bool on = !trdos_traps;
    set_trdos_rom_patches(on);
    set_index_pulse(on);
    trdos_traps = on ? 1 : 0;
}

// F4 ... F9 by their codes alone.
bool serve_option_key(uint8_t code) {
    switch (code) {
    case UI_KEY_F4: cycle_joystick(); break;
    case UI_KEY_F5: cycle_stereo_layout(); break;
    case UI_KEY_F6: toggle_music_chip(); break;
    case UI_KEY_F7: covox_enabled = covox_enabled ? 0 : 1; break;
    case UI_KEY_F8: toggle_soundrive(); break;
    case UI_KEY_F9: toggle_trdos_traps(); break;
    default: return false;
    }
    // Reached only after a handled key; the panel call also presents the frame, so the change
    // shows at once.
    draw_option_panel();
    return true;
}

// ---- Main menu items ----

void save_snapshot() {
    entered_file_name.clear();
    // Asks again until the name can be created or the dialog returns an empty one, which cancels
    // the save.
    do {
        entered_file_name = file_name_dialog(1);
    } while (!entered_file_name.empty() && !can_create_file(entered_file_name));
    const std::string& name = entered_file_name;
    if (name.empty()) return;
    // The last three characters choose the format, in all lower or all upper case; anything else,
    // such as "Sna", writes no file. The two-letter extension is therefore compared together with
    // its dot.
    std::string end = last_three(name);
    if (end == "z80" || end == "Z80") save_z80(name, false);
    else if (end == "slt" || end == "SLT") save_z80(name, slt_loaded != 0);
    else if (end == "sna" || end == "SNA") save_sna(name);
    else if (end == "prg" || end == "PRG") save_prg(name);
    else if (end == "ach" || end == "ACH") save_ach(name);
    else if (end == "sit" || end == "SIT") save_sit(name);
    else if (end == ".sp" || end == ".SP") save_sp(name);
}

void draw_main_menu() {
    draw_desktop();
    write_text(Row{24}, Col{1}, Attr{0x20},
               "   F4 - Joystick type   F5 - Stereo mode   F6 - Music chip   F7 - Covox On/off       ");
    write_text(Row{25}, Col{1}, Attr{0x20},
               "            F8 - SounDrive On/Off         F9 - TRDOS trap mode on/off           ");
    draw_box(Row{8}, Col{20}, Height{3}, Width{40}, Attr{0x70}, LineStyle::SINGLE, ' ');
    draw_drop_shadow(Row{8}, Col{20}, Height{3}, Width{40});
    write_text_centered(Row{8}, Col{40}, Attr{0x70}, "Load Snapshot/Open Tape file");
    write_text_centered(Row{9}, Col{40}, Attr{0x70}, "Save Snapshot");
    write_text_centered(Row{10}, Col{40}, Attr{0x70}, "Browse tape");
    // Comes last because it presents the frame, and with it everything drawn above.
    draw_option_panel();
}

// ---- PSG menu items ----

void close_psg_recording() {
    // Returning early lets create_psg_recording call this whether or not a recording is running.
    if (!psg_log_active) return;
    // The recorder flushes a full buffer itself; more can only be a fault.
    if (psg_log_count > PSG_LOG_BUFFER_SIZE) fatal_error("Internal error \"PSG buffer overflow\"");
    finish_psg_log();
}

void create_psg_recording() {
    do {
        entered_file_name = file_name_dialog(2);
    } while (!entered_file_name.empty() && !can_create_file(entered_file_name));
    if (entered_file_name.empty()) return;
    // The running recording is closed only once a new name is settled, so cancelling the dialog
    // leaves it going.
    close_psg_recording();
    start_psg_log(entered_file_name, psg_log_extended ? PSG_HEADER_EPSG_MENU : PSG_HEADER_PSG);
}

}  // namespace

void main_menu() {
    enter_menu();
    // Emptied first, so that a name found here after file_browser can only come from this visit.
    selected_file.clear();
    entered_file_name.clear();
    uint32_t item = 1;
    draw_main_menu();
    for (;;) {
        // All three rows get the plain colour before the current one is highlighted, which removes
        // the previous bar. Item 2 lies on row 7 + 2 = 9.
        set_cells_attr(Row{8}, Col{20}, Height{3}, Width{40}, Attr{0x70});
        set_cells_attr(Row{7 + item}, Col{20}, Height{1}, Width{40}, Attr{0x1F});
        uint8_t code = present_and_poll();
        if (code == UI_KEY_ESC) break;
        if (code == UI_KEY_ENTER) {
            if (item == 1) {
                browser_filter = 1;
                file_browser(1);
                // A chosen file ends the menu so the caller can load it; without one the menu
                // carries on.
                if (!selected_file.empty()) break;
            } else if (item == 2) {
                save_snapshot();
            } else if (tape_data) {
                tape_browser();
            }
            continue;
        }
        // Cursor codes count only with key_extended set. Without it the same code falls through to
        // serve_option_key, which ignores codes it does not know.
        if (key_extended && move_cursor(code, item, 3, 5)) continue;
        serve_option_key(code);
    }
    leave_menu();
}

void draw_option_panel() {
    static constexpr const char* joysticks[] = {"Cursor    ", "Kempston  ", "Sinclair 1", "Sinclair 2"};
    static constexpr const char* layouts[] = {"None", "ABC", "ACB", "BAC"};
    auto on_off = [](uint8_t v) { return v ? "On" : "Off"; };
    const Attr a{0x5A};
    // Redrawing the box blanks the old values, so a shorter text leaves no remains of a longer
    // one.
    draw_box(Row{16}, Col{26}, Height{6}, Width{28}, a, LineStyle::SINGLE, ' ');
    write_text(Row{16}, Col{28}, a, "Joystick    :");
    if (joystick_type < 4) write_text(Row{16}, Col{42}, a, joysticks[joystick_type]);
    write_text(Row{17}, Col{28}, a, "AY/YM Stereo:");
    // With sound off and no real AY the panel shows "None", whatever stereo_layout holds.
    if (sound_mode != SOUND_OFF || real_ay_enabled) {
        if (stereo_layout < 4) write_text(Row{17}, Col{42}, a, layouts[stereo_layout]);
    } else {
        write_text(Row{17}, Col{42}, a, "None");
    }
    write_text(Row{18}, Col{28}, a, "Music chip  :");
    write_text(Row{18}, Col{42}, a, ym_chip ? "YM" : "AY");
    write_text(Row{19}, Col{28}, a, "Covox       :");
    write_text(Row{19}, Col{42}, a, on_off(covox_enabled));
    write_text(Row{20}, Col{28}, a, "SounDrive   :");
    write_text(Row{20}, Col{42}, a, on_off(soundrive_enabled));
    write_text(Row{21}, Col{28}, a, "TRDOS traps :");
    write_text(Row{21}, Col{42}, a, on_off(trdos_traps));
    present_frame(back_buffer);
}

void tape_browser() {
    auto saved = std::make_unique<TextScreenCopy>();
    save_text_screen(*saved);
    entered_file_name.clear();
    // A cursor left from a longer tape would point past this one's blocks.
    tape_block_cursor = std::clamp<uint32_t>(tape_block_cursor, 1, std::max<uint32_t>(tape_block_count, 1));

    draw_desktop();
    const Attr frame{0x7F};
    draw_box(Row{3}, Col{12}, Height{1}, Width{57}, frame, LineStyle::DOUBLE, ' ');
    draw_box(Row{5}, Col{12}, Height{17}, Width{57}, frame, LineStyle::DOUBLE, ' ');
    fill_cells(Row{3}, Col{13}, Height{1}, Width{55}, Attr{0x20}, ' ');
    write_text(Row{3}, Col{13}, Attr{0x20}, "Block N          Offset      Size");
    write_text(Row{4}, Col{11}, frame, "\xCC");
    write_text(Row{4}, Col{69}, frame, "\xB9");
    draw_drop_shadow(Row{5}, Col{12}, Height{17}, Width{57});
    fill_cells(Row{24}, Col{1}, Height{2}, Width{80}, Attr{0x20}, ' ');
    write_text(Row{25}, Col{4}, Attr{0x20}, "F4 - Unload VOC/WAV");
    fill_cells(Row{24}, Col{13}, Height{1}, Width{55}, Attr{0x1E}, ' ');
    write_text(Row{24}, Col{13}, Attr{0x1E}, "TAPE FILE LOADED: ");

    for (;;) {
        // This call presents the frame too, so the loop polls directly instead of going through
        // present_and_poll.
        draw_tape_block_list(tape_block_cursor);
        uint8_t code = poll_ui_key(key_extended);
        clear_host_keys();
        if (code == UI_KEY_ESC) break;
        if (code == UI_KEY_ENTER) {
            // With no blocks there is nothing to start, so Enter is ignored and the browser stays
            // open.
            if (tape_block_count == 0) continue;
            start_tape_playback(tape_block_cursor);
            break;
        }
        if (code == UI_KEY_F4) {
            if (tape_data) release_tape_data();
            // Playback is stopped even when there was no tape data to release.
            tape_playing = 0;
            break;
        }
        move_cursor(code, tape_block_cursor, tape_block_count, TAPE_LIST_ROWS);
    }
    restore_text_screen(*saved);
}

void draw_tape_block_list(uint32_t cursor) {
    uint32_t count = tape_block_count;
    uint32_t c = std::clamp<uint32_t>(cursor, 1, std::max<uint32_t>(count, 1));
    // The window scrolls only when the cursor passes the last row, and then keeps it there. Cursor
    // 17 shows blocks from 1; cursor 18 gives 18 - 16 = 2, so blocks 2 to 18.
    uint32_t first = c < TAPE_LIST_ROWS + 1 ? 1 : c - (TAPE_LIST_ROWS - 1);
    // tape_blocks is indexed from 1. With a count of 0 the loop ends at once and no row is drawn.
    for (uint32_t i = 0; i < TAPE_LIST_ROWS && first + i <= count; ++i) {
        Row row{5 + i};
        uint32_t b = first + i;
        const TapeBlock& block = tape_blocks[b];
        fill_cells(row, Col{13}, Height{1}, Width{55}, Attr{0x3E}, ' ');
        Attr a{b == c ? 0x3E : 0x30};
        write_text(row, Col{13}, a, block.name);
        write_text(row, Col{30}, a, std::to_string(block.offset));
        write_text(row, Col{42}, a, std::to_string(block.size));
        // Marks the block at the play position, except under the cursor, whose own colour wins.
        if (b != c && block.offset == tape_play_offset) set_cells_attr(row, Col{13}, Height{1}, Width{55}, Attr{0x4E});
    }
    present_frame(back_buffer);
}

void psg_menu() {
    enter_menu();
    entered_file_name.clear();
    uint32_t item = 1;
    draw_desktop();
    draw_box(Row{10}, Col{20}, Height{2}, Width{40}, Attr{0x70}, LineStyle::SINGLE, ' ');
    draw_drop_shadow(Row{10}, Col{20}, Height{2}, Width{40});
    write_text_centered(Row{10}, Col{40}, Attr{0x70}, "Create  PSG  file");
    write_text_centered(Row{11}, Col{40}, Attr{0x70}, "Close PSG file");
    for (;;) {
        fill_cells(Row{25}, Col{1}, Height{1}, Width{80}, Attr{0x20}, ' ');
        set_cells_attr(Row{10}, Col{20}, Height{3}, Width{40}, Attr{0x70});
        set_cells_attr(Row{9 + item}, Col{20}, Height{1}, Width{40}, Attr{0x1F});
        uint8_t code = present_and_poll();
        if (code == UI_KEY_ESC) break;
        if (code == UI_KEY_ENTER) {
            if (item == 1) create_psg_recording();
            else close_psg_recording();
            continue;
        }
        // With two items a page step of 5 always lands on the first or the last.
        move_cursor(code, item, 2, 5);
    }
    leave_menu();
}
