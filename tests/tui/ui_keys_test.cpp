// The menus' keyboard poll: the PC BIOS-style codes from the host key state,
// their priority, the typematic repeat after each clear, and the key script.
#include <SDL_keysym.h>

#include "frontend/tui.h"
#include "platform/host_clock.h"
#include "platform/host_keyboard.h"
#include "support/test_support.h"

namespace {

// Nanoseconds on the pretend clock. During a test it moves only when fake_sleep is called, so the
// times measured below are exact and do not depend on the speed of the host.
uint64_t fake_now;
uint64_t fake_nanos() { return fake_now; }
// The cast comes before the multiplication because a 32-bit product would wrap: 5,000 ms is
// 5,000,000,000 ns, more than 4,294,967,295.
void fake_sleep(unsigned ms) { fake_now += uint64_t(ms) * 1'000'000; }

// Keys pressed through the key events of the SDL glue, polled the way the
// menus poll.
struct UiKeys : ::testing::Test {
    void SetUp() override {
        // While a script is set, the poll does not read the host keyboard, so it has to go before
        // keys can be fed as events.
        clear_ui_key_script();
        fake_now = 1'000'000'000;
        // Both functions are replaced together: the sleep in a poll must advance the same clock
        // that times the key repeat.
        host_nanos_fn = fake_nanos;
        host_sleep_fn = fake_sleep;
        reset_host_keyboard();
    }
    void TearDown() override {
        reset_host_keyboard();
        reset_host_clock();
        // An empty script differs from no script: a poll under it throws, so a menu run later
        // without keys of its own fails instead of waiting on the host keyboard.
        set_ui_key_script({});
    }
    struct Answer {
        uint8_t code, extended;
    };
    Answer poll() {
        Answer a;
        // Expected values are 0 or 1, so 0xEE shows up as a mismatch if the poll returns without
        // writing the flag.
        a.extended = 0xEE;
        a.code = poll_ui_key(a.extended);
        return a;
    }
    // Feeds the keys as presses in list order, all held together by the time of the single poll.
    // The reset first keeps the keys of the previous case from joining in.
    Answer press(const std::vector<int>& syms) {
        reset_host_keyboard();
        for (int s : syms) feed_host_key_event(s, true);
        return poll();
    }
    struct KeyCase {
        const char* what;
        std::vector<int> syms;
        uint8_t code, extended;
    };
    // Taking the array by reference lets N be deduced, so a table can grow without a count to keep
    // in step. A failed case is reported under its label and the rest still run.
    template <size_t N>
    void check(const KeyCase (&cases)[N]) {
        for (const KeyCase& c : cases) {
            Answer a = press(c.syms);
            EXPECT_EQ(a.code, c.code) << c.what;
            EXPECT_EQ(a.extended, c.extended) << c.what;
        }
    }
};

TEST_F(UiKeys, CodesOfSingleKeysAndTheirModifiers) {
    // With extended 1 the code is a scan code, with 0 a character, so both must be compared: 0x20
    // is Space with 0 but Alt+D with 1. F keys count up from a base for each modifier: 0x3B plain,
    // 0x54 Shift, 0x5E Ctrl, 0x68 Alt, so Ctrl+F10 is 0x5E + 9 = 0x67. Ctrl+letter gives the place
    // in the alphabet: M is the 13th, 0x0D, the same as Enter.
    const KeyCase cases[] = {
        {"nothing", {}, 0, 0},
        {"Shift+=", {SDLK_LSHIFT, SDLK_EQUALS}, '+', 0},
        {"= alone", {SDLK_EQUALS}, 0, 0},
        {"Insert", {SDLK_INSERT}, 0x52, 1},
        {"Home", {SDLK_HOME}, 0x47, 1},
        {"Delete", {SDLK_DELETE}, 0x53, 1},
        {"End", {SDLK_END}, 0x4F, 1},
        {"Space", {SDLK_SPACE}, 0x20, 0},
        {"comma", {SDLK_COMMA}, ',', 0},
        {"Page Up", {SDLK_PAGEUP}, 0x49, 1},
        {"Page Down", {SDLK_PAGEDOWN}, 0x51, 1},
        {"Esc", {SDLK_ESCAPE}, 0x1B, 0},
        {"Up", {SDLK_UP}, 0x48, 1},
        {"Down", {SDLK_DOWN}, 0x50, 1},
        {"Right", {SDLK_RIGHT}, 0x4D, 1},
        {"Left", {SDLK_LEFT}, 0x4B, 1},
        {"Enter", {SDLK_RETURN}, 0x0D, 0},
        {"Backspace", {SDLK_BACKSPACE}, 0x08, 0},
        {"F1", {SDLK_F1}, 0x3B, 1},
        {"F10", {SDLK_F10}, 0x44, 1},
        {"Shift+F1", {SDLK_LSHIFT, SDLK_F1}, 0x54, 1},
        {"right Shift+F10", {SDLK_RSHIFT, SDLK_F10}, 0x5D, 1},
        {"Ctrl+F1", {SDLK_LCTRL, SDLK_F1}, 0x5E, 1},
        {"Ctrl+F10", {SDLK_RCTRL, SDLK_F10}, 0x67, 1},
        {"Alt+F1", {SDLK_LALT, SDLK_F1}, 0x68, 1},
        {"right Alt+F10", {SDLK_RALT, SDLK_F10}, 0x71, 1},
        {"Ctrl wins over Shift and Alt on F2", {SDLK_LCTRL, SDLK_LSHIFT, SDLK_LALT, SDLK_F2}, 0x5F, 1},
        {"Shift wins over Alt on F2", {SDLK_LSHIFT, SDLK_LALT, SDLK_F2}, 0x55, 1},
        {"digit 5", {SDLK_5}, '5', 0},
        {"Shift+9", {SDLK_LSHIFT, SDLK_9}, '(', 0},
        {"Shift+0", {SDLK_LSHIFT, SDLK_0}, ')', 0},
        {"Shift+1 stays the digit", {SDLK_LSHIFT, SDLK_1}, '1', 0},
        {"Shift+3", {SDLK_RSHIFT, SDLK_3}, '#', 0},
        {"Alt+1", {SDLK_LALT, SDLK_1}, 0x78, 1},
        {"Alt+4", {SDLK_RALT, SDLK_4}, 0x7B, 1},
        {"Alt+5 is the digit", {SDLK_LALT, SDLK_5}, '5', 0},
        {"letter", {SDLK_a}, 'A', 0},
        {"Shift+letter stays upper case", {SDLK_LSHIFT, SDLK_z}, 'Z', 0},
        {"Ctrl+M is Enter", {SDLK_LCTRL, SDLK_m}, 0x0D, 0},
        {"Ctrl+G", {SDLK_RCTRL, SDLK_g}, 0x07, 0},
        {"Ctrl+R", {SDLK_LCTRL, SDLK_r}, 0x12, 0},
        {"Alt+D", {SDLK_LALT, SDLK_d}, 0x20, 1},
        {"Alt+Q", {SDLK_LALT, SDLK_q}, 0x10, 1},
        {"Alt+L", {SDLK_LALT, SDLK_l}, 0x26, 1},
        {"Alt+M", {SDLK_RALT, SDLK_m}, 0x32, 1},
        {"Tab", {SDLK_TAB}, 0x09, 0},
        {"period", {SDLK_PERIOD}, '.', 0},
        {"quote", {SDLK_QUOTE}, '\'', 0},
        {"Shift+quote", {SDLK_LSHIFT, SDLK_QUOTE}, '"', 0},
        {"minus", {SDLK_MINUS}, '-', 0},
        {"F11", {SDLK_F11}, 0, 0},
        {"F12", {SDLK_F12}, 0, 0},
        {"keypad 0", {SDLK_KP0}, 0, 0},
        {"keypad 9", {SDLK_KP9}, 0, 0},
        {"keypad +", {SDLK_KP_PLUS}, 0, 0},
        {"keypad -", {SDLK_KP_MINUS}, 0, 0},
        {"keypad *", {SDLK_KP_MULTIPLY}, 0, 0},
        {"keypad /", {SDLK_KP_DIVIDE}, 0, 0},
        {"keypad .", {SDLK_KP_PERIOD}, 0, 0},
        {"slash", {SDLK_SLASH}, 0, 0},
        {"Shift alone", {SDLK_LSHIFT}, 0, 0},
    };
    check(cases);
}

TEST_F(UiKeys, OrderOfTheTableAndTheLowestKeyOfARow) {
    // Most rows press the winner last, so the first key pressed does not decide; the Shift+= and
    // Shift+9 rows press it before its rival, so the latest does not either. With Alt the lower
    // scan code wins: Z is 0x2C and B 0x30, though B comes first among plain letters.
    const KeyCase cases[] = {
        {"Shift+= before Insert", {SDLK_LSHIFT, SDLK_EQUALS, SDLK_INSERT}, '+', 0},
        {"Insert before Space", {SDLK_SPACE, SDLK_INSERT}, 0x52, 1},
        {"Space before Esc", {SDLK_ESCAPE, SDLK_SPACE}, 0x20, 0},
        {"Esc before Enter", {SDLK_RETURN, SDLK_ESCAPE}, 0x1B, 0},
        {"Enter before F1", {SDLK_F1, SDLK_RETURN}, 0x0D, 0},
        {"the lowest F key", {SDLK_F7, SDLK_F3}, 0x3D, 1},
        {"F keys before digits", {SDLK_1, SDLK_F9}, 0x43, 1},
        {"the lowest digit", {SDLK_7, SDLK_2}, '2', 0},
        {"Shift+9 whatever digit is lower", {SDLK_LSHIFT, SDLK_9, SDLK_2}, '(', 0},
        {"digits before letters", {SDLK_a, SDLK_8}, '8', 0},
        {"the lowest letter", {SDLK_z, SDLK_b}, 'B', 0},
        {"Alt takes the keyboard order: Z before B", {SDLK_LALT, SDLK_b, SDLK_z}, 0x2C, 1},
        {"Alt takes the keyboard order: P before A", {SDLK_LALT, SDLK_a, SDLK_p}, 0x19, 1},
        {"letters before Tab", {SDLK_TAB, SDLK_x}, 'X', 0},
        {"Tab before the period", {SDLK_PERIOD, SDLK_TAB}, 0x09, 0},
        {"Alt+1 before the other digits", {SDLK_LALT, SDLK_0, SDLK_1}, 0x78, 1},
    };
    check(cases);
}

TEST_F(UiKeys, NoKeyGivesZeroAfterOneMillisecond) {
    uint64_t before = fake_now;
    Answer a = press({});
    EXPECT_EQ(a.code, 0);
    EXPECT_EQ(a.extended, 0);
    // One millisecond in nanoseconds, slept through host_sleep_fn. The repeat test below counts on
    // this pause to make time pass.
    EXPECT_EQ(fake_now - before, 1'000'000u);
}

TEST_F(UiKeys, ModifiersAreReadFromTheKeysReallyDown) {
    // The key state is cleared after each poll, but Shift held since then
    // still counts.
    feed_host_key_event(SDLK_LSHIFT, true);
    // Stands for a menu that has just handled a key; it wipes the recorded Shift although no
    // release was fed.
    clear_host_keys();
    feed_host_key_event(SDLK_F1, true);
    // 0x54 is Shift+F1; plain F1 would be 0x3B.
    EXPECT_EQ(poll().code, 0x54);
    EXPECT_EQ(host_keys[VK_F1], KEY_DOWN) << "the poll leaves the key state in host_keys";
}

// A held key comes back once the menu has cleared the state: after the
// typematic delay, then at the typematic rate.
TEST_F(UiKeys, HeldKeyRepeatsAtTheTypematicRateAfterEachClear) {
    feed_host_key_event(SDLK_F5, true);
    std::vector<uint64_t> hits;  // ms since the key went down
    uint64_t down = fake_now;
    for (int i = 0; i < 700; ++i) {
        uint8_t ext = 0;
        // 0x3F is F5 only with the extended flag; without it the same code is the character '?'.
        if (poll_ui_key(ext) == 0x3F && ext) hits.push_back((fake_now - down) / 1'000'000);
        // The key is still held, so after this only the typematic repeat can bring it back.
        clear_host_keys();
    }
    const uint64_t delay = KEY_REPEAT_DELAY_NS / 1'000'000, rate = KEY_REPEAT_INTERVAL_NS / 1'000'000;
    // An assertion, since the next lines index the first four hits.
    ASSERT_GE(hits.size(), 4u);
    EXPECT_EQ(hits[0], 1u);
    EXPECT_EQ(hits[1], delay);
    EXPECT_EQ(hits[2], delay + rate);
    EXPECT_EQ(hits[3], delay + 2 * rate);
    // One hit for the press, one at the delay, then one for each full interval left of the 700
    // polls of 1 ms. A delay of 250 and a rate of 30, for example, would give 2 + 450 / 30 = 17.
    EXPECT_EQ(hits.size(), 2 + (700 - delay) / rate);

    // The state was cleared in the last round, so a later answer could only come from a repeat
    // that outlived the release.
    feed_host_key_event(SDLK_F5, false);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(poll().code, 0);
        clear_host_keys();
    }
}

