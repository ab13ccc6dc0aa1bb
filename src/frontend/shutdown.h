// The orderly end of a benchmark run and the console banner.
#pragma once
#include <string>

void shut_down_emulator();
// The end of every quit (F10, the window's close button, a quit signal, an
// exit request): the CMOS memory is written back, then fatal_error with the
// message puts a running recording in place and ends with exit code 0.
[[noreturn]] void quit_emulator(const std::string& message = std::string());
// Writes `text` (at most 80 characters) centred on an 80-column line.
void write_centered_line(const std::string& text);
