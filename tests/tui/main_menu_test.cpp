// The F1 main menu driven by scripted keys: its screen, the cursor, and the
// six option keys with the render modes they select.
#include "cpu/memory.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "media/wd1793.h"
#include "menu_fixture.h"
#include "sound/dac.h"
#include "sound/psg.h"
#include "sound/real_ay.h"
#include "sound/sound_output.h"

namespace {

using MainMenu = MenuTest;

// Gives the one row of the three menu items whose bar is fully lit: 0x1F in all forty columns from
// 20 to 59. No lit row gives 0, and two or three give -1, because once found is nonzero every
// further lit row sets it to -1. A test that expects 8, 9 or 10 therefore also proves that the old
// bar was cleared.
int highlighted_row() {
    int found = 0;
    for (uint8_t r = 8; r <= 10; ++r) {
        bool lit = true;
        for (uint8_t c = 20; c <= 59; ++c) lit = lit && get_cell_attr(Row{r}, Col{c}).value == 0x1F;
        if (lit) found = found ? -1 : r;
    }
    return found;
}

// Reads a fixed ten columns from column 42, so expected values must be padded with blanks to ten
// characters; the padding also shows that a shorter value wiped the longer one before it.
std::string panel_value(uint8_t row) { return read_screen_text(Row{row}, Col{42}, Width{10}); }

TEST_F(MainMenu, ScreenItemsHelpAndPanel) {
    // With an empty script the screen stays as the menu first paints it, so the checks below
    // describe the state before any key.
    run_until_keys_run_out(main_menu, {});
    EXPECT_EQ(read_screen_text(Row{8}, Col{26}, Width{28}), "Load Snapshot/Open Tape file");
    EXPECT_EQ(read_screen_text(Row{9}, Col{34}, Width{13}), "Save Snapshot");
    EXPECT_EQ(read_screen_text(Row{10}, Col{35}, Width{11}), "Browse tape");
    EXPECT_EQ(highlighted_row(), 8);
    // An item without the cursor keeps the box's own 0x70, in contrast to the 0x1F of the lit row.
    EXPECT_EQ(get_cell_attr(Row{9}, Col{40}).value, 0x70);
    // The frame lies one cell outside the items: rows 8 to 10 and columns 20 to 59 put its top
    // left corner at row 7, column 19.
    EXPECT_EQ(get_cell_char(Row{7}, Col{19}), 0xDA);
    EXPECT_EQ(get_cell_attr(Row{11}, Col{61}).value, 0x07) << "the drop shadow";
    EXPECT_EQ(screen_row(24), "   F4 - Joystick type   F5 - Stereo mode   F6 - Music chip   F7 - Covox On/off  ");
    EXPECT_EQ(screen_row(25), "            F8 - SounDrive On/Off         F9 - TRDOS trap mode on/off           ");
    EXPECT_EQ(get_cell_attr(Row{24}, Col{1}).value, 0x20);
    const char* labels[] = {"Joystick    :", "AY/YM Stereo:", "Music chip  :", "Covox       :", "SounDrive   :",
                            "TRDOS traps :"};
    // The six labels and their values share rows 16 to 21, in the same order as the keys F4 to F9.
    for (uint8_t i = 0; i < 6; ++i) {
        EXPECT_EQ(read_screen_text(Row{16 + i}, Col{28}, Width{13}), labels[i]);
        EXPECT_EQ(get_cell_attr(Row{16 + i}, Col{42}).value, 0x5A);
    }
    EXPECT_EQ(panel_value(16), "Kempston  ");
    EXPECT_EQ(panel_value(17), "ACB       ");
    EXPECT_EQ(panel_value(18), "AY        ");
    EXPECT_EQ(panel_value(21), "Off       ");
    EXPECT_EQ(get_cell_char(Row{15}, Col{25}), 0xDA) << "the panel's frame";
    // 0x17 is the attribute of the bare desktop; a drop shadow here would have dimmed it to 0x07.
    EXPECT_EQ(get_cell_attr(Row{22}, Col{56}).value, 0x17) << "the panel has no shadow";
    // Samples cells inside and outside the box and the panel, to show that the pixels agree with
    // the recorded characters and attributes.
    for (uint8_t r : {1, 8, 9, 16, 17, 24, 25})
        for (uint8_t c : {1, 20, 30, 42, 60, 80}) EXPECT_EQ(cell_matches_shadow(picture().data(), r, c), "") << int(r) << "," << int(c);
}

// The cursor stops at the first and last item instead of wrapping: three Downs from row 8 end on
// 10, and Up on row 8 stays there. The last case types letters whose scan codes equal those of
// cursor keys, and they must not move it.
TEST_F(MainMenu, CursorKeysNeedTheExtendedFlag) {
    const struct {
        std::vector<KeyChord> keys;
        int row;
    } cases[] = {
        {{}, 8},
        {{key(VK_DOWN)}, 9},
        {{key(VK_DOWN), key(VK_DOWN), key(VK_DOWN)}, 10},
        {{key(VK_UP)}, 8},
        {{key(VK_END)}, 10},
        {{key(VK_END), key(VK_UP)}, 9},
        {{key(VK_NEXT)}, 10},
        {{key(VK_END), key(VK_PRIOR)}, 8},
        {{key(VK_END), key(VK_HOME)}, 8},
        {{key('P'), key('Q'), key('O')}, 8},  // the letters with the codes of Down, Page Down, End
    };
    // Each case enters the menu anew with the cursor back on row 8, so no case depends on the one
    // before it.
    for (const auto& c : cases) {
        run_until_keys_run_out(main_menu, c.keys);
        EXPECT_EQ(highlighted_row(), c.row) << c.keys.size() << " keys";
    }
}

TEST_F(MainMenu, EscLeavesWithNothingChosen) {
    // Both names start out filled, so that finding them empty afterwards proves that the menu
    // cleared them.
    selected_file = "left over";
    entered_file_name = "left over";
    run_to_the_end(main_menu, {key(VK_ESCAPE)});
    EXPECT_TRUE(selected_file.empty());
    EXPECT_TRUE(entered_file_name.empty());
}

TEST_F(MainMenu, JoystickTypeCycles) {
    const char* shown[] = {"Cursor    ", "Kempston  ", "Sinclair 1", "Sinclair 2"};
    joystick_type = 0;
    // Every pass opens a new menu, so the type is carried from press to press by the global alone.
    // Starting from 0, the fourth press wraps to 0 again and the fifth gives 1, Kempston.
    for (int n = 1; n <= 5; ++n) {
        run_until_keys_run_out(main_menu, {key(VK_F1 + 3)});
        EXPECT_EQ(joystick_type, n % 4);
        EXPECT_EQ(panel_value(16), shown[n % 4]);
    }
}

TEST_F(MainMenu, CovoxAndSounDriveByFunctionKeyAndByLetter) {
    covox_enabled = 0;
    run_until_keys_run_out(main_menu, {key(VK_F1 + 6)});
    EXPECT_EQ(covox_enabled, 1);
    EXPECT_EQ(panel_value(19), "On        ");
    run_until_keys_run_out(main_menu, {key('A')});  // the code of F7
    EXPECT_EQ(covox_enabled, 0);
    EXPECT_EQ(panel_value(19), "Off       ");

    // Fills the SounDrive state with nonzero values, so that clean() can only succeed if the key
    // press reset all of it.
    auto dirty = [] {
        soundrive_active = 1;
        for (uint8_t& l : soundrive_levels) l = 0x55;
        for (uint32_t& s : soundrive_last_samples) s = 123;
    };
    // True when the active flag, every level and every last sample are zero.
    auto clean = [] {
        if (soundrive_active) return false;
        for (uint8_t l : soundrive_levels)
            if (l) return false;
        for (uint32_t s : soundrive_last_samples)
            if (s) return false;
        return true;
    };
    soundrive_enabled = soundrive_unlocked = 0;
    dirty();
    run_until_keys_run_out(main_menu, {key(VK_F1 + 7)});
    EXPECT_EQ(soundrive_enabled, 1);
    EXPECT_EQ(soundrive_unlocked, 1);
    EXPECT_TRUE(clean());
    EXPECT_EQ(panel_value(20), "On        ");
    // Made dirty a second time because switching off has to reset the state just as switching on
    // does.
    dirty();
    run_until_keys_run_out(main_menu, {key('B')});  // the code of F8
    EXPECT_EQ(soundrive_enabled, 0);
    EXPECT_EQ(soundrive_unlocked, 0);
    EXPECT_TRUE(clean());
    EXPECT_EQ(panel_value(20), "Off       ");
}

// F9 switches the TR-DOS traps in every TR-DOS ROM the model has (the
// Scorpion's four sets), and twice in a row is back where it started.
TEST_F(MainMenu, TrdosTrapsTwiceRestoreTheRomBytes) {
    struct Model {
        uint8_t model;
        std::vector<uint32_t> pages;
    };
    // The page numbers are indexes into memory in units of PAGE_SIZE; the checks below add the
    // offset within the ROM to page * PAGE_SIZE.
    const Model models[] = {{MODEL_PENTAGON, {PAGE_ROM_TRDOS}},
                            {MODEL_SCORPION, {PAGE_ROM_TRDOS, PAGE_ROM_TRDOS + 63, PAGE_ROM_TRDOS + 68, PAGE_ROM_TRDOS + 73}}};
    for (const Model& m : models) {
        machine_model = m.model;
        trdos_traps = 1;
        // Brings the ROM bytes into line with trdos_traps = 1; without it the first press would
        // start from bytes that contradict the flag.
        set_trdos_rom_patches(true);
        // These are the values that belong to traps switched on. The first press must change them
        // to 300 and 5, the second must bring 3 and 2 back.
        index_pulse_period = 3;
        index_pulse_width = 2;
        for (int press = 1; press <= 2; ++press) {
            // The first press is F9 and switches the traps off; the second is the letter with the
            // same scan code and switches them on again, so both ways in are covered.
            run_until_keys_run_out(main_menu, {key(press == 1 ? VK_F1 + 8 : 'C')});
            bool on = press == 2;
            EXPECT_EQ(trdos_traps, on ? 1 : 0);
            for (uint32_t page : m.pages) {
                EXPECT_EQ(memory[page * PAGE_SIZE + 0x3E01], on ? 0xC9 : 0x0D) << "page " << page;
                EXPECT_EQ(memory[page * PAGE_SIZE + 0x3F38], on ? 0xC9 : 0xC8) << "page " << page;
            }
            EXPECT_EQ(index_pulse_period, on ? 3 : 300);
            EXPECT_EQ(index_pulse_width, on ? 2 : 5);
            EXPECT_EQ(panel_value(21), on ? "On        " : "Off       ");
        }
    }
}

// The render mode that select_psg_render_mode installed, or -1 for none.
int installed_render_mode() {
    // Both routines have to match, and entries without a write routine are skipped; otherwise the
    // null pointers a test sets beforehand could match an empty entry and hide that nothing was
    // installed.
    for (int m = 0; m < PSG_RENDER_MODE_COUNT; ++m)
        if (psg_render_modes[m].write && psg_render_modes[m].write == psg_write_routine &&
            psg_render_modes[m].frame_end == psg_frame_end_routine)
            return m;
    return -1;
}

// installed_render_mode returns the first match, so two modes sharing a write routine could be
// mistaken for each other. Empty entries are left out as the first of a pair.
TEST_F(MainMenu, RenderModesAreDistinctSoThatTheTestCanTellThem) {
    for (int a = 0; a < PSG_RENDER_MODE_COUNT; ++a)
        for (int b = a + 1; b < PSG_RENDER_MODE_COUNT; ++b)
            if (psg_render_modes[a].write) {
                EXPECT_NE(psg_render_modes[a].write, psg_render_modes[b].write) << a << " " << b;
            }
}

// F5 (stereo layout) and F6 (chip) by sound mode, layout and chip.
TEST_F(MainMenu, StereoLayoutAndMusicChipKeys) {
    constexpr uint8_t OFF = 0, MONO8 = 1, S16 = 2, STEREO8 = 3, S16_88K = 0x20;
    constexpr uint8_t NONE = 0, ABC = 1, ACB = 2, BAC = 3, AY = 0, YM = 1;
    // The expected render modes follow a pattern: 2 for ACB, 4 for ABC, 6 for BAC, plus 1 for YM,
    // plus 12 at 88 kHz. BAC with YM at 88 kHz is thus 6 + 1 + 12 = 19. With the sound off F5
    // still installs a mode, while F6 only flips the chip.
    const struct {
        const char* what;
        uint8_t mode, layout, chip, vk;
        uint8_t layout_after, chip_after;
        const char* layout_text;  // what set_ay_layouts got, "-" = not called
        int render_mode;          // -1 = nothing installed
        const char* stereo_shown;
    } cases[] = {
        {"F5 44 kHz ABC to ACB", S16, ABC, AY, VK_F1 + 4, ACB, AY, "ACB", 2, "ACB "},
        {"F5 44 kHz ACB to BAC", S16, ACB, AY, VK_F1 + 4, BAC, AY, "BAC", 6, "BAC "},
        {"F5 44 kHz BAC to ABC, YM", S16, BAC, YM, VK_F1 + 4, ABC, YM, "ABC", 5, "ABC "},
        {"F5 88 kHz ABC to ACB", S16_88K, ABC, AY, VK_F1 + 4, ACB, AY, "ACB", 14, "ACB "},
        {"F5 88 kHz ACB to BAC, YM", S16_88K, ACB, YM, VK_F1 + 4, BAC, YM, "BAC", 19, "BAC "},
        {"F5 88 kHz BAC to ABC", S16_88K, BAC, AY, VK_F1 + 4, ABC, AY, "ABC", 16, "ABC "},
        {"F5 with no layout", S16, NONE, AY, VK_F1 + 4, NONE, AY, "-", -1, "None"},
        {"F5 mono 8-bit: only the real chip's text", MONO8, ABC, AY, VK_F1 + 4, ABC, AY, "ACB", -1, "ABC "},
        {"F5 stereo 8-bit", STEREO8, ABC, AY, VK_F1 + 4, ACB, AY, "ACB", -1, "ACB "},
        {"F5 sound off", OFF, ACB, YM, VK_F1 + 4, BAC, YM, "BAC", 7, "None"},
        {"F6 44 kHz ACB AY to YM", S16, ACB, AY, VK_F1 + 5, ACB, YM, "-", 3, "ACB "},
        {"F6 44 kHz BAC YM to AY", S16, BAC, YM, VK_F1 + 5, BAC, AY, "-", 6, "BAC "},
        {"F6 88 kHz ACB AY to YM", S16_88K, ACB, AY, VK_F1 + 5, ACB, YM, "-", 15, "ACB "},
        {"F6 88 kHz ABC YM to AY", S16_88K, ABC, YM, VK_F1 + 5, ABC, AY, "-", 16, "ABC "},
        {"F6 with no layout keeps the chip", S16, NONE, AY, VK_F1 + 5, NONE, AY, "-", -1, "None"},
        {"F6 sound off", OFF, ABC, AY, VK_F1 + 5, ABC, YM, "-", -1, "None"},
        {"F6 mono 8-bit", MONO8, ABC, YM, VK_F1 + 5, ABC, AY, "-", -1, "ABC "},
        {"F6 stereo 8-bit", STEREO8, BAC, AY, VK_F1 + 5, BAC, YM, "-", -1, "BAC "},
        {"F6 in a mode it does not know", 0x10, ABC, AY, VK_F1 + 5, ABC, AY, "-", -1, "ABC "},
    };
    for (const auto& c : cases) {
        sound_mode = c.mode;
        stereo_layout = c.layout;
        ym_chip = c.chip;
        // The dash is a value no layout has, so it survives only if the layout was never passed
        // on.
        stereo_layout_text = "-";
        // Cleared for every case, so that a mode left by the case before cannot pass for a new
        // one.
        psg_write_routine = psg_frame_end_routine = nullptr;
        run_until_keys_run_out(main_menu, {key(c.vk)});
        EXPECT_EQ(stereo_layout, c.layout_after) << c.what;
        EXPECT_EQ(ym_chip, c.chip_after) << c.what;
        EXPECT_EQ(stereo_layout_text, c.layout_text) << c.what;
        EXPECT_EQ(installed_render_mode(), c.render_mode) << c.what;
        EXPECT_EQ(read_screen_text(Row{17}, Col{42}, Width{4}), c.stereo_shown) << c.what;
        EXPECT_EQ(read_screen_text(Row{18}, Col{42}, Width{2}), c.chip_after ? "YM" : "AY") << c.what;
    }
}

// The table above expects "None" for a layout with the sound off; with real_ay_enabled set the
// layout itself is shown.
TEST_F(MainMenu, StereoShownWithSoundOffOnlyForTheRealChip) {
    sound_mode = SOUND_OFF;
    stereo_layout = STEREO_BAC;
    real_ay_enabled = 1;
    run_until_keys_run_out(main_menu, {});
    EXPECT_EQ(read_screen_text(Row{17}, Col{42}, Width{4}), "BAC ");
}

TEST_F(MainMenu, BrowseTapeWithoutATapeStaysInTheMenu) {
    // End puts the cursor on row 10, Browse tape, and Return chooses it; the bar must still be
    // there afterwards.
    run_until_keys_run_out(main_menu, {key(VK_END), key(VK_RETURN)});
    EXPECT_EQ(highlighted_row(), 10);
    EXPECT_EQ(read_screen_text(Row{8}, Col{26}, Width{28}), "Load Snapshot/Open Tape file");
}

TEST_F(MainMenu, ALoadThatChoosesNothingStaysInTheMenu) {
    // Return acts on row 8, where the cursor starts, so no cursor key is needed to reach the load
    // item.
    run_until_keys_run_out(main_menu, {key(VK_RETURN)});
    EXPECT_TRUE(selected_file.empty());
    EXPECT_EQ(browser_filter, 1);
}

}  // namespace
