/*
 * Reads the settings in two stages: ferg.cfg names the real configuration file through its CONFIG
 * key, then read_config applies that file key by key. read_lines hands each line to
 * parse_cfg_line, which fills one reused ConfigLine with an upper-case key, the value and its
 * numeric readings before find_config_key looks the key up. The parse_cfg_ functions turn such a
 * value into a typed setting and refuse a bad one. Errors go through fail_config_line, which ends
 * the program, and the code after such a call counts on that.
 */
#include "frontend/config.h"

#include "frontend/fatal_error.h"
#include "frontend/files.h"
#include "frontend/settings.h"

namespace {

// Characters that start a comment: '#', ';' and the code-page box-drawing bytes.
bool is_comment_mark(unsigned char c) { return c == '#' || c == ';' || (c >= 0xB0 && c <= 0xDF); }

bool is_double_slash(const std::string& text, size_t pos) {
    return text[pos] == '/' && pos + 1 < text.size() && text[pos + 1] == '/';
}

char to_upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Takes upper case alone, which suits unquoted values since parse_cfg_line has raised them.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

enum KeyState { BEFORE_KEY, IN_KEY, AFTER_KEY, FOUND_EQUALS };
enum ValueState { BEFORE_VALUE, IN_VALUE, AFTER_VALUE, VALUE_ENDED };
enum QuoteState { NO_QUOTE, IN_QUOTE, QUOTE_CLOSED };

// The key's type is not known yet, so the value is read as decimal, hex and switch at once, each
// number stopping at its first foreign character: 12AB gives number = 12 and hex_number = 0x12AB.
// A quoted value starts with its quote mark and leaves both at 0.
void pre_read_value(ConfigLine& line) {
    bool dec_alive = true, hex_alive = true;
    for (char c : line.value) {
        if (dec_alive) {
            // The limit is tested before the multiply, so the result is at most 65534 * 10 + 9 =
            // 655349 and cannot wrap in 32 bits.
            if (line.number < 65535 && c >= '0' && c <= '9')
                line.number = line.number * 10 + uint32_t(c - '0');
            else
                dec_alive = false;
        }
        if (hex_alive) {
            int d = hex_digit(c);
            if (line.hex_number < 65535 && d >= 0)
                line.hex_number = line.hex_number * 16 + uint32_t(d);
            else
                hex_alive = false;
        }
    }
    const std::string& v = line.value;
    if (v == "YES" || v == "Y" || v == "1")
        line.switch_value = 1;
    else if (v == "NO" || v == "N" || v == "0" || v == "-1")
        line.switch_value = 0;
    else
        line.switch_value = 0xFF;
}

// Both limits are allowed values. Text without leading digits arrives as 0, so a minimum of 1
// refuses it.
void check_range(const ConfigLine& line, uint32_t n, uint32_t min, uint32_t max) {
    if (n < min || n > max) fail_config_line(line, "bad value at");
}

// A text file closed however its reading ends.
struct TextFile {
    DataFile file;
    ~TextFile() { close_file(file); }
};

// Reads lines from `file` until `take` says stop; counts every line.
template <typename Take>
void read_lines(DataFile& file, ConfigLine& line, Take take) {
    std::string text;
    uint32_t number = 0;
    while (read_text_line(file, text)) {
        // Counted before parsing, so blank and comment lines keep the numbers in messages true to
        // the file, though they do not reach take.
        ++number;
        if (parse_cfg_line(line, number, text) && !take(line)) break;
    }
}

}  // namespace

void fail_config_line(const ConfigLine& line, const std::string& text) {
    fatal_error(line.error_prefix + text + line.line_suffix);
}

