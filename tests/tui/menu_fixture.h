// A machine after start-up (no SDL, no configuration) in a fresh directory,
// with the menus painting into the test picture.
#pragma once
#include "frontend/menus.h"
#include "frontend/settings.h"
#include "machine/startup.h"
#include "media/tape.h"
#include "platform/host_clock.h"
#include "platform/host_keyboard.h"
#include "sound/psg_log.h"
#include "tui_fixture.h"

class MenuTest : public TuiTest {
protected:
    MenuTest() : cwd_(dir.path()) {
        host_sleep_fn = [](unsigned) {};
        set_start_up_defaults();
        no_sound = 1;
        finish_start_up();
    }
    ~MenuTest() override {
        if (psg_log_active) finish_psg_log();
        release_tape_data();
        reset_host_clock();
        try {
            set_start_up_defaults();
        } catch (const FatalError&) {
        }
    }
    TempDir dir;

private:
    ScopedCwd cwd_;
};

// An 8-bit mono WAV file at 44,100 samples a second.
inline std::vector<uint8_t> wav_file(uint32_t samples, uint8_t level) {
    const uint8_t head[44] = {'R', 'I', 'F', 'F', 0,    0,    0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't',
                              ' ', 16,  0,   0,   0,    1,    0, 1, 0,   0x44, 0xAC, 0, 0, 0x44, 0xAC,
                              0,   0,   1,   0,   8,    0,    'd', 'a', 't', 'a'};
    std::vector<uint8_t> wav(44 + samples, level);
    std::copy(head, head + 40, wav.begin());
    for (int i = 0; i < 4; ++i) wav[40 + i] = uint8_t(samples >> (8 * i));
    return wav;
}

// The keys of a menu: F4 ... F9 and the cursor keys by their virtual keys.
inline KeyChord key(uint8_t vk) { return {vk}; }
inline KeyChord function_key(int n) { return {uint8_t(VK_F1 + n - 1)}; }  // F1 ... F10

inline void append(std::vector<KeyChord>& keys, const std::vector<KeyChord>& more) {
    keys.insert(keys.end(), more.begin(), more.end());
}

// The keys that type `text` into a dialog or the browser's type-ahead line.
// The key poll gives letters in upper case only, so "a" types as "A".
inline std::vector<KeyChord> typing(std::string_view text) {
    std::vector<KeyChord> keys;
    for (char c : text) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) keys.push_back({uint8_t(c)});
        else if (c == '.') keys.push_back({VK_OEM_PERIOD});
        else if (c == '-') keys.push_back({VK_OEM_MINUS});
        else if (c == ' ') keys.push_back({VK_SPACE});
        else if (c == ',') keys.push_back({VK_OEM_COMMA});
        else if (c == '+') keys.push_back({VK_SHIFT, VK_OEM_PLUS});
        else if (c == '(') keys.push_back({VK_SHIFT, '9'});
        else if (c == ')') keys.push_back({VK_SHIFT, '0'});
        else if (c == '#') keys.push_back({VK_SHIFT, '3'});
        else ADD_FAILURE() << "no key types '" << c << "'";
    }
    return keys;
}
