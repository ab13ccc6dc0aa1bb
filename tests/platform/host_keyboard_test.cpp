/*
 * Feeds SDL key symbols to the host keyboard code and checks the three views it keeps: host_keys
 * with the narrower map, the key state with the wider map and sided modifiers, and the physical
 * held state, which clearing leaves alone. The expected maps are spelled out here and compared
 * symbol by symbol. A fake nanosecond clock, installed before each test, lets the repeat delays be
 * checked to the millisecond without waiting. Keyboard and clock are shared state, so the fixture
 * resets both afterwards.
 */
#include "platform/host_clock.h"
#include "platform/host_keyboard.h"

#include "support/test_support.h"

#include <SDL_keysym.h>

#include <map>

namespace {

// The emulator's key map, written out key by key.
std::map<int, int> expected_host_map() {
    std::map<int, int> m = {
        {SDLK_BACKSPACE, 0x08}, {SDLK_TAB, 0x09},         {SDLK_RETURN, 0x0D},       {SDLK_PAUSE, 0x13},
        {SDLK_ESCAPE, 0x1B},    {SDLK_SPACE, 0x20},       {SDLK_QUOTE, 0xDE},        {SDLK_COMMA, 0xBC},
        {SDLK_MINUS, 0xBD},     {SDLK_PERIOD, 0xBE},      {SDLK_SLASH, 0xBF},        {SDLK_SEMICOLON, 0xBA},
        {SDLK_EQUALS, 0xBB},    {SDLK_LEFTBRACKET, 0xDB}, {SDLK_BACKSLASH, 0xDC},    {SDLK_RIGHTBRACKET, 0xDD},
        {SDLK_DELETE, 0x2E},    {SDLK_KP_MULTIPLY, 0x6A}, {SDLK_UP, 0x26},           {SDLK_DOWN, 0x28},
        {SDLK_RIGHT, 0x27},     {SDLK_LEFT, 0x25},        {SDLK_END, 0x23},          {SDLK_PAGEUP, 0x21},
        {SDLK_CAPSLOCK, 0x14},  {SDLK_RSHIFT, 0x10},      {SDLK_LSHIFT, 0x10},       {SDLK_RCTRL, 0x11},
        {SDLK_LCTRL, 0x11},     {SDLK_RALT, 0x12},        {SDLK_LALT, 0x12},         {SDLK_PRINT, 0x2C},
    };
    // Digits keep their ASCII code, letters go from lower to upper case (97 becomes 0x41), and F1
    // to F12 land on 0x70 to 0x7B. The last range stops at 293, so F13 stays unmapped, which the
    // repeat test relies on.
    for (int k = 48; k <= 57; ++k) m[k] = k;
    for (int k = 97; k <= 122; ++k) m[k] = k - 32;
    for (int k = 282; k <= 293; ++k) m[k] = k - 282 + 0x70;
    return m;
}

// What the key state adds, and where it differs (the sided modifiers).
std::map<int, int> expected_state_map() {
    // Starts from a copy, so each assignment below adds a key or replaces an entry: SDLK_LSHIFT
    // goes from the shared 0x10 to 0xA0.
    std::map<int, int> m = expected_host_map();
    m[SDLK_INSERT] = 0x2D;
    m[SDLK_HOME] = 0x24;
    m[SDLK_PAGEDOWN] = 0x22;
    m[SDLK_BACKQUOTE] = 0xC0;
    for (int k = 0; k <= 9; ++k) m[SDLK_KP0 + k] = 0x60 + k;
    m[SDLK_KP_PERIOD] = 0x6E;
    m[SDLK_KP_DIVIDE] = 0x6F;
    m[SDLK_KP_MINUS] = 0x6D;
    m[SDLK_KP_PLUS] = 0x6B;
    m[SDLK_KP_ENTER] = 0x0D;
    m[SDLK_NUMLOCK] = 0x90;
    m[SDLK_SCROLLOCK] = 0x91;
    m[SDLK_LSHIFT] = 0xA0;
    m[SDLK_RSHIFT] = 0xA1;
    m[SDLK_LCTRL] = 0xA2;
    m[SDLK_RCTRL] = 0xA3;
    m[SDLK_LALT] = 0xA4;
    m[SDLK_RALT] = 0xA5;
    return m;
}

uint64_t fake_now = 0;
uint64_t fake_nanos() { return fake_now; }
constexpr uint64_t MS = 1'000'000;

struct HostKeyboardTest : ::testing::Test {
    void SetUp() override {
        // advance_to counts from this same base of 1000 ms, so the two constants must stay equal.
        fake_now = 1000 * MS;
        host_nanos_fn = fake_nanos;
        reset_host_keyboard();
    }
    void TearDown() override {
        reset_host_keyboard();
        reset_host_clock();
    }
    static uint8_t state(uint8_t vk) {
        uint8_t s[256];
        read_host_key_state(s);
        return s[vk];
    }
    static void advance_to(uint64_t ms_after_start) {
        // The argument is an offset from the start of the test, not a step: advance_to(550) after
        // advance_to(100) moves the clock by 450 ms. The repeat is polled once per call, however
        // large the jump.
        fake_now = 1000 * MS + ms_after_start * MS;
        run_key_repeat();
    }
};

TEST_F(HostKeyboardTest, MapsAreExactlyTheTables) {
    auto host = expected_host_map();
    auto wide = expected_state_map();
    // Both -1 and SDLK_LAST are included, so symbols outside the tables must give -1 as well.
    for (int sym = -1; sym <= SDLK_LAST; ++sym) {
        int want_host = host.count(sym) ? host[sym] : -1;
        int want_state = wide.count(sym) ? wide[sym] : -1;
        EXPECT_EQ(map_host_key(sym), want_host) << "symbol " << sym;
        EXPECT_EQ(map_state_key(sym), want_state) << "symbol " << sym;
    }
}

TEST_F(HostKeyboardTest, KeysOutsideTheEmulatorMapReachOnlyTheKeyState) {
    for (int sym : {int(SDLK_INSERT), int(SDLK_HOME), int(SDLK_PAGEDOWN), int(SDLK_BACKQUOTE), int(SDLK_KP5),
                    int(SDLK_NUMLOCK), int(SDLK_SCROLLOCK)}) {
        feed_host_key_event(sym, true);
        int vk = map_state_key(sym);
        EXPECT_EQ(state(uint8_t(vk)), KEY_DOWN) << sym;
        EXPECT_TRUE(host_key_held(uint8_t(vk))) << sym;
        for (int i = 0; i < 256; ++i) EXPECT_EQ(host_keys[i], 0) << sym;
        feed_host_key_event(sym, false);
        EXPECT_EQ(state(uint8_t(vk)), 0) << sym;
    }
}

TEST_F(HostKeyboardTest, SidedModifiersAndTheSharedEntry) {
    struct Case {
        int left, right;
        uint8_t vk, vk_left, vk_right;
    };
    for (Case c : {Case{SDLK_LSHIFT, SDLK_RSHIFT, VK_SHIFT, VK_LSHIFT, VK_RSHIFT},
                   Case{SDLK_LCTRL, SDLK_RCTRL, VK_CONTROL, VK_LCONTROL, VK_RCONTROL},
                   Case{SDLK_LALT, SDLK_RALT, VK_MENU, VK_LMENU, VK_RMENU}}) {
        // Left stays held while right goes down and up. This tells the two rules apart: host_keys
        // follows the last event, while the generic entry of the key state stays down as long as
        // one side is held.
        feed_host_key_event(c.left, true);
        feed_host_key_event(c.right, true);
        feed_host_key_event(c.right, false);
        // host_keys: the last event wins, both sides share one entry.
        EXPECT_EQ(host_keys[c.vk], 0);
        // Key state and physical state: the generic entry is either side.
        EXPECT_EQ(state(c.vk), KEY_DOWN);
        EXPECT_EQ(state(c.vk_left), KEY_DOWN);
        EXPECT_EQ(state(c.vk_right), 0);
        EXPECT_TRUE(host_key_held(c.vk));
        EXPECT_TRUE(host_key_held(c.vk_left));
        EXPECT_FALSE(host_key_held(c.vk_right));
        feed_host_key_event(c.left, false);
        EXPECT_EQ(state(c.vk), 0);
        EXPECT_FALSE(host_key_held(c.vk));
    }
}

TEST_F(HostKeyboardTest, ClearingLeavesThePhysicalStateAlone) {
    feed_host_key_event(SDLK_RSHIFT, true);
    feed_host_key_event(SDLK_a, true);
    EXPECT_EQ(host_keys[0x41], KEY_DOWN);
    clear_host_keys();
    uint8_t s[256];
    read_host_key_state(s);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(host_keys[i], 0);
        EXPECT_EQ(s[i], 0);
    }
    // No release has come, so the keys still count as held, and the right side alone is enough for
    // VK_SHIFT.
    EXPECT_TRUE(host_key_held(VK_RSHIFT));
    EXPECT_TRUE(host_key_held(VK_SHIFT));
    EXPECT_TRUE(host_key_held(0x41));

