// The tape browser over loaded VOC and WAV tapes: its window, its cursor,
// where Enter starts the tape, and unloading.
#include "menu_fixture.h"

namespace {

// A VOC file of the given sample blocks: the first of type 1 (with its rate
// byte), the others continuations (type 2).
std::vector<uint8_t> voc_file(const std::vector<std::vector<uint8_t>>& blocks) {
    std::string head = "Creative Voice File\x1A";
    std::vector<uint8_t> v(head.begin(), head.end());
    for (uint8_t b : {0x1A, 0x00, 0x0A, 0x01, 0x29, 0x11}) v.push_back(b);
    for (size_t i = 0; i < blocks.size(); ++i) {
        uint32_t size = uint32_t(blocks[i].size()) + (i == 0 ? 2 : 0);
        for (uint8_t b : {uint8_t(i == 0 ? 1 : 2), uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16)}) v.push_back(b);
        if (i == 0) v.insert(v.end(), {0xE9, 0x00});  // 43,478 samples a second, 8-bit PCM
        v.insert(v.end(), blocks[i].begin(), blocks[i].end());
    }
    v.push_back(0);
    return v;
}

std::vector<std::vector<uint8_t>> even_blocks(size_t count, size_t size) {
    std::vector<std::vector<uint8_t>> blocks(count);
    for (size_t i = 0; i < count; ++i) blocks[i].assign(size, uint8_t(0x40 + 0x80 * (i & 1)));
    return blocks;
}

class TapeBrowser : public MenuTest {
protected:
    void load_voc_blocks(const std::vector<std::vector<uint8_t>>& blocks, const std::string& name = "t.voc") {
        write_file_bytes(dir.file(name), voc_file(blocks));
        load_voc(dir.file(name));
    }
    // Opens the tape browser from the main menu, with these keys in it.
    void browse(std::vector<KeyChord> keys) {
        std::vector<KeyChord> all = {key(VK_END), key(VK_RETURN)};
        all.insert(all.end(), keys.begin(), keys.end());
        run_until_keys_run_out(main_menu, all);
    }
    // The same, then Esc in the main menu, which must be the last key.
    void browse_and_leave(std::vector<KeyChord> keys) {
        std::vector<KeyChord> all = {key(VK_END), key(VK_RETURN)};
        all.insert(all.end(), keys.begin(), keys.end());
        all.push_back(key(VK_ESCAPE));
        run_to_the_end(main_menu, all);
    }
    // Block number shown on list row 5 + i, 0 when the row shows none.
    static uint32_t block_on_row(uint8_t i) {
        std::string text = read_screen_text(Row{5 + i}, Col{13}, Width{17});
        if (text.rfind("VOC_BLOCK", 0) != 0) return 0;
        return uint32_t(std::stoul(text.substr(9)));
    }
    static int cursor_row() {
        int found = 0;
        for (uint8_t i = 0; i < 17; ++i)
            if (get_cell_attr(Row{5 + i}, Col{13}).value == 0x3E && get_cell_char(Row{5 + i}, Col{13}) != ' ')
                found = found ? -1 : i + 1;
        return found;
    }
};

