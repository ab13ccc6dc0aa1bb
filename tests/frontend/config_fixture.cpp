/*
 * Gives each configuration test known settings and reads configuration text for it. SetUp restores
 * the defaults, empties the shared call list and swaps the key action routines for recorders,
 * which append a line to action_calls; TearDown puts the real routines back. The read helpers run
 * read_config on the files in the test's directory, and the error helpers turn a FatalError into
 * its message.
 */
#include "config_fixture.h"

#include "frontend/host_hardware.h"

std::vector<std::string> action_calls;

namespace {

// The message is recorded too, since it carries the line number of the MODEL key. Keywords other
// than the three below leave machine_model alone.
void record_load_rom_set(const std::string& keyword, const std::string& message) {
    action_calls.push_back("load_rom_set " + keyword + " | " + message);
    // Enough of the model selection for the fix-ups after the file.
    if (keyword == "KAY") machine_model = MODEL_KAY;
    if (keyword == "PROF") machine_model = MODEL_PROFI;
    if (keyword == "PENT") machine_model = MODEL_PENTAGON;
}
void record_load_romdisk() { action_calls.push_back("load_romdisk"); }
void record_scl_boot(const std::string& name) { action_calls.push_back("load_scl_boot_file " + name); }
void record_ay_layouts(const std::string& layout) { action_calls.push_back("set_ay_layouts " + layout); }
void record_chip_type(uint8_t type) { action_calls.push_back("set_emulated_chip_type " + std::to_string(type)); }
void record_ay_delay(uint32_t count) { action_calls.push_back("set_real_ay_delay " + std::to_string(count)); }
void record_render_mode(uint8_t mode) { action_calls.push_back("select_psg_render_mode " + std::to_string(mode)); }

}  // namespace

void ConfigTest::SetUp() {
    set_default_settings();
    set_ess_defaults();
    stereo_layout = STEREO_MONO;
    // Cleared so a test can tell which ports a GSMEM key has filled.
    for (GsPortHandler& h : gs_out_port_handlers) h = nullptr;
    action_calls.clear();
    saved_routines = key_action_routines;
    key_action_routines = {record_load_rom_set, record_load_romdisk, record_scl_boot, record_ay_layouts,
                           record_chip_type,    record_ay_delay,     record_render_mode};
}

void ConfigTest::TearDown() { key_action_routines = saved_routines; }

void ConfigTest::read_main_cfg(const std::string& text) {
    write_file_text(dir.file("ferg.cfg"), "CONFIG=main.cfg\n");
    write_file_text(dir.file("main.cfg"), text);
    read_config();
}

std::string ConfigTest::main_cfg_error(const std::string& text) {
    try {
        read_main_cfg(text);
    } catch (const FatalError& e) {
        return e.what();
    }
    return "";
}

std::string ConfigTest::config_error() {
    try {
        read_config();
    } catch (const FatalError& e) {
        return e.what();
    }
    return "";
}
