// The start-up patches of the dispatch tables by model and settings, in
// three groups applied in order (a later row overwrites an earlier one).
// Start-up applies them at three points of its sequence: the first right
// after the frame length and the traps are known, the second once the
// video tables are built, the last only with exact timing on.
#pragma once
#include <cstdint>

enum : uint8_t {
    // LD A,I and LD A,R by model, EI, the PSG recording traps.
    PATCHES_MODEL_AND_TRAPS = 1,
    // Handlers for the machine's hardware: the Z84's OUT (C),0, the
    // Scorpion's ROM-set switch in LD L,(HL), OUT (n),A with BC_ONLY_1FFD.
    PATCHES_HARDWARE_VARIANTS = 2,
    // The exact-timing twins and the DDCB copy, then the Z84's exact form.
    PATCHES_EXACT_TIMING = 3,
};
void install_dispatch_patches(uint8_t group);