// Returns false for a line with no setting and true once key and value are filled; a malformed
// line ends in fail_config_line. Foo = bar ; x gives the key FOO and the value BAR.
bool parse_cfg_line(ConfigLine& line, uint32_t line_number, std::string text) {
    if (text.size() > CONFIG_LINE_MAX) text.resize(CONFIG_LINE_MAX);
    line.line_suffix = " line " + std::to_string(line_number) + ".";
    line.number = line.hex_number = 0;
    line.switch_value = 0xFF;
    line.key.clear();
    line.value.clear();
    if (text.empty()) return false;

    size_t pos = 0;
    KeyState key_state = BEFORE_KEY;
    while (true) {
        unsigned char c = (unsigned char)text[pos];
        if (is_double_slash(text, pos)) {
            if (key_state == BEFORE_KEY) return false;
            fail_config_line(line, "syntax error, '=' missing at");
        }
        if (c == '\t' || c == ' ') {
            if (key_state == IN_KEY) key_state = AFTER_KEY;
        } else if (is_comment_mark(c)) {
            if (key_state == BEFORE_KEY) return false;
            fail_config_line(line, "syntax error, '=' missing at");
        } else if (c == '=') {
            if (key_state == BEFORE_KEY) fail_config_line(line, "found '=', but variable not found,");
            key_state = FOUND_EQUALS;
        } else {
            if (key_state == BEFORE_KEY) key_state = IN_KEY;
            else if (key_state == AFTER_KEY) fail_config_line(line, "syntax error (missing '='?),");
        }
        text[pos] = to_upper(text[pos]);
        if (key_state == IN_KEY) line.key.push_back(text[pos]);
        ++pos;
        // Checked after the step, so the value loop starts with pos on a real character; an '=' at
        // the very end fails here.
        if (pos >= text.size()) {
            if (key_state == BEFORE_KEY) return false;
            if (key_state == FOUND_EQUALS) fail_config_line(line, "value missing,");
            fail_config_line(line, "syntax error, '=' missing at");
        }
        if (key_state == FOUND_EQUALS) break;
    }

    ValueState value_state = BEFORE_VALUE;
    QuoteState quote = NO_QUOTE;
    while (value_state != VALUE_ENDED) {
        unsigned char c = (unsigned char)text[pos];
        // The quote marks themselves stay in the value, and parse_cfg_string removes them. An
        // opening one must come first, and a third one fails.
        if (c == '"') {
            if (value_state == BEFORE_VALUE && quote == NO_QUOTE)
                quote = IN_QUOTE;
            else if (quote == IN_QUOTE)
                quote = QUOTE_CLOSED;
            else
                fail_config_line(line, "can't evaluate ,");
        }
        if (is_double_slash(text, pos)) {
            if (value_state == BEFORE_VALUE) fail_config_line(line, "missing value,");
            value_state = VALUE_ENDED;
        }
        if (c == '\t') {
            if (quote == IN_QUOTE) fail_config_line(line, "tabulative in the string,");
            if (value_state == IN_VALUE) value_state = AFTER_VALUE;
        } else if (c == ' ') {
            // Inside quotes a space is part of the value; outside it ends the value, and a further
            // word then fails.
            if (quote != IN_QUOTE && value_state == IN_VALUE) value_state = AFTER_VALUE;
        } else if (is_comment_mark(c)) {
            if (value_state == BEFORE_VALUE) fail_config_line(line, "missing value,");
            value_state = VALUE_ENDED;
        } else if (c == '=') {
            fail_config_line(line, "two or more '=' at");
        } else {
            if (value_state == BEFORE_VALUE) value_state = IN_VALUE;
            else if (value_state == AFTER_VALUE) fail_config_line(line, "unknown characters at");
            if (quote == QUOTE_CLOSED && c != '"') fail_config_line(line, "unknown characters at");
        }
        // Quoted text keeps its case; unquoted text is raised, so that yes matches YES.
        if (quote == NO_QUOTE) text[pos] = to_upper(text[pos]);
        if (value_state == IN_VALUE) line.value.push_back(text[pos]);
        ++pos;
        if (pos >= text.size()) {
            if (value_state == BEFORE_VALUE) fail_config_line(line, "missing value,");
            value_state = VALUE_ENDED;
        }
    }
    pre_read_value(line);
    return true;
}

void parse_cfg_bool(const ConfigLine& line, uint8_t& target) {
    if (line.switch_value == 0xFF) fail_config_line(line, "bad value at");
    target = line.switch_value;
}

