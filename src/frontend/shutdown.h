// The orderly end of a benchmark run and the console banner.
#pragma once
#include <string>

void shut_down_emulator();
// Writes `text` (at most 80 characters) centred on an 80-column line.
void write_centered_line(const std::string& text);