TEST_F(UiKeys, WithoutAClearAHeldKeyAnswersEveryPoll) {
    feed_host_key_event(SDLK_DOWN, true);
    // Clearing is up to the caller: a menu that skipped it would take one press for several.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(poll().code, 0x50);
}

TEST_F(UiKeys, ScriptHoldsEachChordForOnePollAndThenFails) {
    // The empty chord is a poll with no key down; it uses up a place in the script and answers 0.
    set_ui_key_script({{VK_RETURN}, {}, {VK_SHIFT, VK_F1}, {VK_RMENU, 'D'}, {VK_LCONTROL, 'M'}});
    // The host keyboard is not read meanwhile.
    feed_host_key_event(SDLK_ESCAPE, true);
    EXPECT_EQ(ui_key_script_left(), 5u);
    Answer a = poll();
    EXPECT_EQ(a.code, 0x0D);
    EXPECT_EQ(poll().code, 0);
    a = poll();
    EXPECT_EQ(a.code, 0x54);
    EXPECT_EQ(a.extended, 1);
    a = poll();
    EXPECT_EQ(a.code, 0x20);
    EXPECT_EQ(a.extended, 1);
    EXPECT_EQ(poll().code, 0x0D);
    EXPECT_EQ(ui_key_script_left(), 0u);
    // Throwing, rather than answering 0 for ever, stops a menu that waits for more keys than the
    // test gave it.
    EXPECT_THROW(poll(), FatalError);
    clear_ui_key_script();
    // Esc has been down since before the first scripted poll, and it is answered only now that the
    // script is gone.
    EXPECT_EQ(poll().code, 0x1B) << "back on the host keyboard";
}

}  // namespace
