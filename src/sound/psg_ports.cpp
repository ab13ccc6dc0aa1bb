// The sound-chip ports: register select (#FFFD), data (#BFFD) and read-back.
#include <cstring>

#include "frontend/settings.h"
#include "machine/machine_state.h"
#include "machine/paging.h"
#include "sound/psg.h"
#include "sound/psg_log.h"
#include "sound/real_ay.h"
#include "sound/sound_output.h"

uint8_t psg_selected_register;
uint8_t psg_port_regs[256];

static bool on_synthesizer_path() { return sound_mode != SOUND_OFF && !real_ay_enabled && !max_speed; }

// An AY decodes four bits of the register number, so register 0x17 is stored as 7. For a YM the
// full number is kept, and read_chip_register decides what can be read.
static void store_port_register(uint8_t reg, uint8_t value) { psg_port_regs[ym_chip ? reg : reg & 15] = value; }

void reset_psg_ports() {
    std::memset(psg_port_regs, 0, sizeof psg_port_regs);
    psg_selected_register = 0;
}

void select_psg_register(uint8_t value) {
    if (on_synthesizer_path()) {
        psg_selected_register = value;
        if (turbo_sound) {
            // These two values choose the chip and also stay selected as the register. A data
            // write before the next select is then ignored by the render routine, which accepts
            // only registers below 16.
            if (value == 0xFE) psg_chip_offset = 0;
            if (value == 0xFF) psg_chip_offset = 16;
        }
        return;
    }
    if (real_ay_enabled && !real_ay_buffered) select_real_ay_register(value);
    psg_selected_register = value;
}

void write_psg_data(uint8_t value) {
    uint8_t reg = psg_selected_register;
    uint32_t t = normal_speed_tstate();
    if (on_synthesizer_path()) {
        if (psg_log_active) append_psg_log_record(reg, value, t);
        // The write routine takes no arguments, so these three globals must be set before the
        // call. It renders up to the T-state with the old register values and then stores the new
        // one.
        psg_write_register = reg;
        psg_write_value = value;
        psg_write_tstate = t;
        if (psg_write_routine) psg_write_routine();
        store_port_register(reg, value);
        return;
    }
    if (real_ay_enabled) {
        // A buffered write is queued with its T-state, an unbuffered one goes out at once to the
        // register selected earlier.
        if (real_ay_buffered)
            queue_real_ay_write(reg, value, t);
        else
            write_real_ay_value(value);
    }
    store_port_register(reg, value);
    if (psg_log_active) append_psg_log_record(reg, value, t);
}

void write_psg_data_scorpion(uint8_t value) { write_psg_data(value); }

static uint8_t read_chip_register() {
    uint8_t reg = psg_selected_register;
    if (real_ay_enabled && !real_ay_buffered) return read_real_ay_register();
    // Above register 13 a YM reads as 0xFF, whatever was written there.
    if (ym_chip) return reg < 14 ? psg_port_regs[reg] : 0xFF;
    return psg_port_regs[reg & 15];
}

uint8_t read_psg_data(uint8_t high) {
    switch (machine_model) {
        case MODEL_SCORPION:
            if (high < 0xC0) return 0xFF;
            if (psg_selected_register == 14)
                return uint8_t(0xC0 | (port_7ffd & 0x0F) | (port_1ffd & 0x10) | ((port_7ffd & 0x10) << 1));
            return read_chip_register();
        case MODEL_PROFI:
            if (high == 0x7F) return port_7ffd;
            if (high == 0xDF) return port_dffd;
            if (high == 0xFF) return read_chip_register();
            return 0xFF;
        default:
            if (high < 0x80) return port_7ffd_readable ? port_7ffd : 0xFF;
            if (high < 0xC0) return 0xFF;
            return read_chip_register();
    }
}
