// The configuration reader: "ferg.cfg" names the configuration file, whose
// KEY=VALUE lines are applied one by one through the key table.
#pragma once
#include <cstdint>
#include <string>

// What the line parser leaves for the value readers.
struct ConfigLine {
    std::string error_prefix;  // put in front of every message
    std::string line_suffix;   // " line N."
    std::string key;           // upper-cased
    std::string value;         // upper-cased outside quotes, quotes kept
    uint32_t number = 0;       // the value's leading decimal digits
    uint32_t hex_number = 0;   // the value's leading hexadecimal digits
    uint8_t switch_value = 0xFF;  // 1 on, 0 off, 0xFF neither
};

// Longest line and value taken from a file; the rest of a line is cut off.
constexpr size_t CONFIG_LINE_MAX = 255;

// Reads ferg.cfg and the file it names, applying every key; any error ends
// the program.
void read_config();

// Splits one line into key and value and pre-reads the value; false for a
// blank or comment line. Syntax errors are fatal.
bool parse_cfg_line(ConfigLine& line, uint32_t line_number, std::string text);

// Ends the program with prefix + text + line suffix.
[[noreturn]] void fail_config_line(const ConfigLine& line, const std::string& text);

// The value readers: each stores into its target or ends the program.
void parse_cfg_bool(const ConfigLine& line, uint8_t& target);
void parse_cfg_dec_byte(const ConfigLine& line, uint8_t& target, uint32_t min, uint32_t max);
void parse_cfg_dec_word(const ConfigLine& line, uint16_t& target, uint32_t min, uint32_t max);
void parse_cfg_dec_dword(const ConfigLine& line, uint32_t& target, uint32_t min, uint32_t max);
void parse_cfg_hex_byte(const ConfigLine& line, uint8_t& target, uint32_t min, uint32_t max);
void parse_cfg_hex_word(const ConfigLine& line, uint16_t& target, uint32_t min, uint32_t max);
void parse_cfg_binary(const ConfigLine& line, uint8_t& target);
void parse_cfg_string(const ConfigLine& line, std::string& target);
void parse_cfg_path(const ConfigLine& line, std::string& target);
