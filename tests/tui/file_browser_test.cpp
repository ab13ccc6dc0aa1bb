// The file browser driven by scripted keys over temporary directories: its
// screen, the cursor window, type-ahead, directories, deletion and drives.
#include "browser_fixture.h"
#include "frontend/settings.h"
#include "frontend/tui_codepages.h"

namespace {

using FileBrowser = BrowserTest;

// The letter pressed together with Alt; alt('D') opens the browser's drive dialog.
KeyChord alt(uint8_t vk) { return {VK_MENU, vk}; }

// The leading zero makes the order by name the order by number, F02 before F10; it holds up to 99
// files.
std::vector<std::string> numbered(int count) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) names.push_back("F" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".TAP");
    return names;
}

TEST_F(FileBrowser, ScreenOfBothModes) {
    // One file for each mode, so each list also shows that the other kind is left out.
    make_files(dir.path(), {"GAME.TAP", "DISK.TRD"});
    // A recognisable background: cells the browser does not touch keep their x, and the shadow can
    // be checked as a dimmed 0x4E.
    fill_cells(Row{1}, Col{1}, Height{25}, Width{80}, Attr{0x4E}, 'x');
    browse(1, {});
    EXPECT_EQ(read_screen_text(Row{1}, Col{1}, Width{3}), "xxx") << "mode 1 draws over the main menu";
    EXPECT_EQ(get_cell_char(Row{4}, Col{11}), 0xC9);
    EXPECT_EQ(get_cell_attr(Row{4}, Col{11}).value, 0x7F);
    EXPECT_EQ(get_cell_char(Row{22}, Col{69}), 0xBC);
    EXPECT_EQ(get_cell_attr(Row{23}, Col{71}).value, dim_attr(Attr{0x4E}).value) << "the drop shadow";
    EXPECT_EQ(shown_rows()[0], "[..]");
    EXPECT_EQ(shown_rows()[1], "GAME.TAP");
    EXPECT_EQ(shown_rows()[2], "");
    EXPECT_EQ(cursor_row(), 5);
    EXPECT_EQ(get_cell_attr(Row{6}, Col{13}).value, 0x30);
    EXPECT_EQ(get_cell_attr(Row{6}, Col{30}).value, 0x3E);
    EXPECT_EQ(read_screen_text(Row{19}, Col{12}, Width{8}), "FAST: \u25AC ");
    // The line starts in column 12, so its 54th cell is column 65 and column 66 already has the
    // frame's attribute.
    EXPECT_EQ(get_cell_attr(Row{19}, Col{65}).value, 0x70);
    EXPECT_EQ(get_cell_attr(Row{19}, Col{66}).value, 0x7F) << "the line is 54 characters long";
    // The path is padded with blanks to 55 cells, and a longer one is expected to be cut to its
    // first 55.
    EXPECT_EQ(read_screen_text(Row{20}, Col{12}, Width{55}), (dir.path() + std::string(55, ' ')).substr(0, 55));
    EXPECT_EQ(get_cell_attr(Row{20}, Col{68}).value, 0x13);
    EXPECT_EQ(read_screen_text(Row{21}, Col{12}, Width{3}), ".. ");
    for (uint8_t r : {24, 25}) {
        EXPECT_EQ(screen_row(r), std::string(80, ' '));
        EXPECT_EQ(get_cell_attr(Row{r}, Col{80}).value, 0x20);
    }

    // Mode 3 over the same directory, with the filter that selects disk images: DISK.TRD now takes
    // the place of GAME.TAP.
    browser_filter = 2;
    browse(3, {key(VK_DOWN)});
    EXPECT_EQ(read_screen_text(Row{1}, Col{1}, Width{11}), " Ferroglyph") << "mode 3 paints the desktop";
    EXPECT_EQ(get_cell_char(Row{24}, Col{1}), 0xB1);
    EXPECT_EQ(shown_rows()[1], "DISK.TRD");
    EXPECT_EQ(cursor_row(), 6);
    EXPECT_EQ(read_screen_text(Row{21}, Col{12}, Width{9}), "DISK.TRD ");
}

