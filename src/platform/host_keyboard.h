// The host keyboard, indexed by Windows virtual-key code (bit 7 = pressed).
//
// Three views of the same key events:
// - host_keys: what the emulated keyboard and the hot keys read. Fed only by
//   real key events, through the emulator's own key map; it never repeats.
// - the key state: the stand-in for the thread keyboard state that the menus
//   read and clear. It knows more keys (Insert, Home, Page Down, the keypad,
//   the sided modifiers) and a held key comes back at the typematic rate
//   after it has been cleared.
// - the physical state: which keys are really down now; clearing the key
//   state does not touch it. It answers the sided Shift/Ctrl/Alt queries.
#pragma once
#include <cstdint>

constexpr uint8_t VK_BACK = 0x08;
constexpr uint8_t VK_TAB = 0x09;
constexpr uint8_t VK_RETURN = 0x0D;
constexpr uint8_t VK_SHIFT = 0x10;
constexpr uint8_t VK_CONTROL = 0x11;
constexpr uint8_t VK_MENU = 0x12;
constexpr uint8_t VK_PAUSE = 0x13;
constexpr uint8_t VK_CAPITAL = 0x14;
constexpr uint8_t VK_ESCAPE = 0x1B;
constexpr uint8_t VK_SPACE = 0x20;
constexpr uint8_t VK_PRIOR = 0x21;
constexpr uint8_t VK_NEXT = 0x22;
constexpr uint8_t VK_END = 0x23;
constexpr uint8_t VK_HOME = 0x24;
constexpr uint8_t VK_LEFT = 0x25;
constexpr uint8_t VK_UP = 0x26;
constexpr uint8_t VK_RIGHT = 0x27;
constexpr uint8_t VK_DOWN = 0x28;
constexpr uint8_t VK_SNAPSHOT = 0x2C;  // Print Screen
constexpr uint8_t VK_INSERT = 0x2D;
constexpr uint8_t VK_DELETE = 0x2E;
constexpr uint8_t VK_NUMPAD0 = 0x60;  // to VK_NUMPAD9 = 0x69
constexpr uint8_t VK_MULTIPLY = 0x6A;
constexpr uint8_t VK_ADD = 0x6B;
constexpr uint8_t VK_SUBTRACT = 0x6D;
constexpr uint8_t VK_DECIMAL = 0x6E;
constexpr uint8_t VK_DIVIDE = 0x6F;
constexpr uint8_t VK_F1 = 0x70;  // to VK_F12 = 0x7B
constexpr uint8_t VK_F10 = 0x79;
constexpr uint8_t VK_F12 = 0x7B;
constexpr uint8_t VK_NUMLOCK = 0x90;
constexpr uint8_t VK_SCROLL = 0x91;
constexpr uint8_t VK_LSHIFT = 0xA0;
constexpr uint8_t VK_RSHIFT = 0xA1;
constexpr uint8_t VK_LCONTROL = 0xA2;
constexpr uint8_t VK_RCONTROL = 0xA3;
constexpr uint8_t VK_LMENU = 0xA4;
constexpr uint8_t VK_RMENU = 0xA5;
constexpr uint8_t VK_OEM_1 = 0xBA;
constexpr uint8_t VK_OEM_PLUS = 0xBB;
constexpr uint8_t VK_OEM_COMMA = 0xBC;
constexpr uint8_t VK_OEM_MINUS = 0xBD;
constexpr uint8_t VK_OEM_PERIOD = 0xBE;
constexpr uint8_t VK_OEM_2 = 0xBF;
constexpr uint8_t VK_OEM_3 = 0xC0;
constexpr uint8_t VK_OEM_4 = 0xDB;
constexpr uint8_t VK_OEM_5 = 0xDC;
constexpr uint8_t VK_OEM_6 = 0xDD;
constexpr uint8_t VK_OEM_7 = 0xDE;

constexpr uint8_t KEY_DOWN = 0x80;

// Typematic timing of the key state.
constexpr uint64_t KEY_REPEAT_DELAY_NS = 500'000'000;
constexpr uint64_t KEY_REPEAT_INTERVAL_NS = 33'000'000;

extern uint8_t host_keys[256];

// The virtual-key code of an SDL 1.2 key symbol, or -1 when the key is not
// mapped: map_host_key is the emulator's key map (host_keys), map_state_key
// the wider one of the key state.
int map_host_key(int sdl_sym);
int map_state_key(int sdl_sym);

// Everything released, no repeat pending.
void reset_host_keyboard();

// One key event from the event pump.
void feed_host_key_event(int sdl_sym, bool pressed);

// Typematic repeat of the last key pressed, into the key state only. The
// event pump calls it after each drain; the clock is host_nanos().
void run_key_repeat();

// The key state: read all 256 entries, or replace them (a cleared array
// after a menu). Replacing it leaves host_keys and the physical state alone.
void read_host_key_state(uint8_t out[256]);
void write_host_key_state(const uint8_t in[256]);

// host_keys := all 0, and that array handed over as the key state: after a
// menu poll or a served hot key no key stays held.
void clear_host_keys();

// Is the key physically down now? VK_SHIFT, VK_CONTROL and VK_MENU answer
// for either side.
bool host_key_held(uint8_t vk);
