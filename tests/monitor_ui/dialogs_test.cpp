// The monitor's boxes on their own: what each key does to the typed text,
// what comes back, and the screen put back as it was.
#include <cstring>
#include <functional>

#include "monitor/monitor_dialogs.h"
#include "monitor_fixture.h"

namespace {

// Drives each monitor dialog with a scripted key list and compares the value it returns, then
// checks that the screen is restored. The shared helper loads the script, runs the box and
// requires the script to be used up, so a box that closes on an earlier key fails even if its
// value is right. Boxes whose result is not compared set the script themselves and check what is
// left of it directly.
class Boxes : public MonitorTest {
protected:
    // The box's result for the keys, which must close it.
    template <class Box>
    static auto answer(Box box, std::vector<KeyChord> chords) {
        set_ui_key_script(std::move(chords));
        auto result = box();
        EXPECT_EQ(ui_key_script_left(), 0u) << "the box closed before its last key";
        return result;
    }
};

// The box opens with "#" already typed, so digits are hexadecimal until a Backspace removes it;
// after that up to five decimal digits are kept, and "123456" gives 12345. A result of -1 covers
// Esc, an empty text, a lone "#" and a letter among decimal digits.
TEST_F(Boxes, WordBox) {
    auto word = [] { return input_word_value(20, 20, 0x5F); };
    const struct {
        std::vector<KeyChord> keys;
        int32_t value;
    } cases[] = {
        {keys({typed("FFFF"), {ENTER}}), 65535},
        {keys({typed("FFFFF"), {ENTER}}), 65535},  // four digits after the "#"
        {keys({{BACKSPACE}, typed("123456"), {ENTER}}), 12345},
        {keys({{BACKSPACE}, typed("99999"), {ENTER}}), 99999},  // the caller refuses it
        {keys({{BACKSPACE}, typed("1F"), {ENTER}}), -1},
        {keys({{BACKSPACE, BACKSPACE}, typed("#12"), {ENTER}}), 0x12},
        {keys({typed("#12"), {ENTER}}), 0x12},  // "#" only as the first character
        {{ENTER}, -1},
        {keys({typed("12"), {ESC}}), -1},
        {keys({{BACKSPACE, ENTER}}), -1},
        {keys({{F(7)}, typed("1"), {ENTER}}), 1},  // F7 shares A's code, but is no digit
    };
    for (const auto& c : cases) EXPECT_EQ(answer(word, c.keys), c.value) << c.keys.size();
}

// Length is limited, not value: two digits after "#" or three decimal ones, so "2555" is cut to
// 255 while "300" comes back as 300.
TEST_F(Boxes, ByteBox) {
    auto byte = [] { return input_byte_value(3, 8, 0x3F); };
    EXPECT_EQ(answer(byte, keys({typed("FF"), {ENTER}})), 255);
    EXPECT_EQ(answer(byte, keys({typed("FFF"), {ENTER}})), 255);
    EXPECT_EQ(answer(byte, keys({{BACKSPACE}, typed("300"), {ENTER}})), 300);
    EXPECT_EQ(answer(byte, keys({{BACKSPACE}, typed("2555"), {ENTER}})), 255);
}

TEST_F(Boxes, MemoryByteBox) {
    // The first character decides how the box starts: a quote takes the next character's code,
    // while a digit goes in after a "#", so '2' then "A" reads as 0x2A. Two Backspaces are
    // therefore needed to reach an empty text; after only one, the "#" is left and the result is
    // -1.
    const struct {
        uint8_t first;
        std::vector<KeyChord> keys;
        int32_t value;
    } cases[] = {
        {'\'', keys({typed("A"), {ENTER}}), 65},
        {'"', keys({typed(" "), {ENTER}}), 32},
        {'\'', {ENTER}, -1},
        {'"', keys({typed("AB"), {ENTER}}), 65},  // one character only
        {'2', keys({typed("A"), {ENTER}}), 0x2A},
        {'2', keys({typed("AB"), {ENTER}}), 0x2A},
        {'2', keys({typed("("), {ENTER}}), 2},     // stops the hexadecimal digits
        {'2', keys({typed("#'"), {ENTER}}), 2},    // only as the first character
        {'7', keys({{BACKSPACE, BACKSPACE}, typed("'Z"), {ENTER}}), 'Z'},
        {'7', keys({{BACKSPACE, BACKSPACE}, typed("25"), {ENTER}}), 25},
        {'7', {BACKSPACE, ENTER}, -1},
        {'F', {ESC}, -1},
    };
    for (const auto& c : cases) {
        // A lambda cannot capture the member c.first by name, so a local copy is captured.
        uint8_t first = c.first;
        EXPECT_EQ(answer([first] { return input_memory_byte(24, 5, 0x5F, first); }, c.keys), c.value)
            << char(c.first) << " " << c.keys.size();
    }
}

TEST_F(Boxes, AssemblerLine) {
    // The inner lambda captures the letter by value because it runs after the outer call has
    // returned.
    auto line = [](uint8_t first) { return [first] { return input_asm_line(first); }; };
    EXPECT_EQ(answer(line('L'), keys({typed("D A,(IX+5)"), {ENTER}})), "LD A,(IX+5)");
    EXPECT_EQ(answer(line('N'), {BACKSPACE, ENTER}), "");
    EXPECT_EQ(answer(line('N'), keys({typed("OP"), {ESC}})), "");
    EXPECT_EQ(answer(line('N'), {F(7), UP, ENTER}), "N") << "scan codes are not text";
    // The opening letter counts towards the limit: 1 + 50 letters are offered and 38 are kept.
    std::vector<KeyChord> long_line(50, {'A'});
    long_line.push_back(ENTER);
    EXPECT_EQ(answer(line('A'), long_line), std::string(38, 'A'));
}

TEST_F(Boxes, BadMnemonicClosesOnItsKeys) {
    for (const KeyChord& k : std::vector<KeyChord>{ENTER, ESC, {VK_SPACE}, shift('3'), {'5'}, {'Q'}}) {
        // The comma and F1 must be passed over; if either closed the box, keys would be left in
        // the script.
        set_ui_key_script({{VK_OEM_COMMA}, F(1), k});
        show_bad_mnemonic();
        EXPECT_EQ(ui_key_script_left(), 0u);
    }
}

TEST_F(Boxes, RemoveConfirmation) {
    // Esc and Enter do not answer this question; only the Y after them does.
    EXPECT_TRUE(answer(confirm_remove_breakpoints, {ESC, ENTER, {'Y'}}));
    EXPECT_FALSE(answer(confirm_remove_breakpoints, {{'X'}, {'N'}}));
}

// Every box leaves the screen as it found it.
TEST_F(Boxes, ScreenComesBack) {
    draw_desktop();
    write_text(Row{10}, Col{30}, Attr{0x20}, "under the boxes");
    // One snapshot serves all the boxes, so a cell left behind by one also fails those after it.
    TextScreen before = text_screen;
    const std::function<void()> boxes[] = {
        [] { answer(confirm_remove_breakpoints, {{'Y'}}); },
        [] {
            set_ui_key_script({ESC});
            show_bad_mnemonic();
        },
        [] { answer([] { return input_asm_line('A'); }, {ENTER}); },
        [] { answer([] { return input_word_value(20, 10, 0x5F); }, {ENTER}); },
        [] { answer([] { return input_memory_byte(24, 9, 0x5F, '1'); }, {ENTER}); },
        [] { answer(run_monitor_menu, {ESC}); },
    };
    for (const auto& box : boxes) {
        box();
        EXPECT_EQ(std::memcmp(&before, &text_screen, sizeof before), 0);
    }
}

TEST_F(Boxes, MenuItemsAndKeys) {
    // A stale name is planted to show that choosing item 1 clears it.
    entered_file_name = "old";
    EXPECT_EQ(answer(run_monitor_menu, {ENTER}), 1);
    EXPECT_EQ(entered_file_name, "");
    // The cursor stops at both ends, so Up on item 1 stays there and Down after End stays on 5. A
    // letter only moves the cursor; Enter is still needed to choose.
    const struct {
        std::vector<KeyChord> keys;
        uint8_t item;
    } cases[] = {
        {{DOWN, ENTER}, 2}, {{UP, ENTER}, 1},          {{END, DOWN, ENTER}, 5}, {{PGDN, HOME, ENTER}, 1},
        {{{'Q'}, ENTER}, 5}, {{{'Q'}, {'H'}, ENTER}, 4}, {{{'O'}, {'I'}, ENTER}, 1}, {{ESC}, MONITOR_MENU_ESC},
    };
    for (const auto& c : cases) EXPECT_EQ(answer(run_monitor_menu, c.keys), c.item) << c.keys.size();
}

}  // namespace
