#include "cpu/dispatch_patches.h"

#include "cpu/dispatch.h"
#include "cpu/exact.h"
#include "frontend/settings.h"
#include "machine/machine_state.h"
#include "machine/rom_sets.h"
#include "sound/psg_log.h"

namespace {

// Twins of the instructions that read memory: the Sinclair family only.
constexpr uint8_t READ_BASE_SLOTS[] = {
    0x01, 0x06, 0x0A, 0x0E, 0x10, 0x11, 0x16, 0x18, 0x1A, 0x1E, 0x20, 0x21, 0x26, 0x28, 0x2A, 0x2E, 0x30,
    0x31, 0x38, 0x3A, 0x3E, 0x46, 0x4E, 0x56, 0x5E, 0x66, 0x6E, 0x7E, 0x86, 0x8E, 0x96, 0x9E, 0xA6, 0xAE,
    0xB6, 0xBE, 0xC0, 0xC1, 0xC2, 0xC3, 0xC6, 0xC8, 0xC9, 0xCA, 0xCE, 0xD0, 0xD1, 0xD2, 0xD6, 0xD8, 0xDA,
    0xDB, 0xDE, 0xE0, 0xE1, 0xE2, 0xE6, 0xE8, 0xEA, 0xEE, 0xF0, 0xF1, 0xF2, 0xF6, 0xF8, 0xFA, 0xFE};
constexpr uint8_t READ_ED_SLOTS[] = {0x45, 0x4B, 0x4D, 0x55, 0x5B, 0x5D, 0x65, 0x6B, 0x6D, 0x75, 0x7B, 0x7D};
constexpr uint8_t READ_DD_SLOTS[] = {0x21, 0x26, 0x2A, 0x2E};

// Twins of the instructions that write memory or ports: every model with
// exact timing.
constexpr uint8_t WRITE_BASE_SLOTS[] = {0x02, 0x12, 0x22, 0x32, 0x34, 0x35, 0x36, 0x70, 0x71, 0x72,
                                        0x73, 0x74, 0x75, 0x77, 0xC4, 0xC5, 0xC7, 0xCC, 0xCD, 0xCF,
                                        0xD3, 0xD4, 0xD5, 0xD7, 0xDC, 0xDF, 0xE3, 0xE4, 0xE5, 0xE7,
                                        0xEC, 0xEF, 0xF4, 0xF5, 0xF7, 0xFC, 0xFF};
constexpr uint8_t WRITE_ED_SLOTS[] = {0x41, 0x43, 0x49, 0x51, 0x53, 0x59, 0x61, 0x63, 0x67, 0x69, 0x6F,
                                      0x71, 0x73, 0x79, 0xA0, 0xA3, 0xA8, 0xAB, 0xB0, 0xB3, 0xB8, 0xBB};
constexpr uint8_t WRITE_INDEX_SLOTS[] = {0x22, 0x34, 0x35, 0x36, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x77, 0xE5};
constexpr uint8_t WRITE_CB_SLOTS[] = {0x06, 0x0E, 0x16, 0x1E, 0x26, 0x2E, 0x36, 0x3E, 0x86, 0x8E, 0x96, 0x9E,
                                      0xA6, 0xAE, 0xB6, 0xBE, 0xC6, 0xCE, 0xD6, 0xDE, 0xE6, 0xEE, 0xF6, 0xFE};

template <std::size_t N>
void copy_slots(OpcodeHandler* table, const std::array<OpcodeHandler, 256>& twins, const uint8_t (&slots)[N]) {
    for (uint8_t slot : slots) table[slot] = twins[slot];
}

void install_model_and_trap_handlers() {
    if (machine_model != MODEL_SINCLAIR) {
        ed_opcode_table[0x57] = exec_ld_a_i_alt;
        ed_opcode_table[0x5F] = exec_ld_a_r_pentagon;
    }
    opcode_table[0xFB] = exec_ei;
    if (psg_traps) {
        ed_opcode_table[0xF9] = start_psg_log_trap;
        ed_opcode_table[0xFA] = stop_psg_log_trap;
    }
}

void install_port_variants() {
    // The KAY-1024 always runs the Z84 form.
    if (z84_enabled || machine_model == MODEL_KAY) ed_opcode_table[0x71] = exec_out_c_ff;
    if (machine_model == MODEL_SCORPION && scorpion_rom_kb > 64) opcode_table[0x6E] = exec_ld_l_hl_scorpion;
    if ((machine_model == MODEL_SCORPION || machine_model == MODEL_KAY) && bc_only_1ffd)
        opcode_table[0xD3] = exec_out_n_a_alt;
}

void install_exact_handlers() {
    if (!perfect_video) return;
    if (machine_model == MODEL_SINCLAIR) {
        copy_slots(opcode_table, base_exact_handlers, READ_BASE_SLOTS);
        copy_slots(ed_opcode_table, ed_exact_handlers, READ_ED_SLOTS);
        copy_slots(dd_opcode_table, dd_exact_handlers, READ_DD_SLOTS);
    }
    copy_slots(opcode_table, base_exact_handlers, WRITE_BASE_SLOTS);
    copy_slots(ed_opcode_table, ed_exact_handlers, WRITE_ED_SLOTS);
    copy_slots(dd_opcode_table, dd_exact_handlers, WRITE_INDEX_SLOTS);
    copy_slots(fd_opcode_table, fd_exact_handlers, WRITE_INDEX_SLOTS);
    copy_slots(cb_opcode_table, cb_exact_handlers, WRITE_CB_SLOTS);
    for (int i = 0; i < 256; i++) ddcb_opcode_table[i] = ddcb_exact_table[i];
    // The exact list holds the plain OUT (C),0 in ED 71: Z84 comes after it.
    if (z84_enabled) ed_opcode_table[0x71] = exec_out_c_ff_exact;
}

}  // namespace

void install_dispatch_patches(uint8_t group) {
    switch (group) {
    case PATCHES_MODEL_AND_TRAPS: install_model_and_trap_handlers(); break;
    case PATCHES_HARDWARE_VARIANTS: install_port_variants(); break;
    case PATCHES_EXACT_TIMING: install_exact_handlers(); break;
    default: break;
    }
}