void parse_cfg_dec_byte(const ConfigLine& line, uint8_t& target, uint32_t min, uint32_t max) {
    // Runs on the full 32-bit number before the cast, so 300 against a maximum of 255 fails
    // instead of turning into 44.
    check_range(line, line.number, min, max);
    target = uint8_t(line.number);
}

void parse_cfg_dec_word(const ConfigLine& line, uint16_t& target, uint32_t min, uint32_t max) {
    check_range(line, line.number, min, max);
    target = uint16_t(line.number);
}

void parse_cfg_dec_dword(const ConfigLine& line, uint32_t& target, uint32_t min, uint32_t max) {
    check_range(line, line.number, min, max);
    target = line.number;
}

void parse_cfg_hex_byte(const ConfigLine& line, uint8_t& target, uint32_t min, uint32_t max) {
    check_range(line, line.hex_number, min, max);
    target = uint8_t(line.hex_number);
}

void parse_cfg_hex_word(const ConfigLine& line, uint16_t& target, uint32_t min, uint32_t max) {
    check_range(line, line.hex_number, min, max);
    target = uint16_t(line.hex_number);
}

void parse_cfg_binary(const ConfigLine& line, uint8_t& target) {
    // Gathered wider than a byte and refused as soon as it passes 255, so a
    // long string of digits cannot wrap round to a small value.
    uint32_t result = 0;
    // Highest bit first: 101 gives 5. Leading zeros add nothing, so the length is not limited to
    // eight digits.
    for (char c : line.value) {
        if (c != '0' && c != '1') fail_config_line(line, "invalid binary value,");
        result = result * 2 + uint32_t(c - '0');
        if (result >= 256) fail_config_line(line, "invalid binary value,");
    }
    target = uint8_t(result);
}

void parse_cfg_string(const ConfigLine& line, std::string& target) {
    target.clear();
    const std::string& v = line.value;
    size_t start = (!v.empty() && v[0] == '"') ? 1 : 0;
    // A lone quote mark has start = 1 and size 1 and fails; a pair with nothing between passes and
    // leaves target empty.
    if (start >= v.size()) fail_config_line(line, "\" missing,");
    size_t end = v.size();
    if (v[end - 1] == '"') --end;
    if (end > start) target = v.substr(start, end - start);
}

void parse_cfg_path(const ConfigLine& line, std::string& target) {
    parse_cfg_string(line, target);
    if (!target.empty() && target.back() == '\\') target.pop_back();
}

void read_config() {
    ConfigLine line;
    line.error_prefix = " FERG.CFG Error: ";
    std::string config_path;
    {
        TextFile link;
        link.file.path = "ferg.cfg";
        open_text_or_fail(link.file, "ferg.cfg");
        read_lines(link.file, line, [&](ConfigLine& l) {
            if (l.key != "CONFIG") fail_config_line(l, "invalid file ferg.cfg,");
            parse_cfg_string(l, config_path);
            // Stops after the first setting; what follows it in ferg.cfg is not read.
            return false;
        });
    }
    // The path is still empty when ferg.cfg holds no setting or an empty quoted one.
    if (config_path.empty()) fatal_error(" No link to config file in ferg.cfg");
    if (!file_exists(config_path)) fatal_error(" Cant find " + config_path);

    line.error_prefix = " Configuration file error: ";
    {
        TextFile config;
        config.file.path = config_path;
        open_text_or_fail(config.file, config_path);
        read_lines(config.file, line, [](ConfigLine& l) {
            const ConfigKey* key = find_config_key(l.key);
            if (!key) fail_config_line(l, "unknown parameter at");
            apply_config_key(*key, l);
            return true;
        });
    }

    // The stereo layout and the perfect_video override wait for the whole file, since keys may
    // come in any order. For these two models the override wins over what the file asked for.
    apply_stereo_layout(stereo_key_text);
    if (machine_model == MODEL_PROFI || machine_model == MODEL_KAY) perfect_video = 0;
}
