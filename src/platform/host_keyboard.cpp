/*
 * Translates SDL key events into three tables indexed by virtual-key code. feed_host_key_event
 * writes a press or release to host_keys through host_map, and to key_state and physical_state
 * through the wider state_map, and it also starts or stops the repeat. run_key_repeat later marks
 * the repeating key in key_state again, which shows once a menu has cleared that table. The repeat
 * is timed by host_nanos, so replacing that clock also drives the repeat.
 */
#include "platform/host_keyboard.h"

#include "platform/host_clock.h"

#include <SDL_keysym.h>

#include <array>
#include <cstring>

uint8_t host_keys[256];

namespace {

using KeyMap = std::array<int16_t, SDLK_LAST>;

// The emulator's key map: exactly these keys reach host_keys.
KeyMap build_host_map() {
    KeyMap m;
    // -1 marks an unmapped key, so the entries are signed; 16 bits are needed because codes such
    // as 0xDE do not fit a signed byte.
    m.fill(-1);
    m[SDLK_BACKSPACE] = VK_BACK;
    m[SDLK_TAB] = VK_TAB;
    m[SDLK_RETURN] = VK_RETURN;
    m[SDLK_PAUSE] = VK_PAUSE;
    m[SDLK_ESCAPE] = VK_ESCAPE;
    m[SDLK_SPACE] = VK_SPACE;
    m[SDLK_QUOTE] = VK_OEM_7;
    m[SDLK_COMMA] = VK_OEM_COMMA;
    m[SDLK_MINUS] = VK_OEM_MINUS;
    m[SDLK_PERIOD] = VK_OEM_PERIOD;
    m[SDLK_SLASH] = VK_OEM_2;
    // SDL numbers the digits by their ASCII codes, which are their virtual-key codes too.
    for (int k = SDLK_0; k <= SDLK_9; ++k) m[k] = int16_t(k);
    m[SDLK_SEMICOLON] = VK_OEM_1;
    m[SDLK_EQUALS] = VK_OEM_PLUS;
    m[SDLK_LEFTBRACKET] = VK_OEM_4;
    m[SDLK_BACKSLASH] = VK_OEM_5;
    m[SDLK_RIGHTBRACKET] = VK_OEM_6;
    // SDL uses lower-case ASCII for letters and the virtual-key codes are upper-case: SDLK_a is
    // 97, and 97 - 32 = 65 is 'A'.
    for (int k = SDLK_a; k <= SDLK_z; ++k) m[k] = int16_t(k - 32);
    m[SDLK_DELETE] = VK_DELETE;
    m[SDLK_KP_MULTIPLY] = VK_MULTIPLY;
    m[SDLK_UP] = VK_UP;
    m[SDLK_DOWN] = VK_DOWN;
    m[SDLK_RIGHT] = VK_RIGHT;
    m[SDLK_LEFT] = VK_LEFT;
    m[SDLK_END] = VK_END;
    m[SDLK_PAGEUP] = VK_PRIOR;
    m[SDLK_PRINT] = VK_SNAPSHOT;
    for (int k = SDLK_F1; k <= SDLK_F12; ++k) m[k] = int16_t(k - SDLK_F1 + VK_F1);
    m[SDLK_CAPSLOCK] = VK_CAPITAL;
    m[SDLK_RSHIFT] = VK_SHIFT;
    m[SDLK_LSHIFT] = VK_SHIFT;
    m[SDLK_RCTRL] = VK_CONTROL;
    m[SDLK_LCTRL] = VK_CONTROL;
    m[SDLK_RALT] = VK_MENU;
    m[SDLK_LALT] = VK_MENU;
    return m;
}

// The key state knows the keys the menus need as well, and both sides of
// each modifier.
KeyMap build_state_map() {
    KeyMap m = build_host_map();
    m[SDLK_INSERT] = VK_INSERT;
    m[SDLK_HOME] = VK_HOME;
    m[SDLK_PAGEDOWN] = VK_NEXT;
    m[SDLK_BACKQUOTE] = VK_OEM_3;
    for (int k = SDLK_KP0; k <= SDLK_KP9; ++k) m[k] = int16_t(k - SDLK_KP0 + VK_NUMPAD0);
    m[SDLK_KP_PERIOD] = VK_DECIMAL;
    m[SDLK_KP_DIVIDE] = VK_DIVIDE;
    m[SDLK_KP_MINUS] = VK_SUBTRACT;
    m[SDLK_KP_PLUS] = VK_ADD;
    m[SDLK_KP_ENTER] = VK_RETURN;
    m[SDLK_NUMLOCK] = VK_NUMLOCK;
    m[SDLK_SCROLLOCK] = VK_SCROLL;
    // The sided codes replace the generic ones copied from the host map; set_entry works the
    // generic entries out again from both sides.
    m[SDLK_LSHIFT] = VK_LSHIFT;
    m[SDLK_RSHIFT] = VK_RSHIFT;
    m[SDLK_LCTRL] = VK_LCONTROL;
    m[SDLK_RCTRL] = VK_RCONTROL;
    m[SDLK_LALT] = VK_LMENU;
    m[SDLK_RALT] = VK_RMENU;
    return m;
}

const KeyMap host_map = build_host_map();
const KeyMap state_map = build_state_map();

uint8_t key_state[256];
uint8_t physical_state[256];

int repeat_vk = -1;  // the key that repeats, -1 = none
uint64_t repeat_due = 0;

// A symbol outside the table gives -1, like an unmapped one, instead of reading past its end.
int lookup(const KeyMap& m, int sym) { return sym >= 0 && sym < SDLK_LAST ? m[size_t(sym)] : -1; }

// The generic modifier entry is the OR of its two sides.
void set_entry(uint8_t* keys, int vk, uint8_t value) {
    keys[vk] = value;
    auto join = [keys](uint8_t generic, uint8_t left, uint8_t right) {
        // With left Shift down and right Shift up, 0x80 | 0 keeps VK_SHIFT at 0x80; it falls to 0
        // once both sides are up. The mask drops bits other than the pressed bit.
        keys[generic] = (keys[left] | keys[right]) & KEY_DOWN;
    };
    if (vk == VK_LSHIFT || vk == VK_RSHIFT) join(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
    if (vk == VK_LCONTROL || vk == VK_RCONTROL) join(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
    if (vk == VK_LMENU || vk == VK_RMENU) join(VK_MENU, VK_LMENU, VK_RMENU);
}

}  // namespace

int map_host_key(int sdl_sym) { return lookup(host_map, sdl_sym); }
int map_state_key(int sdl_sym) { return lookup(state_map, sdl_sym); }

void reset_host_keyboard() {
    std::memset(host_keys, 0, sizeof host_keys);
    std::memset(key_state, 0, sizeof key_state);
    std::memset(physical_state, 0, sizeof physical_state);
    // repeat_due can keep its old value, because it is read only while repeat_vk is not negative.
    repeat_vk = -1;
}

void feed_host_key_event(int sdl_sym, bool pressed) {
    uint8_t value = pressed ? KEY_DOWN : 0;
    int vk = map_host_key(sdl_sym);
    // A miss here must not end the function: Insert, for one, is absent from host_map but present
    // in state_map.
    if (vk >= 0) host_keys[vk] = value;

    int svk = map_state_key(sdl_sym);
    if (svk < 0) return;
    set_entry(key_state, svk, value);
    set_entry(physical_state, svk, value);
    if (pressed) {
        // A new press takes the repeat over from the key before it and starts the full delay
        // again.
        repeat_vk = svk;
        repeat_due = host_nanos() + KEY_REPEAT_DELAY_NS;
    } else if (svk == repeat_vk) {
        // Releasing some other key leaves the repeat running.
        repeat_vk = -1;
    }
}

void run_key_repeat() {
    if (repeat_vk < 0) return;
    // If the repeat is due at 500 ms and the pump comes at 580 ms, the key is set once and the due
    // time moves over 533 and 566 to 599 ms, so it stays on the 33 ms grid.
    uint64_t now = host_nanos();
    if (now < repeat_due) return;
    set_entry(key_state, repeat_vk, KEY_DOWN);
    // A late pump gets one repeat, not a burst.
    while (repeat_due <= now) repeat_due += KEY_REPEAT_INTERVAL_NS;
}

// The size is taken from key_state because out is a pointer here, despite its array form; the
// caller must provide 256 bytes.
void read_host_key_state(uint8_t out[256]) { std::memcpy(out, key_state, sizeof key_state); }

void write_host_key_state(const uint8_t in[256]) { std::memcpy(key_state, in, sizeof key_state); }

void clear_host_keys() {
    // host_keys must be zeroed first, as it then serves as the empty array for key_state.
    // repeat_vk is left alone, so a key still held returns to key_state at its next repeat.
    std::memset(host_keys, 0, sizeof host_keys);
    write_host_key_state(host_keys);
}

bool host_key_held(uint8_t vk) { return (physical_state[vk] & KEY_DOWN) != 0; }