// A real tape signal (a BASIC program from zmakebas, played by tape2wav) cut
// into 40 blocks: the list window follows the cursor.
TEST_F(TapeBrowser, WindowFollowsTheCursorOverARealTape) {
    for (const char* tool : {"zmakebas", "tape2wav"})
        if (run_process({"sh", "-c", std::string("command -v ") + tool}).exit_code != 0)
            GTEST_SKIP() << "skipped: " << tool << " not installed";
    write_file_text(dir.file("p.bas"), "10 PRINT \"HELLO\"\n20 GO TO 10\n");
    ASSERT_EQ(run_process({"zmakebas", "-o", dir.file("p.tap"), dir.file("p.bas")}).exit_code, 0);
    ASSERT_EQ(run_process({"tape2wav", dir.file("p.tap"), dir.file("p.wav")}).exit_code, 0);
    std::vector<uint8_t> wav = read_file_bytes(dir.file("p.wav"));
    ASSERT_GT(wav.size(), 44u + 40 * 1000);
    std::vector<std::vector<uint8_t>> blocks(40);
    size_t part = (wav.size() - 44) / 40;
    for (size_t i = 0; i < 40; ++i) blocks[i].assign(wav.begin() + long(44 + i * part), wav.begin() + long(44 + (i + 1) * part));
    load_voc_blocks(blocks);
    ASSERT_EQ(tape_block_count, 40u);

    browse({key(VK_END)});
    EXPECT_EQ(read_screen_text(Row{3}, Col{13}, Width{33}), "Block N          Offset      Size");
    EXPECT_EQ(read_screen_text(Row{24}, Col{13}, Width{18}), "TAPE FILE LOADED: ");
    EXPECT_EQ(read_screen_text(Row{25}, Col{4}, Width{19}), "F4 - Unload VOC/WAV");
    EXPECT_EQ(get_cell_char(Row{4}, Col{11}), 0xCC);
    EXPECT_EQ(get_cell_char(Row{4}, Col{69}), 0xB9);
    for (uint8_t i = 0; i < 17; ++i) EXPECT_EQ(block_on_row(i), 24u + i) << "row " << int(i);
    EXPECT_EQ(cursor_row(), 17);
    const TapeBlock& last = tape_blocks[40];
    EXPECT_EQ(read_screen_text(Row{21}, Col{30}, Width{12}), std::to_string(last.offset) + std::string(12 - std::to_string(last.offset).size(), ' '));
    EXPECT_EQ(read_screen_text(Row{21}, Col{42}, Width{std::to_string(part).size()}), std::to_string(part));
    EXPECT_EQ(cell_matches_shadow(picture().data(), 21, 13), "");

    // Back to the top; Enter starts the tape at the block under the cursor.
    tape_playing = 0;
    browse_and_leave({key(VK_END), key(VK_PRIOR), key(VK_UP), key(VK_RETURN)});
    EXPECT_EQ(tape_block_cursor, 22u);
    EXPECT_EQ(tape_play_offset, tape_blocks[22].offset);
    EXPECT_EQ(tape_playing, 1);
}

TEST_F(TapeBrowser, CursorKeysAndTheLettersWithTheirCodes) {
    load_voc_blocks(even_blocks(40, 100));
    const struct {
        std::vector<KeyChord> keys;
        uint32_t cursor;
    } cases[] = {
        {{key(VK_DOWN)}, 2},     {{key('P')}, 2},           {{key(VK_NEXT)}, 18},     {{key('Q'), key('Q')}, 35},
        {{key('Q'), key('Q'), key('Q')}, 40},               {{key('O')}, 40},         {{key('O'), key('H')}, 39},
        {{key('O'), key('I')}, 23},                         {{key('I')}, 1},          {{key(VK_UP)}, 1},
        {{key('O'), key('G')}, 1},                          {{key(VK_END), key(VK_DOWN)}, 40},
    };
    for (const auto& c : cases) {
        tape_block_cursor = 1;
        browse(c.keys);
        EXPECT_EQ(tape_block_cursor, c.cursor) << c.keys.size() << " keys";
    }
    // The cursor stays while the window shows the first 17 blocks, then
    // stays on the 17th row.
    tape_block_cursor = 17;
    browse({});
    EXPECT_EQ(block_on_row(0), 1u);
    EXPECT_EQ(cursor_row(), 17);
    tape_block_cursor = 18;
    browse({});
    EXPECT_EQ(block_on_row(0), 2u);
    EXPECT_EQ(cursor_row(), 17);
}

TEST_F(TapeBrowser, ThePlayingBlockShowsInRed) {
    load_voc_blocks(even_blocks(5, 100));
    tape_play_offset = tape_blocks[3].offset;
    browse({});
    EXPECT_EQ(get_cell_attr(Row{5}, Col{13}).value, 0x3E) << "the cursor";
    EXPECT_EQ(get_cell_attr(Row{6}, Col{13}).value, 0x30);
    for (uint8_t c = 13; c <= 67; ++c) ASSERT_EQ(get_cell_attr(Row{7}, Col{c}).value, 0x4E) << int(c);
    // Under the cursor the block is yellow on cyan all the same.
    browse({key(VK_DOWN), key(VK_DOWN)});
    EXPECT_EQ(get_cell_attr(Row{7}, Col{13}).value, 0x3E);
}

