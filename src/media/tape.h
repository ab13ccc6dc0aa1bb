// Tape input: TAP trap, VOC and WAV.
#pragma once

void release_tape_data();
