// Port decoding by model. Each model's decoder tests its rows top to bottom;
// every row that matches acts, so several devices can answer one access and
// on IN the last one wins. A decoder starts from 0xFF.
//
// Beside each test, the address lines it decodes, A15 to A0: 0 or 1 a line
// that must be so, x a line left alone, n lines that pick a register; then
// the port the row is known by.
#include "machine/ports.h"

#include "cpu/contention.h"
#include "cpu/registers.h"
#include "frontend/settings.h"
#include "machine/devices.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "machine/paging.h"
#include "machine/ula.h"
#include "media/wd1793.h"
#include "sound/dac.h"
#include "sound/gs/gs.h"
#include "sound/psg.h"

namespace {

using PortWriter = void (*)(uint16_t, uint8_t);
using PortReader = uint8_t (*)(uint16_t);

inline uint8_t high_of(uint16_t port) { return uint8_t(port >> 8); }
inline uint8_t low_of(uint16_t port) { return uint8_t(port); }

// ---- Rows shared by several models ----

inline void out_gs(uint8_t lo, uint8_t v) {
    if (!gs_enabled) return;
    if (gs_hle) {
        if (lo == 0xBB) gs_hle_write_command(v);
        else if (lo == 0xB3) gs_hle_write_data(v);
    } else if (lo == 0xBB) {
        gs_catch_up();
        gs_ports.gs_command = v;
        gs_ports.gs_status |= 0x01;
    } else if (lo == 0xB3) {
        gs_catch_up();
        gs_ports.gs_input_data = v;
        gs_ports.gs_status |= 0x80;
    }
}

inline uint8_t in_gs(uint8_t lo, uint8_t r) {
    if (!gs_enabled) return r;
    if (gs_hle) {
        if (lo == 0xBB) return gs_hle_read_status();
        if (lo == 0xB3) return gs_hle_read_data();
    } else if (lo == 0xBB) {
        gs_catch_up();
        return uint8_t((gs_ports.gs_status & 0x81) | 0x7E);
    } else if (lo == 0xB3) {
        gs_catch_up();
        gs_ports.gs_status &= 0x7F;
        return gs_ports.gs_output_data;
    }
    return r;
}

// xxxxxnnn xxx0xxxx  the UART's eight registers
inline void out_serial(uint16_t port, uint8_t v) {
    if (modem_enabled && !(port & 0x10)) write_serial_port(high_of(port) & 7, v);
}

inline uint8_t in_serial(uint16_t port, uint8_t r) {
    if (modem_enabled && !(port & 0x10)) return read_serial_port(high_of(port) & 7);
    return r;
}

inline void out_cmos(uint16_t port, uint8_t v) {
    if (!cmos_enabled) return;
    if (port == 0xDFF7) cmos_index = v & 0x3F;                  // 11011111 11110111  #DFF7
    else if (port == 0xBFF7) cmos_ram[cmos_index & 0x3F] = v;   // 10111111 11110111  #BFF7
}

inline uint8_t cmos_value() { return cmos_index > 13 ? cmos_ram[cmos_index & 0x3F] : read_cmos_data(); }

inline uint8_t in_cmos(uint16_t port, uint8_t r) {
    if (cmos_enabled && port == 0xBFF7) return cmos_value();  // 10111111 11110111  #BFF7
    return r;
}

// 11101111 11110111  #EFF7
inline void out_eff7(uint16_t port, uint8_t v) {
    if (low_of(port) == 0xF7 && high_of(port) == 0xEF) write_port_eff7(v);
}

inline uint8_t in_eff7(uint16_t port, uint8_t r) {
    if (low_of(port) == 0xF7 && high_of(port) == 0xEF && eff7_read_enabled) return port_eff7;
    return r;
}

// xxxxxxxx COV_P     the Covox (#FB by default)
inline void out_covox(uint8_t lo, uint8_t v) {
    if (covox_enabled && lo == covox_port) write_covox(v);
}

// xxxxxxxx 00011111  #1F, 01011111 #5F, 00001111 #0F, 01001111 #4F: the four channels
inline void out_soundrive_data(uint8_t lo, uint8_t v) {
    switch (lo) {
    case 0x1F: write_soundrive_1f(v); break;
    case 0x5F: write_soundrive_5f(v); break;
    case 0x0F: write_soundrive_0f(v); break;
    case 0x4F: write_soundrive_4f(v); break;
    default: break;
    }
}

// xxxxxxxx 00111111  #3F (or 01111111 #7F outside TR-DOS) with 0x80 unlocks it
inline void out_soundrive(uint8_t lo, uint8_t v) {
    if (soundrive_enabled && v == 0x80 && (lo == 0x3F || (lo == 0x7F && !trdos_active))) soundrive_unlocked = 1;
    if (soundrive_unlocked && !trdos_active) out_soundrive_data(lo, v);
}

// With (lo AND 3) = 3: A7 = 1 is the system register, A7 = 0 a WD1793
// register by (lo AND 0x60).
//   xxxxxxxx 1xxxxx11  #FF  system register
//   xxxxxxxx 0nnxxx11  #1F #3F #5F #7F  command/status, track, sector, data
inline void out_beta_by_bits(uint8_t lo, uint8_t v) {
    if (!trdos_active || (lo & 3) != 3) return;
    if (lo & 0x80) return write_beta_system(v);
    switch (lo & 0x60) {
    case 0x00: write_wd1793_command(v); break;
    case 0x20: write_wd1793_track(v); break;
    case 0x40: write_wd1793_sector(v); break;
    default: write_wd1793_data(v); break;
    }
}

inline uint8_t in_beta_by_bits(uint8_t lo, uint8_t r) {
    if (!trdos_active || (lo & 3) != 3) return r;
    if (lo & 0x80) return read_beta_system() & 0xC0;
    switch (lo & 0x60) {
    case 0x00: return read_wd1793_status();
    case 0x20: return read_wd1793_track();
    case 0x40: return read_wd1793_sector();
    default: return read_wd1793_data();
    }
}

// xxxxxxxx 0nn11111  #1F #3F #5F #7F and xxxxxxxx 11111111  #FF, the whole low byte
inline void out_beta_by_byte(uint8_t lo, uint8_t v) {
    if (!trdos_active) return;
    switch (lo) {
    case 0x1F: write_wd1793_command(v); break;
    case 0x3F: write_wd1793_track(v); break;
    case 0x5F: write_wd1793_sector(v); break;
    case 0x7F: write_wd1793_data(v); break;
    case 0xFF: write_beta_system(v); break;
    default: break;
    }
}

inline uint8_t in_beta_by_byte(uint8_t lo, uint8_t r) {
    if (!trdos_active) return r;
    switch (lo) {
    case 0x1F: return read_wd1793_status();
    case 0x3F: return read_wd1793_track();
    case 0x5F: return read_wd1793_sector();
    case 0x7F: return read_wd1793_data();
    default: return r;
    }
}

// xxxxxnxn 1x0xxxx1  #FADF buttons, #FBDF X, #FFDF Y
inline uint8_t in_mouse(uint16_t port, uint8_t r) {
    if ((low_of(port) & 0xA1) == 0x81) return read_kempston_mouse(high_of(port));
    return r;
}

// Turbo by IN #1FFD / #7FFD / #DFFD (Pentagon, Profi, KAY-1024): the whole
// address, 00011111 / 01111111 / 11011111 11111101.
inline void in_turbo_switch(uint16_t port) {
    if (!turbo_port_switch || low_of(port) != 0xFD) return;
    switch (high_of(port)) {
    case 0x1F: switch_turbo(0); break;
    case 0x7F: switch_turbo(2); break;
    case 0xDF: switch_turbo(4); break;
    default: break;
    }
}

// ---- Sinclair family ----

void write_port_sinclair_128k(uint16_t port, uint8_t v) {
    if (!(port & 1)) return write_port_fe(v);                          // xxxxxxxx xxxxxxx0  #FE
    if ((port & 0x8002) == 0 && paging_enabled) write_port_7ffd(v, 0);  // 0xxxxxxx xxxxxx0x  #7FFD
    if ((port & 0x4002) == 0) write_psg_data(v);                        // x0xxxxxx xxxxxx0x  #BFFD
    if ((port & 0xC002) == 0xC000) select_psg_register(v);              // 11xxxxxx xxxxxx0x  #FFFD
    if (beta128_enabled) out_beta_by_bits(low_of(port), v);
}

void write_port_sinclair_other(uint16_t port, uint8_t v) {
    if (!(port & 1)) return write_port_fe(v);  // xxxxxxxx xxxxxxx0  #FE
    switch (port & 0xC002) {
    case 0x0000: write_port_1ffd(v); break;  // 00xxxxxx xxxxxx0x  #1FFD
    case 0x4000:                             // 01xxxxxx xxxxxx0x  #7FFD
        if (paging_enabled) write_port_7ffd(v, high_of(port));
        break;
    case 0x8000: write_psg_data(v); break;       // 10xxxxxx xxxxxx0x  #BFFD
    case 0xC000: select_psg_register(v); break;  // 11xxxxxx xxxxxx0x  #FFFD
    default: break;
    }
    if (beta128_enabled) out_beta_by_bits(low_of(port), v);
}

uint8_t read_port_sinclair(uint16_t port) {
    uint8_t lo = low_of(port), hi = high_of(port), r = 0xFF;
    if (lo == 0xFE) {  // xxxxxxxx 11111110  #FE
        uint32_t t = uint32_t(cpu.tstates);
        if (t < CONTENTION_TABLE_SIZE) cpu.tstates += contention_delay[t];
        r = read_port_fe(hi);
    }
    if (lo == 0xFF) r = read_port_ff();                                  // xxxxxxxx 11111111  #FF
    if ((lo & 0xE0) == 0) r = read_kempston_joystick();                  // xxxxxxxx 000xxxxx  #1F
    if (lo == 0xDF && joystick_at_df) r = read_kempston_joystick();      // xxxxxxxx 11011111  #DF
    if (!(lo & 2)) r = read_psg_data(hi);                                // xxxxxxxx xxxxxx0x  #FFFD
    if (beta128_enabled) r = in_beta_by_bits(lo, r);
    if (machine_submodel == SUBMODEL_KOM && lo == 0xFC) r = 0xFF;        // xxxxxxxx 11111100  #FC
    return r;
}

// ---- Pentagon ----

void write_port_pentagon(uint16_t port, uint8_t v) {
    uint8_t lo = low_of(port);
    out_gs(lo, v);
    out_serial(port, v);
    if (!(port & 1)) write_port_fe(v);  // xxxxxxxx xxxxxxx0  #FE
    out_cmos(port, v);
    out_eff7(port, v);
    out_covox(lo, v);
    out_soundrive(lo, v);
    if ((port & 0x8002) == 0 && paging_enabled) write_port_7ffd(v, high_of(port));  // 0xxxxxxx xxxxxx0x  #7FFD
    if ((port & 0xC002) == 0x8000) write_psg_data(v);                               // 10xxxxxx xxxxxx0x  #BFFD
    if ((port & 0xC002) == 0xC000) select_psg_register(v);                          // 11xxxxxx xxxxxx0x  #FFFD
    out_beta_by_bits(lo, v);
}

uint8_t read_port_pentagon(uint16_t port) {
    uint8_t lo = low_of(port), hi = high_of(port), r = 0xFF;
    in_turbo_switch(port);
    if (cache_enabled && !trdos_active) {
        if (lo == 0xFB) page_cache_in();   // xxxxxxxx 11111011  #FB
        if (lo == 0x7B) page_cache_out();  // xxxxxxxx 01111011  #7B
    }
    if (!(lo & 1)) r = read_port_fe(hi);           // xxxxxxxx xxxxxxx0  #FE
    if (!(lo & 2)) r = read_psg_data(hi);          // xxxxxxxx xxxxxx0x  #FFFD
    if (lo == 0x1F) r = read_kempston_joystick();  // xxxxxxxx 00011111  #1F
    r = in_cmos(port, r);
    if (lo == 0xFF) r = read_port_ff();            // xxxxxxxx 11111111  #FF
    r = in_beta_by_bits(lo, r);
    r = in_serial(port, r);
    r = in_mouse(port, r);
    r = in_eff7(port, r);
    return in_gs(lo, r);
}

// ---- Profi ----

void write_port_profi(uint16_t port, uint8_t v) {
    uint8_t lo = low_of(port), hi = high_of(port);
    out_gs(lo, v);
    out_serial(port, v);
    if (!(port & 1)) return write_port_fe(v);  // xxxxxxxx xxxxxxx0  #FE
    out_cmos(port, v);
    out_eff7(port, v);
    out_covox(lo, v);
    out_soundrive(lo, v);
    if (lo == 0xFD) {
        if (hi < 0x80) {  // 0xxxxxxx 11111101  #7FFD
            if (paging_enabled) write_port_7ffd(v, hi);
        } else if (hi < 0xC0) {  // 10xxxxxx 11111101  #BFFD
            write_psg_data(v);
        } else if (hi == 0xDF) {  // 11011111 11111101  #DFFD
            write_port_dffd(v);
        } else {  // 11xxxxxx 11111101  #FFFD
            select_psg_register(v);
        }
    }
    out_beta_by_byte(lo, v);
}

// Rows 1 to 8 of the Profi's IN, shared with the KAY-1024.
inline uint8_t read_port_profi_rows(uint16_t port) {
    uint8_t lo = low_of(port), hi = high_of(port), r;
    in_turbo_switch(port);
    switch (lo) {  // the whole low byte
    case 0x1F: r = read_kempston_joystick(); break;                            // xxxxxxxx 00011111  #1F
    case 0xF7: r = (hi == 0xBF && cmos_enabled) ? cmos_value() : 0xFF; break;  // 10111111 11110111  #BFF7
    case 0xFD: r = read_psg_data(hi); break;                                   // xxxxxxxx 11111101  #FFFD
    case 0xFE: r = read_port_fe(hi); break;                                    // xxxxxxxx 11111110  #FE
    case 0xFF: r = read_port_ff(); break;                                      // xxxxxxxx 11111111  #FF
    default: r = 0xFF; break;
    }
    return in_beta_by_byte(lo, r);
}

uint8_t read_port_profi(uint16_t port) {
    uint8_t r = read_port_profi_rows(port);
    r = in_serial(port, r);
    r = in_mouse(port, r);
    r = in_eff7(port, r);
    return in_gs(low_of(port), r);
}

// ---- KAY-1024 ----

void write_port_kay(uint16_t port, uint8_t v) {
    uint8_t lo = low_of(port);
    if (hdd_enabled) write_ide_register(lo, v);
    out_gs(lo, v);
    out_serial(port, v);
    if (!(port & 1)) {
        if (lo & 6) write_port_fe(v);  // xxxxxxxx xxxxxnn0, nn not 00: #FE (#10 ... #F0 are the IDE's)
        return;
    }
    out_cmos(port, v);
    out_eff7(port, v);
    out_covox(lo, v);
    out_soundrive(lo, v);
    switch (port & 0xC0FF) {
    case 0x00FD: write_port_1ffd(v); break;  // 00xxxxxx 11111101  #1FFD
    case 0x40FD:                             // 01xxxxxx 11111101  #7FFD
        if (paging_enabled) write_port_7ffd(v, high_of(port));
        break;
    case 0x80FD: write_psg_data(v); break;       // 10xxxxxx 11111101  #BFFD
    case 0xC0FD: select_psg_register(v); break;  // 11xxxxxx 11111101  #FFFD
    default: break;
    }
    out_beta_by_byte(lo, v);
}

uint8_t read_port_kay(uint16_t port) {
    uint8_t lo = low_of(port);
    uint8_t r = read_port_profi_rows(port);
    r = in_serial(port, r);
    r = in_mouse(port, r);
    r = in_eff7(port, r);
    if (hdd_enabled) r = read_ide_register(lo, r);
    return in_gs(lo, r);
}

// ---- Scorpion ----

inline void out_scorpion_paging(uint16_t port, uint8_t v) {
    if ((port & 0x23) != 0x21) return;  // xxxxxxxx xx1xxx01
    switch (port & 0xC000) {
    case 0x0000: write_port_1ffd_scorpion(v); break;  // 00xxxxxx xx1xxx01  #1FFD
    case 0x4000:                                      // 01xxxxxx xx1xxx01  #7FFD
        if (paging_enabled) write_port_7ffd_scorpion(v);
        break;
    case 0x8000: write_psg_data_scorpion(v); break;  // 10xxxxxx xx1xxx01  #BFFD
    default: select_psg_register(v); break;          // 11xxxxxx xx1xxx01  #FFFD
    }
}

void write_port_scorpion(uint16_t port, uint8_t v) {
    uint8_t lo = low_of(port);
    out_gs(lo, v);
    out_serial(port, v);
    if (trdos_active) {
        switch (port & 0xE3) {
        case 0x03: write_wd1793_command(v); break;  // xxxxxxxx 000xxx11  #1F
        case 0x23: write_wd1793_track(v); break;    // xxxxxxxx 001xxx11  #3F
        case 0x43: write_wd1793_sector(v); break;   // xxxxxxxx 010xxx11  #5F
        case 0x63: write_wd1793_data(v); break;     // xxxxxxxx 011xxx11  #7F
        default: break;
        }
        if ((port & 0x83) == 0x83) write_beta_system(v);  // xxxxxxxx 1xxxxx11  #FF
        return out_scorpion_paging(port, v);
    }
    out_cmos(port, v);
    out_eff7(port, v);
    out_covox(lo, v);
    if (soundrive_enabled && v == 0x80 && (lo == 0x3F || lo == 0x7F)) soundrive_unlocked = 1;
    if (soundrive_unlocked) out_soundrive_data(lo, v);
    if ((port & 0x23) == 0x22) write_port_fe(v);  // xxxxxxxx xx1xxx10  #FE
    out_scorpion_paging(port, v);
}

// Turbo by IN #1FFD / #7FFD, the sound chip by IN #FFFD.
inline uint8_t in_scorpion_system(uint8_t hi, uint8_t r) {
    switch (hi & 0xC0) {
    case 0x00: switch_turbo_scorpion(false); return r;  // 00xxxxxx xx1xxx01  #1FFD
    case 0x40: switch_turbo_scorpion(true); return r;   // 01xxxxxx xx1xxx01  #7FFD
    case 0x80: return r;
    default: return read_psg_data(hi);                  // 11xxxxxx xx1xxx01  #FFFD
    }
}

uint8_t read_port_scorpion(uint16_t port) {
    uint8_t lo = low_of(port), hi = high_of(port), r = 0xFF;
    if (trdos_active) {
        switch (lo & 0xE3) {
        case 0x03: r = read_wd1793_status(); break;  // xxxxxxxx 000xxx11  #1F
        case 0x23: r = read_wd1793_track(); break;   // xxxxxxxx 001xxx11  #3F
        case 0x43: r = read_wd1793_sector(); break;  // xxxxxxxx 010xxx11  #5F
        case 0x63: r = read_wd1793_data(); break;    // xxxxxxxx 011xxx11  #7F
        default: break;
        }
        if ((lo & 0x83) == 0x83) r = read_kempston_joystick() | (read_beta_system() & 0xC0);  // xxxxxxxx 1xxxxx11  #FF
        if ((lo & 0x23) == 0x21) r = in_scorpion_system(hi, r);                               // xxxxxxxx xx1xxx01
    } else {
        switch (lo & 0x23) {
        case 0x03: r = read_kempston_joystick() | (read_beta_system() & 0xC0); break;  // xxxxxxxx xx0xxx11  #1F
        case 0x21: r = in_scorpion_system(hi, r); break;                               // xxxxxxxx xx1xxx01
        case 0x22: r = uint8_t((read_port_fe(hi) & 0x5F) | 0x80); break;               // xxxxxxxx xx1xxx10  #FE
        case 0x23: r = read_port_ff(); break;                                          // xxxxxxxx xx1xxx11  #FF
        default: break;
        }
        r = in_mouse(port, r);
        r = in_cmos(port, r);
    }
    r = in_serial(port, r);
    r = in_eff7(port, r);
    return in_gs(lo, r);
}

// The default model's, until the model is chosen.
PortWriter port_writer = write_port_pentagon;
PortReader port_reader = read_port_pentagon;

}  // namespace

void select_port_decoders() {
    switch (machine_model) {
    case MODEL_SINCLAIR:
        port_writer = machine_submodel == SUBMODEL_128K ? write_port_sinclair_128k : write_port_sinclair_other;
        port_reader = read_port_sinclair;
        break;
    case MODEL_PROFI:
        port_writer = write_port_profi;
        port_reader = read_port_profi;
        break;
    case MODEL_KAY:
        port_writer = write_port_kay;
        port_reader = read_port_kay;
        break;
    case MODEL_SCORPION:
        port_writer = write_port_scorpion;
        port_reader = read_port_scorpion;
        break;
    default:
        port_writer = write_port_pentagon;
        port_reader = read_port_pentagon;
        break;
    }
}

void write_port(uint16_t port, uint8_t value) { port_writer(port, value); }

uint8_t read_port(uint16_t port) { return port_reader(port); }