TEST_F(FileBrowser, EnterChoosesAFileAndEscLeavesTheChoiceAlone) {
    make_files(dir.path(), {"a.tap", "b.z80", "c.sna"});
    // A marker that Esc must leave in place, so a caller can tell that nothing was chosen.
    selected_file = "set by the caller";
    run_to_the_end([] { file_browser(1); }, {key(VK_DOWN), key(VK_DOWN), key(VK_ESCAPE)});
    EXPECT_EQ(selected_file, "set by the caller");
    // The two Downs reach the third entry, b.z80, after [..] and a.tap. Snapshots and disks
    // remember their cursors separately, so the disk cursor is still on 1.
    EXPECT_EQ(browser_cursor_snap, 3u);
    EXPECT_EQ(browser_cursor_disk, 1u);
    EXPECT_EQ(file_list_head, nullptr) << "the list is freed on leaving";

    // The screen comes back as it was.
    TextScreenCopy before;
    // Taken before the run that is left by Enter, to compare the whole text screen on return.
    save_text_screen(before);
    run_to_the_end([] { file_browser(1); }, {key(VK_RETURN)});
    EXPECT_EQ(selected_file, dir.file("b.z80")) << "the cursor where the last visit left it";
    EXPECT_EQ(selected_file_type, "Z80");
    TextScreenCopy after;
    save_text_screen(after);
    EXPECT_TRUE(before == after);

    // Enter on a file in "/" gets no second separator.
    ScopedCwd root("/");
    // Replaces the real root directory by a single file without a ".." entry, so the file is entry
    // 1.
    host_directory_reader = [](const std::string&, std::vector<HostDirectoryEntry>& e) {
        e = {{"ROOT.TAP", 0, 1, 0}};
        return 0;
    };
    // The last visit left the cursor on 3, beyond the end of this one-entry list.
    browser_cursor_snap = 1;
    run_to_the_end([] { file_browser(1); }, {key(VK_RETURN)});
    EXPECT_EQ(selected_file, "/ROOT.TAP");
}

TEST_F(FileBrowser, GoingUpPutsTheCursorOnTheDirectoryJustLeft) {
    for (const char* d : {"alpha", "beta", "gamma", "gamma/inner"}) make_dir(dir.file(d));
    make_files(dir.file("gamma"), {"IN.TAP"});
    ScopedCwd into(dir.file("gamma"));
    browse(1, {key(VK_RETURN)});  // ".." is the first entry
    EXPECT_EQ(host_current_directory(), dir.path());
    EXPECT_EQ(snap_dir, dir.path());
    EXPECT_EQ(shown_rows()[3], "[gamma]");
    // The list is [..], [alpha], [beta], [gamma]. The list begins on screen row 5, so the fourth
    // entry is on row 8.
    EXPECT_EQ(cursor_row(), 8);
    EXPECT_EQ(browser_cursor, 4u);

    // Into a directory the cursor starts on the first entry.
    browse(1, {key(VK_END), key(VK_RETURN)});
    EXPECT_EQ(host_current_directory(), dir.file("gamma"));
    EXPECT_EQ(cursor_row(), 5);
    // Directories come before files, so one Down reaches [inner] and not IN.TAP.
    browse(1, {key(VK_DOWN), key(VK_RETURN)});
    EXPECT_EQ(host_current_directory(), dir.file("gamma/inner"));
    // Each change of directory is also noted for the current drive; the drive dialog returns there
    // later.
    EXPECT_EQ(drive_snap_dirs[get_current_drive()], dir.file("gamma/inner"));
    EXPECT_EQ(trd_dir, dir.path()) << "mode 1 follows snap_dir only";
}

