// What the monitor's number boxes return for the text typed into them: a
// leading "#" marks hexadecimal, anything else is decimal; -1 for nothing
// usable. The callers check the range (0-65535 or 0-255).
#pragma once
#include <cstdint>
#include <string>

// The word and byte boxes.
int32_t number_box_value(const std::string& text);
// The memory window's byte box, where a quote and one character give that
// character's code.
int32_t memory_box_value(const std::string& text);