TEST_F(TapeBrowser, LeavingRestoresTheMainMenu) {
    load_voc_blocks(even_blocks(3, 100));
    run_until_keys_run_out(main_menu, {key(VK_END)});
    TextScreen menu = text_screen;
    run_until_keys_run_out(main_menu, {key(VK_END), key(VK_RETURN), key(VK_DOWN), key(VK_ESCAPE)});
    EXPECT_EQ(std::memcmp(&menu, &text_screen, sizeof menu), 0);
    EXPECT_EQ(tape_block_cursor, 2u) << "the cursor is kept for the next time";
}

// Enter restarts a stopped tape at the chosen block.
TEST_F(TapeBrowser, EnterStartsAStoppedTape) {
    load_voc_blocks(even_blocks(4, 100));
    tape_playing = 0;
    tape_clock_started = 1;
    browse_and_leave({key(VK_DOWN), key(VK_DOWN), key(VK_RETURN)});
    EXPECT_EQ(tape_playing, 1);
    EXPECT_EQ(tape_play_offset, 200u);
    EXPECT_EQ(tape_clock_started, 0) << "the tape clock starts again";
}

// A cursor from a longer tape does not reach past a shorter one.
TEST_F(TapeBrowser, CursorOfAnEarlierTapeIsKeptWithinTheBlocks) {
    load_voc_blocks(even_blocks(40, 100), "long.voc");
    browse_and_leave({key(VK_END), key(VK_RETURN)});
    ASSERT_EQ(tape_block_cursor, 40u);
    load_voc_blocks(even_blocks(3, 100), "short.voc");
    EXPECT_EQ(tape_block_cursor, 1u) << "a new tape starts at its first block";

    tape_block_cursor = 40;  // as a longer tape left it
    tape_playing = 0;
    browse_and_leave({key(VK_RETURN)});
    EXPECT_EQ(tape_block_cursor, 3u);
    EXPECT_EQ(tape_play_offset, 200u);
    EXPECT_LT(tape_play_offset, tape_data_length);
    EXPECT_EQ(tape_playing, 1);
}

TEST_F(TapeBrowser, TapeWithoutSamplesIgnoresEnter) {
    tape_block_cursor = 7;
    load_voc_blocks({});
    ASSERT_NE(tape_data, nullptr);
    ASSERT_EQ(tape_block_count, 0u);
    EXPECT_EQ(tape_block_cursor, 1u) << "loading a tape resets the cursor";
    tape_block_cursor = 7;
    browse({key(VK_RETURN), key(VK_DOWN), key(VK_RETURN)});
    EXPECT_EQ(tape_playing, 0);
    EXPECT_EQ(tape_play_offset, 0u);
    EXPECT_EQ(tape_block_cursor, 1u);
    EXPECT_EQ(read_screen_text(Row{3}, Col{13}, Width{7}), "Block N") << "still in the browser";
}

TEST_F(TapeBrowser, WavTapeIsOneBlock) {
    write_file_bytes(dir.file("t.wav"), wav_file(100, 0x80));
    load_wav(dir.file("t.wav"));
    browse({});
    EXPECT_EQ(read_screen_text(Row{5}, Col{13}, Width{35}),
              "WAVE FILE" + std::string(8, ' ') + "0" + std::string(11, ' ') + "144" + std::string(3, ' '));
    EXPECT_EQ(read_screen_text(Row{6}, Col{13}, Width{9}), std::string(9, ' '));
}

TEST_F(TapeBrowser, F4UnloadsTheTape) {
    load_voc_blocks(even_blocks(3, 100));
    run_until_keys_run_out(main_menu, {key(VK_END), key(VK_RETURN), key(VK_F1 + 3), key(VK_RETURN)});
    EXPECT_EQ(tape_data, nullptr);
    EXPECT_EQ(tape_buffer_size, 0u);
    EXPECT_EQ(tape_playing, 0);
    // Browse tape has nothing to show now: the menu is still there.
    EXPECT_EQ(read_screen_text(Row{10}, Col{35}, Width{11}), "Browse tape");
}

}  // namespace
