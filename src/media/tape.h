// Tape input: TAP trap, VOC and WAV.
#pragma once
#include <cstdint>
#include <string>

extern uint8_t tape_playing;
extern uint8_t tap_open;
void release_tape_data();
void load_tap(const std::string& path);
void load_wav(const std::string& path);
void load_voc(const std::string& path);
