// A real AY-3-8910 or YM2149 chip on the parallel port: its data bus on one
// host port, its BDIR, BC1 and RESET lines on bits of host ports (settings.h
// holds the wiring). Every host access goes through the host-port layer;
// with REAL_AY off, or before start-up has been granted the ports, nothing
// reaches the host.
#pragma once
#include <cstdint>
#include <string>

#include "frontend/settings.h"

// The driver's own state; the wiring and the switches are in settings.h.
extern uint32_t real_ay_delay;          // CPUSPEED: length of one bus wait
extern uint32_t real_ay_frame_tstates;  // frame length at start-up
extern std::string stereo_layout_text;  // the emulated layout, as STEREO names it
extern uint8_t emulated_chip_type;      // 1 YM, 0 AY

enum : uint8_t { REAL_AY_LINE_BDIR, REAL_AY_LINE_BC1, REAL_AY_LINE_RESET };
extern uint8_t real_ay_line_shadow[3];  // the byte last written for each line, by the index above
extern uint8_t real_ay_latched_register;
extern uint8_t real_ay_mixer_latched;   // the latched register is a mixer (low nibble 7)
extern uint8_t real_ay_shadow[16];      // last value sent per register, before remapping
extern uint8_t real_ay_queued[16];      // last value queued per register

// Emulated register numbers and mixer values to the real chip's wiring.
extern uint8_t real_ay_register_map[256];
extern uint8_t real_ay_mixer_map[256];
extern uint8_t real_ay_mixer_unmap[256];

struct RealAyQueueEntry {
    uint8_t reg;  // 0xFF marks the end
    uint8_t value;
};
constexpr uint32_t REAL_AY_QUEUE_ENTRIES = 16384;
extern RealAyQueueEntry real_ay_queue[REAL_AY_QUEUE_ENTRIES];
extern uint32_t real_ay_queue_count;

// One bus wait lasts this long per CPUSPEED count.
constexpr uint64_t REAL_AY_NANOS_PER_COUNT = 2;

void init_real_ay_unit();
void init_real_ay_buffer();
// Start-up, with REAL_AY on: asks the host for the configured data and line
// ports, each once; a refusal is fatal. With REAL_AY off it asks for nothing
// and keeps the driver off the host.
void prepare_real_ay_ports();

void set_real_ay_delay(uint32_t count);  // kept within 1-32,767
// Stores the emulated layout text and rebuilds the maps from it and
// real_ay_layout.
void set_ay_layouts(const std::string& layout);
void set_emulated_chip_type(uint8_t type);

void select_real_ay_register(uint8_t reg);
void write_real_ay_value(uint8_t value);
void write_real_ay_register(uint8_t reg, uint8_t value);
void queue_real_ay_write(uint8_t reg, uint8_t value, uint32_t tstate);
uint8_t read_real_ay_register();
void flush_real_ay_queue();

// Silence the chip for menus, the monitor and the end of the program, and
// send the registers again afterwards; both do nothing with REAL_AY off.
void mute_real_ay();
void restore_real_ay();
void reset_real_ay();  // mute, and forget the register shadows

// The bus: one wait of real_ay_delay counts, the three lines, the data port.
void wait_real_ay();
void assert_ay_bdir();
void release_ay_bdir();
void assert_ay_bc1();
void release_ay_bc1();
void assert_ay_reset();
void release_ay_reset();
void write_ay_data_port(uint8_t value);
