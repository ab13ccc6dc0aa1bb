// The AY-3-8910 / YM2149 synthesizer (one chip, or two for Turbo Sound), its
// render modes and the sound-chip ports.
#pragma once
#include <array>
#include <cstdint>

// ---- Registers and generator state ------------------------------------

struct PsgRegisters {
    uint8_t r[16];
};

// Chip 0 then chip 1: register r of chip 1 is byte r + 16.
extern uint8_t psg_regs[32];
extern const uint8_t psg_write_masks[32];

// The pending write the ports (and silence_psg) set before they call
// psg_write_routine.
extern uint8_t psg_write_register;
extern uint8_t psg_write_value;
extern uint32_t psg_write_tstate;
extern uint32_t psg_chip_offset;  // 0 or 16: the chip Turbo Sound writes address

extern uint16_t psg_tone_counters[2][3];
extern uint8_t psg_tone_flipflops[2][3];
extern uint8_t psg_noise_counters[2];
extern uint32_t psg_noise_lfsr[2];
extern uint8_t psg_noise_pattern[2];
extern const uint16_t* psg_envelope_rows[2];
extern uint8_t psg_envelope_steps[2];
extern uint16_t psg_envelope_counters[2];
extern uint16_t psg_envelope_levels[2];
extern uint8_t psg_envelope_restart[2];
extern uint8_t psg_ultrasonic[3];
extern uint32_t psg_channel_out[3];

extern const uint16_t psg_volume_table[16];
extern const uint16_t ym_volume_table[32];
// 16 rows of 64; the storage runs 128 entries further (zeros) so that a row
// read with YM stepping before its first restart stays inside it.
constexpr uint32_t PSG_ENVELOPE_TABLE_SIZE = 1024 + 128;
extern uint16_t psg_envelope_table[PSG_ENVELOPE_TABLE_SIZE];
extern const std::array<uint16_t, 2048> ym_envelope_table;

constexpr uint32_t PSG_HALF_TICKS_PER_FRAME = 4410;
// The T-states a frame and its overrun may span at the most.
constexpr uint32_t PSG_TICK_TABLE_SIZE = 72451;
// The frame length and the last T-state build_psg_tables set up; write
// T-states are clamped to the last.
extern uint32_t psg_tick_frame;
extern uint32_t psg_tick_table_last;
// The half-ticks of the frame before T-state t: t x 4,410 / psg_tick_frame,
// truncated; the overrun's T-states count as the frame's last.
inline uint32_t psg_tick_of(uint32_t t) {
    if (t > psg_tick_table_last) t = psg_tick_table_last;
    if (t >= psg_tick_frame) t = psg_tick_frame - 1;
    static_assert(uint64_t(PSG_TICK_TABLE_SIZE) * PSG_HALF_TICKS_PER_FRAME < (uint64_t(1) << 32));
    return t * PSG_HALF_TICKS_PER_FRAME / psg_tick_frame;
}

void init_psg_unit();
void build_psg_tables(int32_t frame_tstates, int32_t extra);

void tick_ay_44k();
void tick_ym_44k();
void tick_ay_88k();
void tick_ym_88k();
void tick_turbo_sound();

// ---- Render modes ------------------------------------------------------

using PsgRoutine = void (*)();
struct PsgRenderMode {
    PsgRoutine frame_end;
    PsgRoutine write;
};
constexpr int PSG_RENDER_MODE_COUNT = 27;
// The 16-bit stereo modes at 44,100 and 88,200 samples per second start at
// these numbers: + 1 for a YM chip, + 2 x the layout (ACB 0, ABC 1, BAC 2).
constexpr uint8_t PSG_MODES_STEREO16 = 2;
constexpr uint8_t PSG_MODES_STEREO16_88K = 14;
constexpr uint8_t PSG_MODE_TURBO_SOUND = 26;
extern const std::array<PsgRenderMode, PSG_RENDER_MODE_COUNT> psg_render_modes;

extern PsgRoutine psg_write_routine;
extern PsgRoutine psg_frame_end_routine;
extern uint16_t psg_position;      // half-ticks of the frame rendered
extern uint8_t psg_phase;          // next step's place in the mode's cycle
extern uint16_t psg_output_index;  // byte offset of the next stereo sample
extern uint32_t psg_partial_sums[3];  // left, right, centre of the sample in progress

constexpr uint32_t PSG_SAMPLE_BUFFER_VALUES = 9096 / 2;
extern uint16_t psg_sample_buffer[PSG_SAMPLE_BUFFER_VALUES];

// Installs render mode `mode`; numbers without a mode (0, 1, 8-13, 20-25,
// above 26) install nothing.
void select_psg_render_mode(uint8_t mode);

enum : uint8_t {
    STEREO_MONO = 0,
    STEREO_ABC = 1,
    STEREO_ACB = 2,
    STEREO_BAC = 3,
};
extern uint8_t stereo_layout;

// ---- Ports -------------------------------------------------------------

extern uint8_t psg_selected_register;
extern uint8_t psg_port_regs[256];

// All 256 read-back registers 0, register 0 selected (start-up, the reset).
void reset_psg_ports();
void select_psg_register(uint8_t value);
void write_psg_data(uint8_t value);
void write_psg_data_scorpion(uint8_t value);
uint8_t read_psg_data(uint8_t port_high);