    // A state handed over replaces the key state only.
    uint8_t given[256] = {};
    given[VK_HOME] = KEY_DOWN;
    // given holds 0 at VK_SPACE, so copying it into host_keys as well would wipe this entry.
    host_keys[VK_SPACE] = KEY_DOWN;
    write_host_key_state(given);
    EXPECT_EQ(state(VK_HOME), KEY_DOWN);
    EXPECT_EQ(host_keys[VK_SPACE], KEY_DOWN);
    EXPECT_FALSE(host_key_held(VK_HOME));
}

TEST_F(HostKeyboardTest, TypematicRepeatFeedsTheKeyStateOnly) {
    feed_host_key_event(SDLK_F1, true);
    // Wipes what the press itself set, so a KEY_DOWN seen later can come only from a repeat. The
    // clears after each repeat serve the same purpose.
    clear_host_keys();
    advance_to(499);
    EXPECT_EQ(state(VK_F1), 0);
    advance_to(500);  // the delay
    EXPECT_EQ(state(VK_F1), KEY_DOWN);
    EXPECT_EQ(host_keys[VK_F1], 0) << "a held F1 must not reach host_keys again";
    clear_host_keys();
    advance_to(532);
    EXPECT_EQ(state(VK_F1), 0);
    advance_to(533);  // then every 33 ms
    EXPECT_EQ(state(VK_F1), KEY_DOWN);
    clear_host_keys();

    // A pump that comes late sees one repeat and the rhythm goes on from now.
    advance_to(1000);
    // The 14 ticks due from 566 to 995 collapse into this single repeat. The next one stays on the
    // 33 ms grid counted from 533, so it comes at 1028, only 28 ms later.
    EXPECT_EQ(state(VK_F1), KEY_DOWN);
    clear_host_keys();
    advance_to(1001);
    EXPECT_EQ(state(VK_F1), 0);
    advance_to(1028);  // 533 + 15 * 33
    EXPECT_EQ(state(VK_F1), KEY_DOWN);
    clear_host_keys();

    feed_host_key_event(SDLK_F1, false);
    advance_to(5000);
    EXPECT_EQ(state(VK_F1), 0);
    EXPECT_EQ(host_keys[VK_F1], 0);
}

