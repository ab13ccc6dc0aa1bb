// A machine after start-up with the monitor painting into the test picture,
// driven by scripted keys; helpers to type keys and read the panels.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "cpu/memory.h"
#include "cpu/registers.h"
#include "frontend/settings.h"
#include "machine/machine_state.h"
#include "monitor/gs_card_access.h"
#include "monitor/monitor.h"
#include "monitor/monitor_memory.h"
#include "monitor/monitor_state.h"
#include "sound/gs/gs.h"
#include "sound/gs/gs_timebase.h"
#include "tui/menu_fixture.h"

// The screen at the poll that found the key script used up: the boxes open
// then are closed again while the failed poll unwinds.
inline TextScreen screen_at_last_poll;
inline void sleep_and_watch_the_screen(unsigned) {
    if (ui_key_script_left() == 0) screen_at_last_poll = text_screen;
}

class MonitorTest : public MenuTest {
protected:
    MonitorTest() {
        host_sleep_fn = sleep_and_watch_the_screen;
        clear_card();
    }
    ~MonitorTest() override {
        monitor_active = 0;
        gs_enabled = gs_hle = 0;
        clear_card();
    }
    // The model with start-up's later stretch around it; RAM keeps nothing.
    static void use_model(uint8_t model, uint8_t submodel = SUBMODEL_128K, bool beta = false) {
        machine_model = model;
        machine_submodel = submodel;
        beta128_enabled = beta ? 1 : 0;
        finish_start_up();
    }
    // The card's memory as reset leaves it: ROM at 0000, RAM page 3 at 4000,
    // the ROM again at 8000-FFFF.
    static void clear_card() {
        gs_cpu = {};
        gs_m1_count = 0;
        const uint32_t pages[4] = {0, 3, 0, 1};
        for (int w = 0; w < 4; w++) gs_read_windows[w] = pages[w] * 0x4000;
    }
    // A monitor session that must end on its last key.
    static void session(std::vector<KeyChord> keys) { run_to_the_end(run_monitor, std::move(keys)); }
    static void card_session(std::vector<KeyChord> keys) { run_to_the_end(gs_run_monitor, std::move(keys)); }
    // A session stopped after its keys, the screen as they left it.
    static void look(std::vector<KeyChord> keys, void (*monitor)() = run_monitor) {
        run_until_keys_run_out(monitor, std::move(keys));
        text_screen = screen_at_last_poll;
        monitor_active = 0;
    }
};

// Bytes into what the CPU reads, ROM included.
inline void put(uint16_t address, const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) poke_byte(address++, b);
}
inline void put_card(uint16_t address, const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) gs_poke_byte(address++, b);
}

// Keys by their host keys.
inline KeyChord F(int n) { return {uint8_t(VK_F1 + n - 1)}; }
inline KeyChord ctrl(uint8_t vk) { return {VK_CONTROL, vk}; }
inline KeyChord alt(uint8_t vk) { return {VK_MENU, vk}; }
inline KeyChord shift(uint8_t vk) { return {VK_SHIFT, vk}; }
const KeyChord ESC = {VK_ESCAPE}, ENTER = {VK_RETURN}, TAB = {VK_TAB}, UP = {VK_UP}, DOWN = {VK_DOWN},
               LEFT = {VK_LEFT}, RIGHT = {VK_RIGHT}, HOME = {VK_HOME}, END = {VK_END}, PGUP = {VK_PRIOR},
               PGDN = {VK_NEXT}, BACKSPACE = {VK_BACK}, NO_KEY = {};

// The chords that type a text; letters come out upper-case.
inline std::vector<KeyChord> typed(std::string_view text) {
    std::vector<KeyChord> out;
    for (char c : text) {
        switch (c) {
        case ' ': out.push_back({VK_SPACE}); break;
        case ',': out.push_back({VK_OEM_COMMA}); break;
        case '.': out.push_back({VK_OEM_PERIOD}); break;
        case '-': out.push_back({VK_OEM_MINUS}); break;
        case '\'': out.push_back({VK_OEM_7}); break;
        case '"': out.push_back(shift(VK_OEM_7)); break;
        case '+': out.push_back(shift(VK_OEM_PLUS)); break;
        case '#': out.push_back(shift('3')); break;
        case '(': out.push_back(shift('9')); break;
        case ')': out.push_back(shift('0')); break;
        default: out.push_back({uint8_t(c >= 'a' && c <= 'z' ? c - 32 : c)}); break;
        }
    }
    return out;
}

// Key sequences written as one list of lists.
inline std::vector<KeyChord> keys(std::initializer_list<std::vector<KeyChord>> parts) {
    std::vector<KeyChord> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline std::string cells(uint8_t row, uint8_t column, uint8_t width) {
    return read_screen_text(Row{row}, Col{column}, Width{width});
}
inline uint8_t attr_at(uint8_t row, uint8_t column) { return get_cell_attr(Row{row}, Col{column}).value; }
// The disassembly line k (0-11) from its address to the end of its text.
inline std::string disasm_line(int k) { return cells(uint8_t(13 + k), 13, 34); }
// The register panel's row of register row r.
inline std::string register_row(int r) { return cells(uint8_t(3 + r), 2, 9); }

// Every register field (not the padding a struct copy may leave).
inline bool same_registers(const Z80Registers& a, const Z80Registers& b) {
    return a.bc == b.bc && a.de == b.de && a.hl == b.hl && a.af == b.af && a.bc_alt == b.bc_alt &&
           a.de_alt == b.de_alt && a.hl_alt == b.hl_alt && a.sp == b.sp && a.ix == b.ix && a.iy == b.iy &&
           a.pc == b.pc && a.i == b.i && a.r == b.r && a.tstates == b.tstates && a.im == b.im && a.iff1 == b.iff1 &&
           a.iff2 == b.iff2;
}

// Whether the card's processor is built in this tree: a NOP moves its PC.
inline bool card_cpu_runs() {
    Z80Registers saved = gs_cpu;
    int32_t budget = gs_budget;
    uint32_t ints = gs_int_count;
    uint8_t byte = gs_memory[0];
    gs_memory[0] = 0x00;
    gs_cpu.pc = 0;
    gs_step();
    bool moved = gs_cpu.pc != 0;
    gs_memory[0] = byte;
    gs_cpu = saved;
    gs_budget = budget;
    gs_int_count = ints;
    return moved;
}
#define REQUIRE_CARD_CPU()                                                                           \
    do {                                                                                             \
        if (!card_cpu_runs()) GTEST_SKIP() << "skipped: the General Sound card's CPU is not built here"; \
    } while (0)
