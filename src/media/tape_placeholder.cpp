// Stands in until tape input is built.
#include "media/tape.h"

uint8_t tape_playing;
uint8_t tap_open;

uint8_t read_tape_ear() { return 1; }
void release_tape_data() {}
void load_tap(const std::string&) {}
void load_wav(const std::string&) {}
void load_voc(const std::string&) {}
