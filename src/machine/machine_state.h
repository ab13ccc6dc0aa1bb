// Which machine is emulated, and its frame timing.
#pragma once
#include <cstdint>

enum : uint8_t {
    MODEL_SINCLAIR = 0,
    MODEL_PENTAGON = 1,
    MODEL_PROFI = 2,
    MODEL_KAY = 3,
    MODEL_SCORPION = 4,
};

enum : uint8_t {
    SUBMODEL_128K = 0,
    SUBMODEL_PLUS2 = 1,
    SUBMODEL_PLUS3 = 2,
    SUBMODEL_48K = 3,
    SUBMODEL_16K = 4,
    SUBMODEL_KOM = 25,
};

extern uint8_t machine_model;
extern uint8_t machine_submodel;
// T-states per frame (the turbo factor included while turbo is on).
extern uint32_t frame_length;

// 1 while the TR-DOS ROM is paged at 0000.
extern uint8_t trdos_active;
// While bit 0 is set, PC is forced to 0 at every instruction boundary.
extern uint8_t reset_held;
// The Issue-2 keyboard flag that Z80 snapshots carry.
extern uint8_t issue2_keyboard;
extern uint8_t reset_requested;
// Frames since start: the sampled tape's clock.
extern uint32_t frame_counter;
