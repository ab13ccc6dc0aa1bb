/*
 * Turns typed text into a number by its first character; empty text, a lone "#" or a lone quote
 * gives -1.
 */
#include "monitor/input_values.h"

#include "cpu/helpers.h"

int32_t number_box_value(const std::string& text) {
    if (text.empty() || text == "#") return -1;
    if (text[0] == '#') return parse_hex(text.substr(1));
    return convert_decimal_text(text);
}

int32_t memory_box_value(const std::string& text) {
    if (!text.empty() && (text[0] == '"' || text[0] == '\''))
        return text.size() > 1 ? uint8_t(text[1]) : -1;
    return number_box_value(text);
}
