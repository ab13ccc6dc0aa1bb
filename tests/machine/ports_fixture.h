// A clean emulated machine of a chosen model for the port, paging and
// device tests: settings at their defaults, memory cleared, the model's
// memory map and decoders in place.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "cpu/dispatch.h"
#include "cpu/memory.h"
#include "cpu/registers.h"
#include "frontend/sdl_glue.h"
#include "frontend/settings.h"
#include "machine/devices.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "machine/paging.h"
#include "machine/ports.h"
#include "machine/rom_sets.h"
#include "machine/startup.h"
#include "machine/ula.h"
#include "machine/video.h"
#include "media/wd1793.h"
#include "platform/host_ports.h"
#include "sound/dac.h"
#include "sound/gs/gs.h"
#include "sound/psg.h"
#include "sound/sound_output.h"

#include "support/test_support.h"

// Marks every page with its own number in its first byte, so that a read
// shows which page serves an address.
inline void mark_pages() {
    for (uint32_t p = 0; p < MEMORY_PAGES; ++p) memory[p * PAGE_SIZE] = uint8_t(p);
    std::memset(memory + PAGE_EMPTY * PAGE_SIZE, 0xFF, PAGE_SIZE);
}

// The page that serves `address` for reading / writing.
inline uint32_t read_page_at(uint16_t address) { return read_page_table[address >> 11] / PAGE_SIZE; }
inline uint32_t write_page_at(uint16_t address) { return write_page_table[address >> 11] / PAGE_SIZE; }

inline void set_up_machine(uint8_t model, uint8_t submodel = SUBMODEL_128K) {
    set_default_settings();
    machine_model = model;
    machine_submodel = submodel;
    std::memset(memory, 0, sizeof memory);
    mark_pages();
    cpu = Z80Registers{};
    cpu.im = 1;
    port_7ffd = port_1ffd = port_dffd = port_eff7 = 0;
    special_paging = plus3_rom_high = profi_ram_at_0000 = 0;
    profi_bank_slot = 3;
    kay_rom_bit = kay_rom_select = kay_ram_bits = 0;
    scorpion_service_rom = scorpion_rom_bit = scorpion_rom_index = scorpion_rom_set = 0;
    romdisk_paged = romdisk_present = 0;
    hires_mode = hires_frame_switched = second_palette = 0;
    trdos_active = reset_held = 0;
    cache_paged = 0;
    turbo_active = 0;
    keyboard_led_state = 0;
    cmos_index = 63;
    std::memset(cmos_ram, 0, sizeof cmos_ram);
    perfect_video = (model != MODEL_KAY && model != MODEL_PROFI) ? 1 : 0;
    video_mode = 13;
    if (submodel == SUBMODEL_16K) reset_memory_map_16k();
    else if (submodel == SUBMODEL_48K || submodel == SUBMODEL_KOM) reset_memory_map_48k();
    else reset_memory_map_128k();
    if (model == MODEL_PROFI) {
        map_read_bank(0, PAGE_ROM_PROFI);
        map_write_bank(0, PAGE_ROM_SINK);
    }
    frame_length = model == MODEL_SINCLAIR ? (submodel >= SUBMODEL_48K ? 69888 : 70908)
                   : model == MODEL_SCORPION ? 69888 : 71680;
    for (uint32_t& t : line_event_times) t = 0;
    next_line_event = 0;
    line_index = 0;
    border_colour = 7;
    for (uint8_t& r : keyboard_rows) r = 0xFF;
    kempston_joystick = 0;
    mouse_state = MouseState{};
    psg_selected_register = 0;
    std::memset(psg_port_regs, 0, sizeof psg_port_regs);
    soundrive_unlocked = 0;
    gs_ports = GsPorts{};
    reset_wd1793();
    select_port_decoders();
}

// The character of a screen cell, matched against the 48K ROM's character
// set at 0x3D00 (also inverted); '?' when nothing matches.
inline char decoded_screen_char(int row, int col) {
    const uint8_t* screen = memory + 5 * PAGE_SIZE;
    const uint8_t* font = memory + PAGE_ROM_48 * PAGE_SIZE + 0x3D00;
    uint8_t cell[8];
    for (int line = 0; line < 8; ++line) {
        int y = row * 8 + line;
        cell[line] = screen[(y / 64) * 2048 + (y % 8) * 256 + ((y / 8) % 8) * 32 + col];
    }
    for (int c = 0; c < 96; ++c) {
        bool plain = true, inverse = true;
        for (int line = 0; line < 8; ++line) {
            plain = plain && cell[line] == font[c * 8 + line];
            inverse = inverse && cell[line] == uint8_t(~font[c * 8 + line]);
        }
        if (plain || inverse) return char(32 + c);
    }
    return '?';
}

inline std::string decoded_screen_row(int row) {
    std::string s;
    for (int col = 0; col < 32; ++col) s += decoded_screen_char(row, col);
    return s;
}

inline std::string decoded_screen_text() {
    std::string s;
    for (int row = 0; row < 24; ++row) s += decoded_screen_row(row) + "\n";
    return s;
}

// The video tables in the order start-up builds them, and a screen buffer.
inline void set_up_video() {
    gigascreen_palette = use_mmx ? 1 : 0;
    build_palette();
    build_flash_pixel_table();
    build_plain_pixel_table();
    for (uint8_t c = 0; c < 8; ++c)
        for (uint8_t& b : border_colour_index[c]) b = gigascreen_palette ? uint8_t(c * 0x11) : c;
    if (!screen_buffer) screen_buffer = new uint16_t[SCREEN_WIDTH * SCREEN_HEIGHT + 8]();
    screen_pitch = 640;
    line_renderer = render_scan_line;
    render_target = screen_buffer;
    invalidate_rendered_lines();
}

// A host-port backend that records what the emulation asks of the host.
struct RecordingPorts : HostPortBackend {
    bool grant = true;
    struct Access {
        char kind;  // 'i' in, 'o' out
        uint16_t port;
        uint16_t value;
    };
    std::vector<Access> log;
    uint8_t in_values[65536] = {};
    bool acquire(uint16_t, uint16_t, std::string& error) override {
        if (!grant) error = "Operation not permitted";
        return grant;
    }
    uint8_t in8(uint16_t p) override {
        log.push_back({'i', p, in_values[p]});
        return in_values[p];
    }
    uint16_t in16(uint16_t p) override { return in8(p); }
    void out8(uint16_t p, uint8_t v) override { log.push_back({'o', p, v}); }
    void out16(uint16_t p, uint16_t v) override { log.push_back({'o', p, v}); }
    void out32(uint16_t p, uint32_t v) override { log.push_back({'o', p, uint16_t(v)}); }
};