TEST_F(FileBrowser, ADirectoryThatCannotBeEnteredLeavesTheBrowserWhereItIs) {
    // Adds to the real listing a directory that does not exist, so the failure comes on entering
    // it and not while listing.
    host_directory_reader = [](const std::string& path, std::vector<HostDirectoryEntry>& e) {
        int error = read_host_directory(path, e);
        e.push_back({"PHANTOM", HOST_ATTR_DIRECTORY, 0, 0});
        return error;
    };
    make_files(dir.path(), {"ONE.TAP"});
    browse(1, {key(VK_DOWN), key(VK_RETURN)});
    EXPECT_EQ(host_current_directory(), dir.path());
    // PHANTOM was added last but stands before ONE.TAP, so the browser puts directories first
    // itself. After the refused Enter the list and the cursor are as before.
    EXPECT_EQ(shown_rows()[1], "[PHANTOM]");
    EXPECT_EQ(cursor_row(), 6);
}

// With 30 entries the window holds 14 rows; the cursor bar never goes
// below the 14th.
TEST_F(FileBrowser, CursorWindowAtBothEnds) {
    make_files(dir.path(), numbered(29));  // and ".."
    // Entry 1 is "..", so entry n is file n - 1: at the end the window holds entries 17 to 30 and
    // begins with F16. A page is 14 entries: Page Down goes from 1 to 15, 29 and then stops at 30,
    // and Page Up from 30 goes to 16.
    const struct {
        std::vector<KeyChord> keys;
        uint32_t cursor;
        const char* top;  // the first row shown
    } cases[] = {
        {{key(VK_END)}, 30, "F16.TAP"},
        {{key(VK_END), key(VK_PRIOR)}, 16, "F02.TAP"},
        {{key(VK_END), key(VK_HOME)}, 1, "[..]"},
        {{key(VK_NEXT)}, 15, "F01.TAP"},
        {{key(VK_NEXT), key(VK_NEXT), key(VK_NEXT)}, 30, "F16.TAP"},
        {{key(VK_UP)}, 1, "[..]"},
        {{key(VK_PRIOR)}, 1, "[..]"},
        {{key(VK_END), key(VK_DOWN)}, 30, "F16.TAP"},
        {{key(VK_NEXT), key(VK_UP)}, 14, "[..]"},
        {{key('P')}, 1, "[..]"},  // the letter is typed, it does not move the cursor
    };
    for (const auto& c : cases) {
        // Every visit leaves its cursor behind for the next, so each case has to start again from
        // the first entry.
        browser_cursor_snap = 1;
        browse(1, c.keys);
        EXPECT_EQ(browser_cursor, c.cursor) << c.keys.size() << " keys to " << c.cursor;
        EXPECT_EQ(shown_rows()[0], c.top) << c.cursor;
        // The window follows from the cursor alone, not from how it got there. Cursor 16 gives
        // first = 3, which is F02, and the bar is on row 5 + 16 - 3 = 18, the lowest of the 14
        // rows.
        uint32_t first = c.cursor <= 14 ? 1 : c.cursor - 13;
        EXPECT_EQ(cursor_row(), int(5 + c.cursor - first)) << c.cursor;
    }
}

