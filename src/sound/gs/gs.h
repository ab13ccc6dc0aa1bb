// The General Sound card: what the machine and the snapshots reach of it.
#pragma once
#include <cstdint>

#include "cpu/registers.h"

constexpr uint32_t GS_MEMORY_PAGES = 130;

// The card's board latches, in the order the snapshot stores them.
struct GsPorts {
    uint8_t gs_page;
    uint8_t gs_command;
    uint8_t gs_input_data;
    uint8_t gs_output_data;
    uint8_t gs_status;
    uint8_t spare_a;
    uint8_t gs_volumes[4];
    uint8_t spare_b[2];
};
static_assert(sizeof(GsPorts) == 12);

extern Z80Registers gs_cpu;
extern GsPorts gs_ports;
// 130 pages of 16 KB.
extern uint8_t gs_memory[GS_MEMORY_PAGES * 0x4000];
void gs_write_port(uint8_t port, uint8_t value);
