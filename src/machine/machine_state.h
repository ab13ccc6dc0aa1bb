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
// The frame lengths at normal speed: the 48K's timing (48K, 16K, KOM~ and,
// with exact timing, the Scorpion), the 128K's (128K, +2, +3), the
// Pentagon's (Pentagon, Profi, KAY-1024), the Scorpion's without exact
// timing, and the Profi's high-resolution frame.
constexpr uint32_t FRAME_TSTATES_48K = 69888;
constexpr uint32_t FRAME_TSTATES_128K = 70908;
constexpr uint32_t FRAME_TSTATES_PENTAGON = 71680;
constexpr uint32_t FRAME_TSTATES_SCORPION = 72384;
constexpr uint32_t FRAME_TSTATES_PROFI_HIRES = 64000;

// 1 while the TR-DOS ROM is paged in at 0x0000.
extern uint8_t trdos_active;
// While bit 0 is set, PC is held at 0 and a reset request waits.
extern uint8_t reset_held;
// The Issue-2 keyboard flag the Z80 snapshots carry.
extern uint8_t issue2_keyboard;

// Requests served at the frame end or a line event; 1 = pending.
extern uint8_t load_menu_request;   // F1
extern uint8_t psg_menu_request;    // F2
extern uint8_t trdos_menu_request;  // F3
extern uint8_t reset_requested;     // F12, Page Up
extern uint8_t trdos_boot_pending;  // Page Up: boot TR-DOS after the reset
extern uint8_t exit_requested;      // the PSG stop trap

extern uint32_t frame_counter;  // frames since start; the tape's clock