TEST_F(FileBrowser, TypeAheadJumpsToTheBestStart) {
    make_dir(dir.file("GAMES"));
    make_files(dir.path(), {"GALAXY.TAP", "GAME.TAP", "game2.z80", "ZAP.SNA"});
    // Listed: [..], [GAMES], GALAXY.TAP, game2.z80, GAME.TAP, ZAP.SNA (GAME
    // and game2 agree over the shorter name; game2.z80 is reported later).
    const struct {
        const char* typed;
        uint32_t cursor;
    } cases[] = {
        {"G", 2},     {"GA", 2},     {"GAL", 3},  {"GAME", 2}, {"GAME.", 5}, {"GAME2", 4},
        {"ZAP", 6},   {"Q", 1},      {"GQ", 2},   {"ZA ", 6},  {"..", 1},    {"game.t", 5},
    };
    for (const auto& c : cases) {
        // Starting on the last entry makes a jump to entry 1 a visible move.
        browser_cursor_snap = 6;
        browse(1, typing(c.typed));
        EXPECT_EQ(browser_cursor, c.cursor) << c.typed;
        // Typed text is shown in capitals. The loop changes only a to z, so the UTF-8 bytes of the
        // bar character are left alone.
        std::string line = "FAST: " + std::string(c.typed) + "\u25AC";
        for (char& ch : line)
            if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
        // The width is six cells for "FAST: ", the typed text, the bar and one blank: 8 plus the
        // length typed.
        EXPECT_EQ(read_screen_text(Row{19}, Col{12}, Width{uint8_t(8 + std::strlen(c.typed))}), line + " ");
    }
    // Backspace searches again with the shorter text: GAL was on entry 3, GA goes back to 2.
    std::vector<KeyChord> keys = typing("GAL");
    keys.push_back(key(VK_BACK));
    browse(1, keys);
    EXPECT_EQ(browser_cursor, 2u);
    EXPECT_EQ(read_screen_text(Row{19}, Col{12}, Width{9}), "FAST: GA\u25AC");

    // At most 40 characters are typed; the line shows the first 55 cells.
    browse(1, typing(std::string(45, 'G')));
    EXPECT_EQ(read_screen_text(Row{19}, Col{12}, Width{55}),
              "FAST: " + std::string(40, 'G') + "\u25AC" + std::string(8, ' '));
    EXPECT_EQ(get_cell_char(Row{19}, Col{67}), ' ') << "the frame column stays";

    // Entering a directory forgets the typed text.
    std::vector<KeyChord> into = typing("GAMES");
    into.push_back(key(VK_RETURN));
    browse(1, into);
    EXPECT_EQ(host_current_directory(), dir.file("GAMES"));
    EXPECT_EQ(read_screen_text(Row{19}, Col{12}, Width{8}), "FAST: \u25AC ");
}

TEST_F(FileBrowser, DeletingAFileAfterTheQuestion) {
    make_files(dir.path(), {"A.TAP", "B.TAP", "C.TAP"});
    make_dir(dir.file("D"));
    // The last entry: the cursor goes to the new last one.
    browse(1, {key(VK_END), key(VK_DELETE), key('Y')});
    EXPECT_FALSE(std::filesystem::exists(dir.file("C.TAP")));
    EXPECT_EQ(browser_cursor, 4u);
    EXPECT_EQ(shown_rows()[3], "B.TAP");
    EXPECT_EQ(cursor_row(), 8);
    // One in the middle: the cursor stays on its row.
    browser_cursor_snap = 3;
    // Enter confirms the question just as Y does. B.TAP moves up to entry 3, where A.TAP was.
    browse(1, {key(VK_DELETE), key(VK_RETURN)});
    EXPECT_FALSE(std::filesystem::exists(dir.file("A.TAP")));
    EXPECT_EQ(browser_cursor, 3u);
    EXPECT_EQ(shown_rows()[2], "B.TAP");
    // No keeps it; a directory is never offered for deletion.
    browser_cursor_snap = 3;
    // After N the cursor goes to [D], the second entry. The script ends right on Delete, so a
    // question over the directory would still be on the screen for the check below.
    browse(1, {key(VK_DELETE), key('N'), key(VK_HOME), key(VK_DOWN), key(VK_DELETE)});
    EXPECT_TRUE(std::filesystem::exists(dir.file("B.TAP")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("D")));
    EXPECT_EQ(read_screen_text(Row{13}, Col{30}, Width{12}), std::string(12, ' ')) << "no question over [D]";
}

