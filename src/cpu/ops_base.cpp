// Unprefixed instructions.
#include <array>
#include <utility>

#include "cpu/core.h"
#include "frontend/settings.h"
#include "machine/devices.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "machine/ports.h"
#include "machine/rom_sets.h"
#include "machine/video.h"
#include "media/snapshots.h"
#include "media/tape.h"
#include "media/wd1793.h"
#include "monitor/monitor_state.h"
#include "sound/real_ay.h"

OpcodeHandler opcode_table[256];
uint32_t scorpion_rom_set;

namespace z80 {

// Loads, exchanges, arithmetic and logic.
inline void exec_nop() { finish<4, 1, 1>(); }
template <int D, int S>
void exec_ld_r_r() {
    r8<D>() = r8<S>();
    finish<4, 1, 1>();
}
template <int D>
void exec_ld_r_hl() {
    r8<D>() = uint8_t(load_byte(cpu.hl));
    finish<7, 1, 1>();
}
template <int S>
void exec_ld_hl_r() {
    store_byte(cpu.hl, r8<S>());
    finish<7, 1, 1>();
}
template <int D>
void exec_ld_r_n() {
    r8<D>() = uint8_t(operand_byte(1));
    finish<7, 2, 1>();
}
void exec_ld_hl_n() {
    store_byte(cpu.hl, operand_byte(1));
    finish<10, 2, 1>();
}
template <int P>
void exec_ld_a_pair() {
    uint32_t address = r16<P>();
    reg_a() = uint8_t(load_byte(address));
    memptr = (address + 1) & 0xFFFF;
    finish<7, 1, 1>();
}
template <int P>
void exec_ld_pair_a() {
    uint32_t address = r16<P>();
    store_byte(address, reg_a());
    memptr = ((address + 1) & 0xFF) | (uint32_t(reg_a()) << 8);
    finish<7, 1, 1>();
}
void exec_ld_a_bc() { exec_ld_a_pair<PBC>(); }
void exec_ld_a_de() { exec_ld_a_pair<PDE>(); }
void exec_ld_bc_a() { exec_ld_pair_a<PBC>(); }
void exec_ld_de_a() { exec_ld_pair_a<PDE>(); }
void exec_ld_a_nn() {
    uint32_t nn = operand_word(1);
    reg_a() = uint8_t(load_byte(nn));
    memptr = (nn + 1) & 0xFFFF;
    finish<13, 3, 1>();
}
void exec_ld_nn_a() {
    uint32_t nn = operand_word(1);
    store_byte(nn, reg_a());
    memptr = ((nn + 1) & 0xFF) | (uint32_t(reg_a()) << 8);
    finish<13, 3, 1>();
}
template <int P>
void exec_ld_rr_nn() {
    r16<P>() = operand_word(1);
    finish<10, 3, 1>();
}
void exec_ld_hl_nn() {
    uint32_t nn = operand_word(1);
    cpu.hl = load_word(nn);
    memptr = (nn + 1) & 0xFFFF;
    finish<16, 3, 1>();
}
void exec_ld_nn_hl() {
    uint32_t nn = operand_word(1);
    store_word(nn, cpu.hl);
    memptr = (nn + 1) & 0xFFFF;
    finish<16, 3, 1>();
}
void exec_ld_sp_hl() {
    cpu.sp = cpu.hl;
    finish<6, 1, 1>();
}
void exec_ex_af() {
    cpu.af = (cpu.af >> 16) | (cpu.af << 16);
    finish<4, 1, 1>();
}
void exec_exx() {
    std::swap(cpu.bc, cpu.bc_alt);
    std::swap(cpu.de, cpu.de_alt);
    std::swap(cpu.hl, cpu.hl_alt);
    finish<4, 1, 1>();
}
void exec_ex_de_hl() {
    std::swap(cpu.de, cpu.hl);
    finish<4, 1, 1>();
}
template <int R>
void exec_inc_r() {
    uint8_t v = r8<R>();
    reg_f() = uint8_t((reg_f() & FLAG_C) | inc_flags[v]);
    r8<R>() = uint8_t(v + 1);
    finish<4, 1, 1>();
}
template <int R>
void exec_dec_r() {
    uint8_t v = r8<R>();
    reg_f() = uint8_t((reg_f() & FLAG_C) | dec_flags[v]);
    r8<R>() = uint8_t(v - 1);
    finish<4, 1, 1>();
}
// The flags come from the read side; the write side's byte is changed from
// its own value (the same byte wherever both tables agree).
void exec_inc_at_hl() {
    uint32_t v = load_byte(cpu.hl);
    reg_f() = uint8_t((reg_f() & FLAG_C) | inc_flags[v]);
    write_side_byte(cpu.hl)++;
    finish<11, 1, 1>();
}
void exec_dec_at_hl() {
    uint32_t v = load_byte(cpu.hl);
    reg_f() = uint8_t((reg_f() & FLAG_C) | dec_flags[v]);
    write_side_byte(cpu.hl)--;
    finish<11, 1, 1>();
}
template <int P>
void exec_inc_rr() {
    r16<P>() = (r16<P>() + 1) & 0xFFFF;
    finish<6, 1, 1>();
}
template <int P>
void exec_dec_rr() {
    r16<P>() = (r16<P>() - 1) & 0xFFFF;
    finish<6, 1, 1>();
}
template <int OP, int S>
void exec_alu_r() {
    if constexpr (S == RM) {
        alu<OP>(load_byte(cpu.hl));
        finish<7, 1, 1>();
    } else {
        alu<OP>(r8<S>());
        finish<4, 1, 1>();
    }
}
template <int OP>
void exec_alu_n() {
    alu<OP>(operand_byte(1));
    finish<7, 2, 1>();
}
template <int Q>
void exec_add_hl_rr() {
    uint32_t hl = cpu.hl, v = r16<Q>();
    uint32_t sum = hl + v;
    memptr = (hl + 1) & 0xFFFF;
    reg_f() = uint8_t((reg_f() & 0xC4) | (((hl & 0x0FFF) + (v & 0x0FFF)) > 0x0FFF ? FLAG_H : 0) |
                      (sum >> 16) | ((sum >> 8) & 0x28));
    cpu.hl = sum & 0xFFFF;
    finish<11, 1, 1>();
}
void exec_rlca() {
    uint32_t k = reg_a() | ((reg_f() & FLAG_C) << 8);
    reg_f() = uint8_t((reg_f() & 0xC4) | rlca_table[k]);
    reg_a() = rlca_table[512 + k];
    finish<4, 1, 1>();
}
void exec_rrca() {
    uint32_t k = reg_a() | ((reg_f() & FLAG_C) << 8);
    reg_f() = uint8_t((reg_f() & 0xC4) | rrca_table[k]);
    reg_a() = rrca_table[512 + k];
    finish<4, 1, 1>();
}
void exec_rla() {
    uint32_t a = reg_a(), k = a | ((reg_f() & FLAG_C) << 8);
    reg_a() = rla_table[512 + k];
    reg_f() = uint8_t((reg_f() & 0xC4) | rla_table[a]);
    finish<4, 1, 1>();
}
void exec_rra() {
    uint32_t a = reg_a(), k = a | ((reg_f() & FLAG_C) << 8);
    reg_a() = rra_table[512 + k];
    reg_f() = uint8_t((reg_f() & 0xC4) | rra_table[a]);
    finish<4, 1, 1>();
}
void exec_daa() {
    set_af_word(daa_table[cpu.af & 0xFFFF]);
    finish<4, 1, 1>();
}
void exec_cpl() {
    uint8_t a = uint8_t(reg_a() ^ 0xFF);
    reg_a() = a;
    reg_f() = uint8_t((reg_f() & 0xC5) | FLAG_H | FLAG_N | (a & 0x28));
    finish<4, 1, 1>();
}
void exec_scf() {
    reg_f() = uint8_t((reg_f() & 0xC4) | FLAG_C | (reg_a() & 0x28));
    finish<4, 1, 1>();
}
void exec_ccf() {
    uint32_t f = reg_f();
    uint32_t nf = (f & 0xC4) | ((f & FLAG_C) ? FLAG_H : FLAG_C);
    reg_f() = uint8_t(nf | (reg_a() & 0x28));
    finish<4, 1, 1>();
}

// Control flow, stack, I/O and interrupts.
void exec_djnz() {
    uint8_t b = uint8_t(r8<RB>() - 1);
    r8<RB>() = b;
    if (b != 0) {
        uint32_t target = displaced(cpu.pc + 2, operand_byte(1));
        memptr = target;
        cpu.pc = target;
        m1_count += 1;
        add_time<13>();
    } else {
        finish<8, 2, 1>();
    }
}
void exec_jr() {
    uint32_t target = displaced(cpu.pc + 2, operand_byte(1));
    memptr = target;
    cpu.pc = target;
    m1_count += 1;
    add_time<12>();
}
template <int CC>
void exec_jr_cc() {
    if (condition<CC>()) {
        exec_jr();
    } else {
        finish<7, 2, 1>();
    }
}
void exec_jp() {
    uint32_t nn = operand_word(1);
    memptr = nn;
    cpu.pc = nn;
    m1_count += 1;
    add_time<10>();
}
template <int CC>
void exec_jp_cc() {
    uint32_t nn = operand_word(1);
    memptr = nn;
    if (condition<CC>()) {
        cpu.pc = nn;
        m1_count += 1;
        add_time<10>();
    } else {
        finish<10, 3, 1>();
    }
}
template <int P>
void exec_jp_hl() {
    cpu.pc = r16<P>();
    if constexpr (P == PHL) {
        m1_count += 1;
        add_time<4>();
    } else {
        m1_count += 2;
        add_time<8>();
    }
}
// The return address is written before the target is read.
inline void do_call() {
    cpu.sp = (cpu.sp - 2) & 0xFFFF;
    store_word(cpu.sp, (cpu.pc + 3) & 0xFFFF);
    uint32_t nn = operand_word(1);
    memptr = nn;
    cpu.pc = nn;
    m1_count += 1;
    add_time<17>();
}
void exec_call() {
    if (cpu.pc == 0x056C && read_page_table[0] == PAGE_ROM_48 * PAGE_SIZE && tape_playing == 0) {
        bool loaded = trap_tape_load();
        uint32_t f_alt = (cpu.af >> 24) & 0xFF;
        f_alt = loaded ? (f_alt | 0x40) : (f_alt & 0xBE);
        cpu.af = (cpu.af & 0x00FFFFFFu) | (f_alt << 24);
        cpu.pc = 0x05E2;
        cpu.af = (cpu.af >> 16) | (cpu.af << 16);
        return;
    }
    do_call();
}
template <int CC>
void exec_call_cc() {
    if (condition<CC>()) {
        do_call();
    } else {
        memptr = operand_word(1);
        finish<10, 3, 1>();
    }
}
void exec_ret() {
    cpu.pc = load_word(cpu.sp);
    memptr = cpu.pc;
    cpu.sp = (cpu.sp + 2) & 0xFFFF;
    m1_count += 1;
    add_time<10>();
}
template <int CC>
void exec_ret_cc() {
    if (condition<CC>()) {
        cpu.pc = load_word(cpu.sp);
        memptr = cpu.pc;
        cpu.sp = (cpu.sp + 2) & 0xFFFF;
        m1_count += 1;
        add_time<11>();
    } else {
        finish<5, 1, 1>();
    }
}
template <uint32_t P>
void exec_rst() {
    cpu.sp = (cpu.sp - 2) & 0xFFFF;
    store_word(cpu.sp, (cpu.pc + 1) & 0xFFFF);
    cpu.pc = P;
    memptr = P;
    m1_count += 1;
    add_time<11>();
}
template <int P>
void exec_push() {
    cpu.sp = (cpu.sp - 2) & 0xFFFF;
    if constexpr (P == PAF) store_word(cpu.sp, reg_f() | (uint32_t(reg_a()) << 8));
    else store_word(cpu.sp, r16<P>());
    finish<11, 1, 1>();
}
template <int P>
void exec_pop() {
    uint32_t v = load_word(cpu.sp);
    cpu.sp = (cpu.sp + 2) & 0xFFFF;
    if constexpr (P == PAF) set_af_word((v >> 8) | ((v & 0xFF) << 8));
    else r16<P>() = v;
    finish<10, 1, 1>();
}
void exec_ex_sp_hl() {
    uint32_t v = load_word(cpu.sp);
    store_word(cpu.sp, cpu.hl);
    cpu.hl = v;
    memptr = v;
    finish<19, 1, 1>();
}
inline void do_out_n_a() {
    uint32_t n = read_byte(cpu.pc + 1);
    uint32_t a = reg_a();
    write_port(uint16_t((a << 8) | n), uint8_t(a));
    memptr = (a << 8) | ((n + 1) & 0xFF);
    finish<11, 2, 1>();
}
void exec_out_n_a() { do_out_n_a(); }
void exec_in_a_n() {
    uint32_t n = read_byte(cpu.pc + 1);
    uint32_t port = (uint32_t(reg_a()) << 8) | n;
    memptr = (port + 1) & 0xFFFF;
    reg_a() = read_port(uint16_t(port));
    finish<11, 2, 1>();
}
void exec_di() {
    cpu.iff1 = cpu.iff2 = 0;
    finish<4, 1, 1>();
}
void exec_cb_prefix() { cb_opcode_table[load_byte(cpu.pc + 1)](); }
void exec_dd_prefix() { dd_opcode_table[load_byte(cpu.pc + 1)](); }
void exec_ed_prefix() { ed_opcode_table[load_byte(cpu.pc + 1)](); }
void exec_fd_prefix() { fd_opcode_table[load_byte(cpu.pc + 1)](); }

template <uint32_t OP>
constexpr OpcodeHandler base_handler() {
    constexpr int x = OP >> 6, y = (OP >> 3) & 7, z = OP & 7, p = y >> 1, q = y & 1;
    if constexpr (x == 1) {
        if constexpr (OP == 0x76) return ::exec_halt;
        else if constexpr (y == z) return exec_nop;
        else if constexpr (z == 6) return exec_ld_r_hl<y>;
        else if constexpr (y == 6) return exec_ld_hl_r<z>;
        else return exec_ld_r_r<y, z>;
    } else if constexpr (x == 2) {
        return exec_alu_r<y, z>;
    } else if constexpr (x == 0) {
        if constexpr (z == 0) {
            if constexpr (y == 0) return exec_nop;
            else if constexpr (y == 1) return exec_ex_af;
            else if constexpr (y == 2) return exec_djnz;
            else if constexpr (y == 3) return exec_jr;
            else return exec_jr_cc<y - 4>;
        } else if constexpr (z == 1) {
            if constexpr (q == 0) return exec_ld_rr_nn<p>;
            else return exec_add_hl_rr<p>;
        } else if constexpr (z == 2) {
            if constexpr (OP == 0x02) return exec_ld_bc_a;
            else if constexpr (OP == 0x12) return exec_ld_de_a;
            else if constexpr (OP == 0x22) return exec_ld_nn_hl;
            else if constexpr (OP == 0x32) return exec_ld_nn_a;
            else if constexpr (OP == 0x0A) return exec_ld_a_bc;
            else if constexpr (OP == 0x1A) return exec_ld_a_de;
            else if constexpr (OP == 0x2A) return exec_ld_hl_nn;
            else return exec_ld_a_nn;
        } else if constexpr (z == 3) {
            if constexpr (q == 0) return exec_inc_rr<p>;
            else return exec_dec_rr<p>;
        } else if constexpr (z == 4) {
            if constexpr (y == 6) return exec_inc_at_hl;
            else return exec_inc_r<y>;
        } else if constexpr (z == 5) {
            if constexpr (y == 6) return exec_dec_at_hl;
            else return exec_dec_r<y>;
        } else if constexpr (z == 6) {
            if constexpr (y == 6) return exec_ld_hl_n;
            else return exec_ld_r_n<y>;
        } else {
            constexpr OpcodeHandler ops[8] = {exec_rlca, exec_rrca, exec_rla, exec_rra,
                                              exec_daa,  exec_cpl,  exec_scf, exec_ccf};
            return ops[y];
        }
    } else {
        if constexpr (z == 0) return exec_ret_cc<y>;
        else if constexpr (z == 1) {
            if constexpr (q == 0) return exec_pop<p == 3 ? PAF : p>;
            else if constexpr (p == 0) return exec_ret;
            else if constexpr (p == 1) return exec_exx;
            else if constexpr (p == 2) return exec_jp_hl<PHL>;
            else return exec_ld_sp_hl;
        } else if constexpr (z == 2) return exec_jp_cc<y>;
        else if constexpr (z == 3) {
            constexpr OpcodeHandler ops[8] = {exec_jp,         exec_cb_prefix, exec_out_n_a, exec_in_a_n,
                                              exec_ex_sp_hl,   exec_ex_de_hl,  exec_di,      ::exec_ei};
            return ops[y];
        } else if constexpr (z == 4) return exec_call_cc<y>;
        else if constexpr (z == 5) {
            if constexpr (q == 0) return exec_push<p == 3 ? PAF : p>;
            else if constexpr (p == 0) return exec_call;
            else if constexpr (p == 1) return exec_dd_prefix;
            else if constexpr (p == 2) return exec_ed_prefix;
            else return exec_fd_prefix;
        } else if constexpr (z == 6) return exec_alu_n<y>;
        else return exec_rst<OP & 0x38>;
    }
}

template <std::size_t... I>
constexpr std::array<OpcodeHandler, 256> make_base_table(std::index_sequence<I...>) {
    return {base_handler<I>()...};
}
constexpr std::array<OpcodeHandler, 256> base_handlers = make_base_table(std::make_index_sequence<256>());

void fill_base_table() {
    for (int i = 0; i < 256; i++) opcode_table[i] = base_handlers[i];
}

}  // namespace z80

