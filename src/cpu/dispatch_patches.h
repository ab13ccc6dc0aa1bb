// The start-up patches of the dispatch tables by model and settings, in
// three groups applied in order (a later row overwrites an earlier one).
#pragma once
#include <cstdint>

enum : uint8_t {
    PATCHES_MODEL_AND_TRAPS = 1,  // LD A,I / LD A,R by model, EI, the PSG traps
    PATCHES_PORT_VARIANTS = 2,    // Z84, the Scorpion's LD L,(HL), OUT (n),A with BC_ONLY_1FFD
    PATCHES_EXACT_TIMING = 3,     // the exact-timing variants and the DDCB copy, then Z84's exact form
};
void install_dispatch_patches(uint8_t group);