TEST_F(FileBrowser, DeleteQuestionAndAFailedDeleteStayInTheBrowser) {
    // The real listing with one more file that does not exist: deleting it fails in the host
    // system, whose own error text the browser shows.
    host_directory_reader = [](const std::string& path, std::vector<HostDirectoryEntry>& e) {
        int error = read_host_directory(path, e);
        e.push_back({"GHOST.TAP", 0, 0, 0});  // listed, but not on the disk
        return error;
    };
    // The script stops before an answer, with the question still on the screen.
    browse(1, {key(VK_DOWN), key(VK_DELETE)});
    EXPECT_EQ(read_screen_text(Row{13}, Col{25}, Width{23}), "     DELETE FILE? (Y/N)");
    EXPECT_EQ(get_cell_char(Row{1}, Col{1}), 0) << "drawn over the browser, no desktop";

    browse(1, {key(VK_DOWN), key(VK_DELETE), key('Y')});
    EXPECT_EQ(read_screen_text(Row{13}, Col{21}, Width{39}), "CAN'T DELETE: No such file or directory");
    // Esc closes the error message and not the browser, so Up still moves the cursor. GHOST.TAP
    // stays listed because it was not deleted.
    browse(1, {key(VK_DOWN), key(VK_DELETE), key('Y'), key(VK_ESCAPE), key(VK_UP)});
    EXPECT_EQ(cursor_row(), 5) << "the browser goes on";
    EXPECT_EQ(shown_rows()[1], "GHOST.TAP");
    EXPECT_EQ(read_screen_text(Row{13}, Col{21}, Width{12}), std::string(12, ' '));
}

TEST_F(FileBrowser, AnEmptyListTakesOnlyEscAndAltD) {
    // An unreadable directory gives not even "..", so the list has no entries at all.
    host_directory_reader = [](const std::string&, std::vector<HostDirectoryEntry>& e) {
        e.clear();
        return int(HOST_DIR_ACCESS_DENIED);
    };
    host_drive_scanner = [] { return std::vector<HostDrive>{{3, "/"}}; };
    selected_file.clear();
    // Each of these keys needs an entry to act on. The letter is not even added to the typing
    // line.
    browse(1, {key(VK_RETURN), key('G'), key(VK_DOWN), key(VK_DELETE), key(VK_END)});
    EXPECT_EQ(shown_rows()[0], "");
    // Row 0 means that no cursor bar is drawn.
    EXPECT_EQ(cursor_row(), 0);
    EXPECT_EQ(read_screen_text(Row{19}, Col{12}, Width{8}), "FAST: \u25AC ");
    EXPECT_TRUE(selected_file.empty());
    browse(1, {alt('D')});
    EXPECT_EQ(read_screen_text(Row{5}, Col{8}, Width{1}), "C") << "the drive dialog";
    // Enter has nothing to choose and leaves the browser open; it is Esc that ends it.
    run_to_the_end([] { file_browser(1); }, {key(VK_RETURN), key(VK_ESCAPE)});
}

TEST_F(FileBrowser, RussianNamesAreShownInCodePage1251) {
    make_dir(dir.file("Папка"));
    make_files(dir.file("Папка"), {"Игра.tap"});
    ScopedCwd into(dir.file("Папка"));
    browse(1, {key(VK_DOWN)});
    // In code page 1251 each Cyrillic letter is one byte, so the name takes eight cells although
    // its UTF-8 form has twelve bytes.
    const uint8_t game[] = {0xC8, 0xE3, 0xF0, 0xE0, '.', 't', 'a', 'p'};
    for (uint8_t i = 0; i < 8; ++i) {
        EXPECT_EQ(get_cell_char(Row{6}, Col{13 + i}), game[i]);
        EXPECT_EQ(get_cell_char(Row{21}, Col{12 + i}), game[i]) << "the name line";
    }
    // Drawn with the Cyrillic glyphs, in the cursor bar's colours.
    EXPECT_EQ(cell_mismatch(picture().data(), 12, 5, cyrillic_font, 0xC8, ui_colours[0xF], ui_colours[0x2]), "");
    EXPECT_EQ(cell_mismatch(picture().data(), 11, 20, cyrillic_font, 0xC8, ui_colours[0x3], ui_colours[0x1]), "");
    std::string shown = host_name_to_cp1251(dir.file("Папка"));
    // The line holds 55 cells; a longer path would be cut and the loop below would compare cells
    // beyond it.
    ASSERT_LE(shown.size(), 55u);
    for (uint8_t i = 0; i < shown.size(); ++i) EXPECT_EQ(get_cell_char(Row{20}, Col{12 + i}), uint8_t(shown[i]));
}

