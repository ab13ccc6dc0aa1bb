// docs/configuration-keys.md against the key table: every key once, and
// each documented default, written into a configuration, leaves the
// built-in settings as they are.
#include "config_fixture.h"

#include "frontend/host_hardware.h"
#include "machine/rom_sets.h"

#include <fstream>
#include <map>
#include <sstream>

namespace {

// The cells as written, with outer blanks removed. The default keeps its backquotes, which tell a
// real value from the bare word none.
struct Row {
    std::string values, default_value, meaning;
};

// The table rows: "| `KEY` | values | default | meaning |".
std::map<std::string, Row> read_reference(std::vector<std::string>& repeated) {
    // If the file can't be opened, the loop reads nothing and the map stays empty, which the test
    // reports as a missing document.
    std::ifstream in(std::string(FG_SOURCE_DIR) + "/docs/configuration-keys.md");
    std::map<std::string, Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        // Searching backwards from position 0 can match only at the start of the line. Headings
        // and separator rows have no backquote there and are skipped.
        if (line.rfind("| `", 0) != 0) continue;
        std::vector<std::string> cells;
        // Without the leading bar the key is cell 0. The closing bar adds no empty cell, but a bar
        // inside a cell would split it.
        std::stringstream cut(line.substr(1));
        for (std::string cell; std::getline(cut, cell, '|');) {
            size_t a = cell.find_first_not_of(' '), b = cell.find_last_not_of(' ');
            // A blank cell has no first character to cut from, and substr would throw on that
            // position.
            cells.push_back(a == std::string::npos ? "" : cell.substr(a, b - a + 1));
        }
        if (cells.size() < 4) continue;
        std::string key = cells[0].substr(1, cells[0].size() - 2);
        // A map holds a key once, so repeats are noted before the later row replaces the earlier
        // one.
        if (rows.count(key)) repeated.push_back(key);
        rows[key] = {cells[1], cells[2], cells[3]};
    }
    return rows;
}

// Every setting a key reaches, as text: the key table's targets and the
// globals that the key actions set.
std::vector<std::string> settings_now() {
    // Two such lists are compared to see whether a key changed anything. A global set by a key
    // action must be added below, or a change to it goes unnoticed.
    std::vector<std::string> out;
    for (size_t i = 0; i < config_key_count; ++i) {
        const ConfigKey& k = config_keys[i];
        std::string v;
        // The target is an untyped pointer, and the kind alone gives its width. A new kind needs a
        // case here with the matching type.
        switch (k.kind) {
        case KEY_SWITCH:
        case KEY_DEC_BYTE:
        case KEY_HEX_BYTE:
        case KEY_BINARY: v = std::to_string(*static_cast<uint8_t*>(k.target)); break;
        case KEY_DEC_WORD:
        case KEY_HEX_WORD: v = std::to_string(*static_cast<uint16_t*>(k.target)); break;
        case KEY_DEC_DWORD: v = std::to_string(*static_cast<uint32_t*>(k.target)); break;
        case KEY_TEXT:
        case KEY_PATH: v = *static_cast<std::string*>(k.target); break;
        // This continues the loop over the keys, not the switch: an action has no target to print,
        // and its globals follow below.
        case KEY_ACTION: continue;
        }
        out.push_back(std::string(k.name) + "=" + v);
    }
    auto add = [&](const char* name, auto value) {
        std::ostringstream text;
        // The plus turns a uint8_t into an int; without it the stream would write the byte as a
        // character.
        text << name << "=" << +value;
        out.push_back(text.str());
    };
    add("machine_model", machine_model);
    add("machine_submodel", machine_submodel);
    for (uint8_t p : drive_write_protect) add("drive_write_protect", p);
    out.push_back("sna_boot_path=" + sna_boot_path);
    add("scorpion_memory", scorpion_memory);
    add("prof512", prof512);
    add("romdisk_present", romdisk_present);
    add("turbo_factor", turbo_factor);
    add("turbo_port_switch", turbo_port_switch);
    add("cache_size", cache_size);
    add("screenshot_format", screenshot_format);
    add("gigascreen_gamma", gigascreen_gamma);
    add("scan_intensity", scan_intensity);
    out.push_back("stereo_key_text=" + stereo_key_text);
    add("ym_chip", ym_chip);
    add("gs_memory_size", gs_memory_size);
    out.push_back("real_ay_layout=" + real_ay_layout);
    add("real_chip_type", real_chip_type);
    add("sb0_sync", sb0_sync);
    add("ess_detect", ess_detect);
    add("sound_mode", sound_mode);
    add("video_mode", video_mode);
    return out;
}

using ConfigReference = ConfigTest;

TEST_F(ConfigReference, ListsEveryKeyWithItsDefault) {
    std::vector<std::string> repeated;
    std::map<std::string, Row> rows = read_reference(repeated);
    ASSERT_FALSE(rows.empty()) << "docs/configuration-keys.md not found or without its tables";
    EXPECT_TRUE(repeated.empty()) << "listed twice: " << repeated.front();
    // This direction finds keys missing from the document, and the loop after it finds documented
    // names that are not in the table.
    for (size_t i = 0; i < config_key_count; ++i)
        EXPECT_TRUE(rows.count(config_keys[i].name)) << config_keys[i].name << " is not listed";
    for (const auto& [key, row] : rows) {
        SCOPED_TRACE(key);
        const ConfigKey* entry = find_config_key(key);
        ASSERT_NE(entry, nullptr) << "listed, but no such key";
        EXPECT_FALSE(row.values.empty());
        EXPECT_FALSE(row.meaning.empty());
        if (row.default_value == "none") {
            // Only where no value gives the built-in setting: an empty text,
            // a number outside the key's range, or an action's own state.
            if (entry->kind == KEY_TEXT || entry->kind == KEY_PATH)
                EXPECT_EQ(*static_cast<std::string*>(entry->target), "");
            if (entry->kind == KEY_DEC_BYTE) {
                uint8_t v = *static_cast<uint8_t*>(entry->target);
                EXPECT_TRUE(v < entry->min || v > entry->max) << "the default " << int(v) << " is a value";
            }
            // A switch can state either of its values, so it must have a documented default.
            EXPECT_NE(entry->kind, KEY_SWITCH);
            continue;
        }
        // At least one character has to stand between the backquotes, which also makes the cut
        // below valid.
        ASSERT_TRUE(row.default_value.size() > 2 && row.default_value.front() == '`' && row.default_value.back() == '`')
            << row.default_value;
        std::string value = row.default_value.substr(1, row.default_value.size() - 2);
        // Taken anew for each key, so a default that does change a setting fails for its own key
        // only and not for those that follow.
        std::vector<std::string> before = settings_now();
        ConfigLine line;
        // The default takes the same way as a line in a user's file, upper-casing included, so a
        // text default that needs small letters must be quoted in the document.
        ASSERT_TRUE(parse_cfg_line(line, 1, key + "=" + value));
        apply_config_key(*entry, line);
        EXPECT_EQ(settings_now(), before) << key << "=" << value << " changes a setting";
    }
}

}  // namespace
