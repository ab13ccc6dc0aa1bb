// The name dialog, the create probe and the yes/no questions, the exit
// question among them as F10 and an exit request ask it.
#include <SDL_keysym.h>

#include "frontend/dialogs.h"
#include "frontend/settings.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "media/snapshots.h"
#include "media/z80_snapshot.h"
#include "menu_fixture.h"

namespace {

// Runs the name dialog on scripted keys and hands back the path it returns, which is empty when
// the dialog was cancelled.
class Dialogs : public MenuTest {
protected:
    // The dialog with the text typed, then the last key.
    std::string dialog(uint8_t mode, const std::vector<KeyChord>& keys) {
        set_ui_key_script(keys);
        std::string name = file_name_dialog(mode);
        // Keys left over mean that an earlier key closed the dialog, so every use also checks
        // which key ends it.
        EXPECT_EQ(ui_key_script_left(), 0u) << "the dialog left before its last key";
        return name;
    }
    std::string typed_name(uint8_t mode, const std::string& text) {
        std::vector<KeyChord> keys = typing(text);
        keys.push_back(key(VK_RETURN));
        return dialog(mode, keys);
    }
};

TEST_F(Dialogs, NameDialogAddsTheDefaultExtensionAndDirectory) {
    // save_dir has no trailing separator here and start_dir has one, so both ways of joining are
    // covered. Mode 1 takes the first directory, mode 2 the second.
    save_dir = dir.file("snaps");
    start_dir = dir.path() + "/";
    slt_loaded = 0;
    EXPECT_EQ(typed_name(1, "GAME"), dir.file("snaps/GAME.z80"));
    // The remembered name includes the added extension but not the directory.
    EXPECT_EQ(saved_file_name, "GAME.z80");
    EXPECT_EQ(typed_name(2, "GAME"), dir.file("GAME.psg"));
    EXPECT_EQ(typed_name(1, "GAME.SNA"), dir.file("snaps/GAME.SNA"));
    EXPECT_EQ(typed_name(2, "TUNE.X"), dir.file("TUNE.X"));
    // A trailing dot already counts as an extension, so nothing is added.
    EXPECT_EQ(typed_name(1, "SP."), dir.file("snaps/SP."));
    // With slt_loaded set the default of mode 1 changes from .z80 to .slt, while mode 2 keeps
    // .psg.
    slt_loaded = 1;
    EXPECT_EQ(typed_name(1, "LEVEL"), dir.file("snaps/LEVEL.slt"));
    EXPECT_EQ(typed_name(2, "LEVEL"), dir.file("LEVEL.psg"));
    save_dir = dir.path() + "/";
    EXPECT_EQ(typed_name(1, "ONE"), dir.file("ONE.slt")) << "no second separator";
}

TEST_F(Dialogs, NameDialogKeys) {
    save_dir = dir.path();
    auto typed = [](const std::string& text) { return typing(text); };
    // Takes the first list by value and returns it extended, so calls can be nested to put keys
    // before and after typed text.
    auto then = [](std::vector<KeyChord> keys, std::vector<KeyChord> more) {
        append(keys, more);
        return keys;
    };
    // Each case runs in mode 1 with slt_loaded not set here, and names without a dot come back
    // with .z80. "1+(#),-.9" keeps its own ending because .9 is taken as the extension.
    const struct {
        const char* what;
        std::vector<KeyChord> keys;
        const char* name;  // without the directory; "" for none
    } cases[] = {
        {"38 characters at most", then(typed(std::string(40, 'A')), {key(VK_RETURN)}), ""},
        {"the space adds nothing", then(typed("A B"), {key(VK_RETURN)}), "AB.z80"},
        {"codes from 33 on", then(typed("1+(#),-.9"), {key(VK_RETURN)}), "1+(#),-.9"},
        {"backspace", then(typed("ABC"), {key(VK_BACK), key(VK_RETURN)}), "AB.z80"},
        {"backspace on nothing", then({key(VK_BACK)}, then(typed("Q"), {key(VK_RETURN)})), "Q.z80"},
        {"Enter on an empty line waits", then({key(VK_RETURN)}, then(typed("X"), {key(VK_RETURN)})), "X.z80"},
        {"extended keys add nothing",
         then({key(VK_UP), key(VK_HOME), {VK_MENU, 'D'}, function_key(1), key(VK_DELETE)}, then(typed("Z"), {key(VK_RETURN)})),
         "Z.z80"},
        {"Esc", then(typed("GAME"), {key(VK_ESCAPE)}), ""},
    };
    for (const auto& c : cases) {
        // A marker that no case produces: after Esc it must still be there, which shows that
        // cancelling leaves the remembered name alone.
        saved_file_name = "before";
        std::string got = dialog(1, c.keys);
        // 40 letters are typed and 38 kept. The table holds "" for this case, which the general
        // check below would read as a cancelled dialog, so it is compared here and skipped there.
        if (std::string(c.what) == "38 characters at most") {
            EXPECT_EQ(got, dir.file(std::string(38, 'A') + ".z80")) << c.what;
            continue;
        }
        EXPECT_EQ(got, *c.name ? dir.file(c.name) : "") << c.what;
        EXPECT_EQ(saved_file_name, *c.name ? c.name : "before") << c.what;
    }
}

TEST_F(Dialogs, NameDialogScreen) {
    // A pattern in every cell makes any cell the dialog fails to restore show up in the
    // comparison.
    fill_cells(Row{1}, Col{1}, Height{25}, Width{80}, Attr{0x17}, 0xB1);
    TextScreenCopy before;
    save_text_screen(before);
    std::vector<KeyChord> keys = typing("GAME");
    keys.push_back(key(VK_ESCAPE));
    set_ui_key_script(keys);
    file_name_dialog(1);
    TextScreenCopy after;
    save_text_screen(after);
    EXPECT_TRUE(before == after) << "the screen under the dialog comes back";

    // Without a closing key the run stops while the dialog is still open, so its cells can be
    // examined.
    run_until_keys_run_out([] { file_name_dialog(1); }, typing("GAME"));
    EXPECT_EQ(read_screen_text(Row{8}, Col{24}, Width{32}), " Enter snapshot file name here: ");
    EXPECT_EQ(get_cell_attr(Row{8}, Col{24}).value, 0x5F);
    EXPECT_EQ(get_cell_char(Row{8}, Col{19}), 0xDA);
    EXPECT_EQ(read_screen_text(Row{10}, Col{21}, Width{6}), "GAME  ");
    // The input field covers columns 21-58, one for each of the 38 characters. GAME fills 21-24 in
    // one attribute, the unused rest from 25 on has another, and column 59 belongs to the dialog
    // again.
    EXPECT_EQ(get_cell_attr(Row{10}, Col{24}).value, 0x1F);
    EXPECT_EQ(get_cell_attr(Row{10}, Col{25}).value, 0x1E);
    EXPECT_EQ(get_cell_attr(Row{10}, Col{58}).value, 0x1E);
    EXPECT_EQ(get_cell_attr(Row{10}, Col{59}).value, 0x5F);
}

TEST_F(Dialogs, CreateProbeNeverTruncatesAndLeavesNothingBehind) {
    write_file_text(dir.file("KEEP.Z80"), "precious");
    EXPECT_TRUE(can_create_file(dir.file("KEEP.Z80")));
    EXPECT_TRUE(can_create_file(dir.file("keep.z80"))) << "found by case";
    // "precious" is 8 bytes long, so the size shows that neither probe emptied the file.
    EXPECT_EQ(read_file_bytes(dir.file("KEEP.Z80")).size(), 8u);
    EXPECT_TRUE(can_create_file(dir.file("NEW.TAP")));
    // The probe may have to create the file to find out, but it must be gone again afterwards.
    EXPECT_FALSE(std::filesystem::exists(dir.file("NEW.TAP")));
    EXPECT_TRUE(can_create_file(""));
    // The probe does not create missing parent directories, and below a directory itself is
    // refused as a file name.
    EXPECT_FALSE(can_create_file(dir.file("missing/GAME.z80")));
    EXPECT_FALSE(can_create_file(dir.path()));
}

TEST_F(Dialogs, ConfirmAnswers) {
    // The last key of each case is the one that answers, and all keys before it must be ignored.
    // Alt+N, for instance, is no answer, so the Esc after it decides.
    const struct {
        std::vector<KeyChord> keys;
        bool yes;
    } cases[] = {
        {{key('Y')}, true},
        {{key(VK_RETURN)}, true},
        {{key('N')}, false},
        {{key(VK_ESCAPE)}, false},
        {{{VK_SHIFT, uint8_t(VK_F1 + 5)}, key('N')}, false},  // Shift+F6 is extended 0x59, the code of Y
        {{{VK_SHIFT, uint8_t(VK_F1 + 5)}, key('Y')}, true},
        {{function_key(1), key(VK_UP), key('5'), key('A'), key(VK_SPACE), key(VK_RETURN)}, true},
        {{{VK_MENU, 'N'}, key(VK_ESCAPE)}, false},
    };
    for (const auto& c : cases) {
        set_ui_key_script(c.keys);
        EXPECT_EQ(confirm_delete(), c.yes) << c.keys.size() << " keys";
        EXPECT_EQ(ui_key_script_left(), 0u);
    }
}

TEST_F(Dialogs, ExitQuestionOnItsOwnBackground) {
    // The empty script stops the run at the first poll, with the question already drawn.
    run_until_keys_run_out([] { confirm_exit(); }, {});
    EXPECT_EQ(read_screen_text(Row{1}, Col{1}, Width{11}), " Ferroglyph");
    // The text takes 16 columns and the blanks 64, which fills the row of 80.
    EXPECT_EQ(screen_row(25), " Confirmation..." + std::string(64, ' '));
    EXPECT_EQ(get_cell_attr(Row{25}, Col{80}).value, 0x20);
    EXPECT_EQ(read_screen_text(Row{13}, Col{25}, Width{23}), "     REALLY EXIT? (Y/N)");
    // Interior rows 12-14, columns 23-57; the shadow two columns right and a
    // row below.
    EXPECT_EQ(get_cell_char(Row{11}, Col{22}), 0xDA);
    // The frame lies one cell outside the interior, from row 11, column 22 to row 15, column 58.
    EXPECT_EQ(get_cell_char(Row{15}, Col{58}), 0xD9);
    EXPECT_EQ(get_cell_attr(Row{14}, Col{57}).value, 0x5A);
    EXPECT_EQ(get_cell_attr(Row{12}, Col{59}).value, 0x07);
    EXPECT_EQ(get_cell_attr(Row{16}, Col{60}).value, 0x07);
    // The frame's columns 22-58 moved two to the right give 24-60 for the shadow's bottom row.
    // Column 24 is therefore its first cell, and column 23 still shows the background.
    EXPECT_EQ(get_cell_attr(Row{16}, Col{24}).value, 0x07);
    EXPECT_EQ(get_cell_attr(Row{16}, Col{23}).value, 0x17);
}

// The key that answers is gone from the key state afterwards, so that the
// caller's next poll does not take it as well.
TEST_F(Dialogs, TheAnsweringKeyIsNotSeenTwice) {
    // Removes the script altogether, so that the question reads the host key state fed below. An
    // empty script would still be in charge and fail the first poll.
    clear_ui_key_script();
    for (int sym : {SDLK_RETURN, SDLK_y, SDLK_n}) {
        reset_host_keyboard();
        feed_host_key_event(sym, true);
        EXPECT_EQ(confirm_delete(), sym != SDLK_n);
        uint8_t state[256];
        read_host_key_state(state);
        // All 256 entries are checked, since one host key may set more than one of them.
        for (int vk = 0; vk < 256; ++vk) ASSERT_EQ(state[vk], 0) << "key " << vk << " after " << sym;
    }
    reset_host_keyboard();
}

// F10 and an exit request with CONFIRMEXIT on: yes ends the program, no
// goes back to the machine.
TEST_F(Dialogs, QuittingAsksFirstWhenConfirmExitIsOn) {
    // Both ways must behave alike except for the message they quit with.
    const struct {
        const char* what;
        void (*ask)();
    } ways[] = {
        {"F10", [] {
             host_keys[VK_F10] = KEY_DOWN;
             check_hot_keys();
         }},
        {"exit request", [] {
             exit_requested = 1;
             handle_exit_request();
         }},
    };
    confirm_exit_enabled = 1;
    for (const auto& way : ways) {
        // After a no, the request and the F10 state must both be cleared, or the next check would
        // ask again.
        set_ui_key_script({key('N')});
        way.ask();
        EXPECT_EQ(ui_key_script_left(), 0u) << way.what;
        EXPECT_EQ(exit_requested, 0) << way.what;
        EXPECT_EQ(host_keys[VK_F10], 0) << way.what;
        set_ui_key_script({key('Y')});
        // Quitting ends in fatal_error, whose hook throws here. Reaching the line after the call
        // therefore means that the program would have gone on.
        try {
            way.ask();
            ADD_FAILURE() << way.what << " did not quit";
        } catch (const FatalError& e) {
            EXPECT_STREQ(e.what(), std::string(way.what) == "F10" ? "F10=Quit" : "") << way.what;
        }
    }
    confirm_exit_enabled = 0;
    // The empty script holds no answer, so a question asked here could not be answered with yes.
    set_ui_key_script({});
    host_keys[VK_F10] = KEY_DOWN;
    EXPECT_THROW(check_hot_keys(), FatalError) << "no question without CONFIRMEXIT";
    // The key state is global and would otherwise carry a pressed F10 into later tests.
    host_keys[VK_F10] = 0;
}

}  // namespace
