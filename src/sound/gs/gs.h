// The General Sound card as the Spectrum side sees it.
#pragma once
#include <cstdint>

// The card's board latches, 12 bytes in this order.
struct GsPorts {
    uint8_t gs_page;
    uint8_t gs_command;
    uint8_t gs_input_data;
    uint8_t gs_output_data;
    uint8_t gs_status;  // bit 7 data flag, bit 0 command flag
    uint8_t reserved0;
    uint8_t gs_volumes[4];
    uint8_t reserved1[2];
};
extern GsPorts gs_ports;

// High-level mode: the card's answers without running its CPU.
void gs_hle_write_command(uint8_t value);
void gs_hle_write_data(uint8_t value);
uint8_t gs_hle_read_status();
uint8_t gs_hle_read_data();