TEST_F(HostKeyboardTest, OnlyTheLastKeyPressedRepeats) {
    feed_host_key_event(SDLK_a, true);
    advance_to(100);
    feed_host_key_event(SDLK_b, true);  // its own 500 ms start now
    clear_host_keys();
    // The first key would have repeated at 500. Neither has by 550, because the second press took
    // over the repeat and is due at 100 + 500 = 600.
    advance_to(550);
    EXPECT_EQ(state(0x41), 0);
    EXPECT_EQ(state(0x42), 0);
    advance_to(600);
    EXPECT_EQ(state(0x41), 0);
    EXPECT_EQ(state(0x42), KEY_DOWN);
    clear_host_keys();

    // Releasing another key does not stop the repeat; releasing this one does.
    feed_host_key_event(SDLK_a, false);
    advance_to(633);
    EXPECT_EQ(state(0x42), KEY_DOWN);
    clear_host_keys();
    feed_host_key_event(SDLK_b, false);
    advance_to(2000);
    EXPECT_EQ(state(0x42), 0);

    // A repeating modifier side brings its shared entry back as well.
    feed_host_key_event(SDLK_RCTRL, true);
    // The clock stands at 2000 here, so this repeat is due at 2500.
    clear_host_keys();
    advance_to(2500);
    EXPECT_EQ(state(VK_RCONTROL), KEY_DOWN);
    EXPECT_EQ(state(VK_CONTROL), KEY_DOWN);
    EXPECT_EQ(host_keys[VK_CONTROL], 0);

    // Keys outside the key-state map never start a repeat.
    feed_host_key_event(SDLK_RCTRL, false);
    feed_host_key_event(SDLK_F13, true);
    advance_to(4000);
    uint8_t s[256];
    read_host_key_state(s);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(s[i], 0) << i;
}

}  // namespace
