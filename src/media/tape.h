// Tape input: TAP trap, VOC and WAV.
#pragma once
#include <cstdint>
#include <string>

extern uint8_t tap_open;
extern uint8_t tape_playing;  // a VOC or WAV tape is playing
// The EAR level of the playing tape at the current T-state: 0 low, else high.
uint8_t read_tape_ear();

void release_tape_data();
void load_tap(const std::string& path);
void load_wav(const std::string& path);
void load_voc(const std::string& path);

// 1 while a VOC or WAV tape plays as the EAR signal.
extern uint8_t tape_playing;
// The ROM loader trap: reads the next TAP block into memory as the 48K
// ROM's LD-BYTES would; true when a block was loaded.
bool trap_tape_load();