// Drives C: to E: over directories of the test; E: has no root any more.
std::string drive_base;
std::vector<HostDrive> test_drives() {
    return {{3, drive_base + "/c"}, {4, drive_base + "/d"}, {5, drive_base + "/gone"}};
}

TEST_F(FileBrowser, DriveChangesKeepADirectoryPerDriveAndMode) {
    drive_base = dir.path();
    make_dir(dir.file("c/sub"));
    make_dir(dir.file("d/deep"));
    make_files(dir.file("d"), {"ON_D.TAP"});
    host_drive_scanner = test_drives;
    ScopedCwd start(dir.file("c/sub"));
    snap_dir = dir.file("c/sub");
    std::string trd_before = trd_dir;

    // The browser prints to standard output on a change of drive, so the captures also show when
    // no change was made.
    testing::internal::CaptureStdout();
    browse(1, {alt('D')});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(read_screen_text(Row{5}, Col{8}, Width{1}) + read_screen_text(Row{6}, Col{8}, Width{1}) +
                  read_screen_text(Row{7}, Col{8}, Width{1}),
              "CDE");
    EXPECT_EQ(get_cell_attr(Row{5}, Col{8}).value, 0x1F);
    EXPECT_EQ(get_cell_attr(Row{6}, Col{8}).value, 0x70);
    EXPECT_EQ(get_cell_char(Row{4}, Col{6}), 0xC9) << "the dialog's frame";

    // Esc, and the current drive again, change nothing and print nothing.
    fill_cells(Row{1}, Col{1}, Height{25}, Width{80}, Attr{0x17}, ' ');
    // A blank screen lets the check of column 8 tell the restored cells from a drive letter left
    // by the dialog.
    testing::internal::CaptureStdout();
    browse(1, {alt('D'), key(VK_ESCAPE), alt('D'), key(VK_RETURN)});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(host_current_directory(), dir.file("c/sub"));
    EXPECT_EQ(get_cell_char(Row{5}, Col{8}), ' ') << "the dialog's screen restored";

    // D: starts at its root, and the typed text is forgotten.
    testing::internal::CaptureStdout();
    std::vector<KeyChord> keys = typing("XY");
    append(keys, {alt('D'), key(VK_DOWN), key(VK_RETURN)});
    browse(1, keys);
    // The first number is the place in the dialog counted from 1, the second the drive number: D:
    // is second in the list and drive 4.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "!tmp=2\n!realdrvnum[tmp]=4\ncurrent_dir=" + dir.file("d") + "\n");
    EXPECT_EQ(host_current_directory(), dir.file("d"));
    EXPECT_EQ(snap_dir, dir.file("d"));
    EXPECT_EQ(shown_rows()[2], "ON_D.TAP");
    EXPECT_EQ(read_screen_text(Row{19}, Col{12}, Width{8}), "FAST: \u25AC ");

    // Into D:\deep, back to C: where the browser had been, and to D: again.
    browse(1, {key(VK_DOWN), key(VK_RETURN)});
    // Indexed by the drive number, not by the place in the dialog.
    EXPECT_EQ(drive_snap_dirs[4], dir.file("d/deep"));
    testing::internal::CaptureStdout();
    // The dialog opens on its first row even with D: current, so Enter alone chooses C:. The
    // browser returns to c/sub, where it last was on that drive, and not to the root.
    browse(1, {alt('D'), key(VK_RETURN)});
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "!tmp=1\n!realdrvnum[tmp]=3\ncurrent_dir=" + dir.file("c/sub") + "\n");
    EXPECT_EQ(host_current_directory(), dir.file("c/sub"));
    browse(1, {alt('D'), key(VK_DOWN), key(VK_RETURN)});
    EXPECT_EQ(host_current_directory(), dir.file("d/deep"));
    EXPECT_EQ(snap_dir, dir.file("d/deep"));

    // A drive whose root has gone is offered, and refused.
    testing::internal::CaptureStdout();
    // The choice is still printed, but with the old current directory, since E: could not be
    // entered.
    browse(1, {alt('D'), key(VK_END), key(VK_RETURN)});
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "!tmp=3\n!realdrvnum[tmp]=5\ncurrent_dir=" + dir.file("d/deep") + "\n");
    EXPECT_EQ(host_current_directory(), dir.file("d/deep"));
    EXPECT_EQ(snap_dir, dir.file("d/deep"));
    EXPECT_EQ(shown_rows()[0], "[..]");

    // The disk browser keeps its own directories.
    EXPECT_EQ(trd_dir, trd_before);
    // Modes 1 and 3 remember their directories apart, so the changes made so far in mode 1 must
    // not appear here.
    for (const std::string& d : drive_trd_dirs) EXPECT_EQ(d, "");
    browser_filter = 2;
    trd_dir = dir.file("c");
    ScopedCwd at_c(dir.file("c"));
    browse(3, {alt('D'), key(VK_DOWN), key(VK_RETURN)});
    // The root of D: and not d/deep, which only mode 1 has visited. The directory left on C: is
    // noted under drive 3 for the disk browser.
    EXPECT_EQ(host_current_directory(), dir.file("d"));
    EXPECT_EQ(trd_dir, dir.file("d"));
    EXPECT_EQ(drive_trd_dirs[3], dir.file("c"));
    EXPECT_EQ(snap_dir, dir.file("d/deep"));
}

