#include "cpu/dispatch_patches.h"

#include "cpu/dispatch.h"
#include "cpu/exact.h"
#include "frontend/settings.h"
#include "machine/machine_state.h"
#include "machine/rom_sets.h"
#include "sound/psg_log.h"

namespace {

// The exact-timing twins go into these slots. A twin adds its T-states up
// to each access before making it, so that contended RAM, the ports and the
// picture see every access at the T-state it happens.

// Twins of the instructions that read memory besides their opcode: only the
// Sinclair family, whose ULA holds off reads of contended RAM.
constexpr uint8_t READ_BASE_SLOTS[] = {
    0x01, 0x11, 0x21, 0x31,                          // LD rr,nn
    0x06, 0x0E, 0x16, 0x1E, 0x26, 0x2E, 0x3E,        // LD r,n
    0x0A, 0x1A, 0x2A, 0x3A,                          // LD A,(BC)  LD A,(DE)  LD HL,(nn)  LD A,(nn)
    0x10, 0x18, 0x20, 0x28, 0x30, 0x38,              // DJNZ e  JR e  JR cc,e
    0x46, 0x4E, 0x56, 0x5E, 0x66, 0x6E, 0x7E,        // LD r,(HL)
    0x86, 0x8E, 0x96, 0x9E, 0xA6, 0xAE, 0xB6, 0xBE,  // ADD .. CP (HL)
    0xC0, 0xC8, 0xD0, 0xD8, 0xE0, 0xE8, 0xF0, 0xF8,  // RET cc
    0xC1, 0xD1, 0xE1, 0xF1, 0xC9,                    // POP rr  RET
    0xC2, 0xCA, 0xD2, 0xDA, 0xE2, 0xEA, 0xF2, 0xFA,  // JP cc,nn
    0xC3,                                            // JP nn
    0xC6, 0xCE, 0xD6, 0xDE, 0xE6, 0xEE, 0xF6, 0xFE,  // ADD .. CP n
    0xDB,                                            // IN A,(n)
};
constexpr uint8_t READ_ED_SLOTS[] = {
    0x45, 0x4D, 0x55, 0x5D, 0x65, 0x6D, 0x75, 0x7D,  // RETN, RETI (4D)
    0x4B, 0x5B, 0x6B, 0x7B,                          // LD rr,(nn)
};
// DD only: the FD forms keep their plain handlers.
constexpr uint8_t READ_DD_SLOTS[] = {
    0x21, 0x2A,  // LD IX,nn  LD IX,(nn)
    0x26, 0x2E,  // LD IXH,n  LD IXL,n
};

// Twins of the instructions that write memory or a port: every model with
// exact timing, so that the picture and the devices see the write in time.
constexpr uint8_t WRITE_BASE_SLOTS[] = {
    0x02, 0x12, 0x22, 0x32,                          // LD (BC),A  LD (DE),A  LD (nn),HL  LD (nn),A
    0x34, 0x35, 0x36,                                // INC (HL)  DEC (HL)  LD (HL),n
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x77,        // LD (HL),r
    0xC4, 0xCC, 0xD4, 0xDC, 0xE4, 0xEC, 0xF4, 0xFC,  // CALL cc,nn
    0xCD,                                            // CALL nn
    0xC5, 0xD5, 0xE5, 0xF5,                          // PUSH rr
    0xC7, 0xCF, 0xD7, 0xDF, 0xE7, 0xEF, 0xF7, 0xFF,  // RST p
    0xD3,                                            // OUT (n),A
    0xE3,                                            // EX (SP),HL
};
constexpr uint8_t WRITE_ED_SLOTS[] = {
    0x41, 0x49, 0x51, 0x59, 0x61, 0x69, 0x71, 0x79,  // OUT (C),r  (71 OUT (C),0)
    0x43, 0x53, 0x63, 0x73,                          // LD (nn),rr
    0x67, 0x6F,                                      // RRD  RLD
    0xA0, 0xA8, 0xB0, 0xB8,                          // LDI  LDD  LDIR  LDDR
    0xA3, 0xAB, 0xB3, 0xBB,                          // OUTI  OUTD  OTIR  OTDR
};
// DD and FD alike.
constexpr uint8_t WRITE_INDEX_SLOTS[] = {
    0x22,                                      // LD (nn),IX
    0x34, 0x35, 0x36,                          // INC (IX+d)  DEC (IX+d)  LD (IX+d),n
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x77,  // LD (IX+d),r
    0xE5,                                      // PUSH IX
};
constexpr uint8_t WRITE_CB_SLOTS[] = {
    0x06, 0x0E, 0x16, 0x1E, 0x26, 0x2E, 0x36, 0x3E,  // RLC .. SRL (HL)
    0x86, 0x8E, 0x96, 0x9E, 0xA6, 0xAE, 0xB6, 0xBE,  // RES n,(HL)
    0xC6, 0xCE, 0xD6, 0xDE, 0xE6, 0xEE, 0xF6, 0xFE,  // SET n,(HL)
};

template <std::size_t N>
void copy_slots(OpcodeHandler* table, const std::array<OpcodeHandler, 256>& twins, const uint8_t (&slots)[N]) {
    for (uint8_t slot : slots) table[slot] = twins[slot];
}

void install_model_and_trap_handlers() {
    if (machine_model != MODEL_SINCLAIR) {
        ed_opcode_table[0x57] = exec_ld_a_i_alt;       // ED 57 LD A,I
        ed_opcode_table[0x5F] = exec_ld_a_r_pentagon;  // ED 5F LD A,R
    }
    opcode_table[0xFB] = exec_ei;  // FB EI
    if (psg_traps) {
        ed_opcode_table[0xF9] = start_psg_log_trap;  // ED F9: start a recording
        ed_opcode_table[0xFA] = stop_psg_log_trap;   // ED FA: stop it and quit
    }
}

void install_hardware_variants() {
    // ED 71 OUT (C),0 writes 0xFF on a Z84; the KAY-1024 always has one.
    if (z84_enabled || machine_model == MODEL_KAY) ed_opcode_table[0x71] = exec_out_c_ff;
    // 6E LD L,(HL): at 0xE4B4 of the larger Scorpion ROMs it picks the ROM set.
    if (machine_model == MODEL_SCORPION && scorpion_rom_kb > 64) opcode_table[0x6E] = exec_ld_l_hl_scorpion;
    // D3 OUT (n),A where #1FFD is told by BC alone.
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
    for (int i = 0; i < 256; i++) ddcb_opcode_table[i] = ddcb_exact_table[i];  // DD CB / FD CB d op
    // The exact list holds the plain OUT (C),0 in ED 71: Z84 comes after it.
    if (z84_enabled) ed_opcode_table[0x71] = exec_out_c_ff_exact;
}

}  // namespace

void install_dispatch_patches(uint8_t group) {
    switch (group) {
    case PATCHES_MODEL_AND_TRAPS: install_model_and_trap_handlers(); break;
    case PATCHES_HARDWARE_VARIANTS: install_hardware_variants(); break;
    case PATCHES_EXACT_TIMING: install_exact_handlers(); break;
    default: break;
    }
}