using namespace z80;

void exec_ei() {
    cpu.iff1 = cpu.iff2 = 1;
    int_inhibit = 1;
    finish<4, 1, 1>();
}
void exec_out_n_a_alt() { do_out_n_a(); }

void exec_halt() {
    if (trdos_boot_pending && !sna_boot_path.empty() && selected_drive_present() &&
        (machine_model != MODEL_SINCLAIR || beta128_enabled)) {
        reset_wd1793();
        trdos_boot_pending = 0;
        if (real_ay_enabled) reset_real_ay();
        load_sna(sna_boot_path);
    }
    uint32_t ratio = uint32_t(gs_units_per_tstate());
    if (perfect_video) {
        cpu.tstates += 4;
        charge_gs_budget(int32_t(4 * ratio));
        m1_count += 1;
        return;
    }
    // Without exact timing the idle rest of the frame is skipped at once.
    for (uint32_t line = line_index; line < 480; line++) {
        line_index = line;
        if (!monitor_request) line_renderer();
    }
    int32_t end = int32_t(frame_length) + 2;
    m1_count += uint32_t((int32_t(frame_length) + 30 - cpu.tstates) / 4);
    charge_gs_budget(int32_t(ratio * uint32_t(end - cpu.tstates)));
    cpu.tstates = end;
}

void exec_ld_l_hl_scorpion() {
    if (cpu.pc == 0xE4B4) select_scorpion_rom_set();
    r8<RL>() = uint8_t(load_byte(cpu.hl));
    finish<7, 1, 1>();
}

void select_scorpion_rom_set() {
    static constexpr uint32_t SET_PAGES[4] = {0, 63, 68, 73};
    bool rom_paged = false;
    for (uint32_t s : SET_PAGES)
        if (read_page_table[0] == (PAGE_ROM_EXTRA + s) * PAGE_SIZE) rom_paged = true;
    if (!rom_paged) return;
    uint32_t n = (r8<RL>() - 0x10) & 0xFF;
    if (scorpion_rom_kb == 128) n &= 1;
    // Only sets 0-3 have pages; any other value leaves the ROM as it is.
    if (n > 3) return;
    scorpion_rom_set = n == 0 ? 0 : (n - 1) * 5 + 63;
    map_read_bank(0, uint8_t(PAGE_ROM_EXTRA + scorpion_rom_set));
}
