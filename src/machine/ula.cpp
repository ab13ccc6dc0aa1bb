/*
 * Turns port accesses into device state and back. Writes to port #FE become timed beeper and tape
 * runs plus a border colour, which the scan-line renderer picks up; reads combine the keyboard
 * rows with the tape signal. The mouse functions only translate mouse_state, which is filled
 * elsewhere.
 */
#include "machine/ula.h"

#include "cpu/contention.h"
#include "cpu/registers.h"
#include "frontend/settings.h"
#include "frontend/window.h"
#include "machine/devices.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "media/tape.h"
#include "media/wd1793.h"
#include "sound/sound_output.h"

uint8_t border_colour = 7;
uint8_t keyboard_rows[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
uint8_t kempston_joystick;

namespace {

// Opens a run when the bit goes to 1, closes and counts it when it goes to 0.
void track_level(bool high, int32_t& run_start, uint8_t* counts, uint32_t t) {
    if (high) {
        // -1 means no open run, so repeated writes of a high bit keep the first start time.
        if (run_start == -1) run_start = int32_t(t);
    } else if (run_start != -1) {
        add_beeper_run(counts, beeper_position_of(run_start), beeper_position_of(t));
        run_start = -1;
    }
}

}  // namespace

void write_port_fe(uint8_t value) {
    uint32_t t = normal_speed_tstate();
    track_level(value & 0x10, beeper_run_start, beeper_positions, t);
    if (mic_out_enabled) {
        uint32_t pc = cpu.pc & 0xFFFF;
        // The ROM's own save routine is heard through the beeper already.
        if (pc != 0x0548 && pc != 0x055C && pc != 0x03E1)
            track_level(value & 0x08, tape_out_run_start, tapeout_positions, t);
    }
    // Comes before the border changes, so that the display catches up with the old colour.
    if (perfect_video) sync_display();
    set_border(value & 7);
}

void set_border(uint8_t colour) { border_colour = colour & 7; }

uint8_t read_port_fe(uint8_t high) {
    // Each 0 bit in the high byte selects a row, and the selected rows are ANDed: 0xFE reads row 0
    // alone, 0x00 all eight.
    uint8_t r = 0xFF;
    for (int k = 0; k < 8; ++k)
        if (!(high & (1 << k))) r &= keyboard_rows[k];
    if (tape_playing) {
        if (read_tape_ear() == 0)
            r &= 0xBF;
        else
            r |= 0x40;
    }
    return r;
}

uint8_t read_kempston_joystick() {
    if (machine_model == MODEL_PROFI && (cpu.pc & 0xFFFF) == 0x0797) return 1;
    return kempston_joystick;
}

uint8_t read_kempston_mouse(uint8_t high) {
    if (machine_model == MODEL_SINCLAIR || !kempston_mouse_enabled) return 0xFF;
    // Only A8 and A10 are decoded: both 0 gives the buttons, A8 alone X, both 1 Y.
    switch (high & 5) {
    case 0: {
        uint8_t r = 0xFF;
        // Buttons are active low, and swapping exchanges bits 0 and 1.
        uint8_t left_bit = mouse_swap_buttons ? 2 : 1, right_bit = mouse_swap_buttons ? 1 : 2;
        if (get_mouse_left()) r &= uint8_t(~left_bit);
        if (get_mouse_right()) r &= uint8_t(~right_bit);
        if (get_mouse_middle()) r &= 0xFB;
        return r;
    }
    case 1: return uint8_t(mouse_state.mouse_x);
    // Negated, so Y counts the opposite way to mouse_y: 3 reads as 0xFD.
    case 5: return uint8_t(0u - mouse_state.mouse_y);
    default: return 0xFF;
    }
}

void get_mouse_position(int32_t& x, int32_t& y) {
    x = int32_t(mouse_state.mouse_x);
    y = int32_t(0u - mouse_state.mouse_y);
}
bool get_mouse_left() { return mouse_state.mouse_buttons & 1; }
bool get_mouse_right() { return mouse_state.mouse_buttons & 2; }
bool get_mouse_middle() { return mouse_state.mouse_buttons & 4; }

uint8_t read_port_ff() {
    if (trdos_active) return read_beta_system();
    int32_t t = cpu.tstates;
    // Gives 0 to 191, one step per 228 T-states: 14592 reads as 1, 58139 as 191.
    if (t >= 14364 && t < 58140) return uint8_t((t - 14364) / 228);
    return 0xFF;
}

void init_mouse_unit() {
    mouse_state.mouse_buttons = 0;
    mouse_state.mouse_x = 0;
    mouse_state.mouse_y = 0;
}