// Drive numbers 3 to 24, that is C: to X:.
std::vector<HostDrive> twenty_two_drives() {
    std::vector<HostDrive> drives;
    for (int n = 3; n < 25; ++n) drives.push_back({n, "/"});
    return drives;
}

// Rows past 25 are not drawn, but the cursor still reaches them.
TEST_F(FileBrowser, DriveDialogWithMoreDrivesThanRows) {
    host_drive_scanner = twenty_two_drives;
    // The answer is the place in the list counted from 1, or 0xFF after Esc. A page is five rows:
    // Page Down goes from 1 to 6, Page Up from 22 to 17.
    const struct {
        std::vector<KeyChord> keys;
        uint8_t answer;
    } cases[] = {
        {{key(VK_END), key(VK_RETURN)}, 22},   {{key(VK_NEXT), key(VK_RETURN)}, 6},
        {{key(VK_END), key(VK_PRIOR), key(VK_RETURN)}, 17}, {{key(VK_UP), key(VK_RETURN)}, 1},
        {{key(VK_END), key(VK_DOWN), key(VK_RETURN)}, 22},  {{key('P'), key(VK_RETURN)}, 1},
        {{key(VK_DOWN), key(VK_ESCAPE)}, 0xFF},
    };
    for (const auto& c : cases) {
        set_ui_key_script(c.keys);
        EXPECT_EQ(choose_drive_dialog(), c.answer);
        EXPECT_EQ(ui_key_script_left(), 0u);
    }
    EXPECT_EQ(host_drive_count, 22);
    // The list is indexed by place from 1 and holds drive numbers, while host_drive_valid is
    // indexed by the drive number itself.
    EXPECT_EQ(host_drive_list[1], 3);
    EXPECT_EQ(host_drive_list[22], 24);
    EXPECT_EQ(host_drive_valid[24], 1);
    EXPECT_EQ(host_drive_valid[25], 0);
    EXPECT_EQ(host_drive_valid[2], 0);
    // The rows from 5 to 25 hold 21 drives, so the last one drawn is W: and the 22nd, X:, would be
    // on row 26. With the cursor there, no visible row is highlighted.
    run_until_keys_run_out([] { choose_drive_dialog(); }, {key(VK_END)});
    EXPECT_EQ(read_screen_text(Row{25}, Col{8}, Width{1}), "W");
    for (uint8_t r = 5; r <= 25; ++r) EXPECT_EQ(get_cell_attr(Row{r}, Col{8}).value, 0x70) << int(r);
}

}  // namespace
