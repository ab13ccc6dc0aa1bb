// The General Sound card's high-level mode: without running the card's CPU,
// ports #BB and #B3 answer its command protocol, and uploaded MOD modules
// play through the module player.
#pragma once
#include <cstdint>

#include "sound/gs/mod_player.h"

extern uint8_t gs_hle_command;  // the last value written to #BB
extern uint8_t gs_hle_data;     // the last value written to #B3, or a command's result
extern uint32_t gs_hle_reply_count;  // reply bytes still to be read
extern uint16_t gs_hle_pointer;      // commands 0x18, 0x1A and 0x1B
extern uint8_t gs_hle_uploading, gs_hle_playing;
extern uint32_t gs_hle_module_length;  // bytes stored by the current upload

// OUT #BB, OUT #B3, IN #BB, IN #B3.
void gs_hle_write_command(uint8_t value);
void gs_hle_write_data(uint8_t value);
uint8_t gs_hle_read_status();
uint8_t gs_hle_read_data();
