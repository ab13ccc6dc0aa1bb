// Shared set-up of the configuration tests: a fresh directory as the current
// one, the built-in defaults, and recorders in place of the routines that key
// actions reach in other parts.
#pragma once
#include "frontend/config.h"
#include "frontend/settings.h"
#include "machine/machine_state.h"
#include "sound/gs/gs.h"
#include "sound/psg.h"
#include "sound/sound_output.h"

#include "support/test_support.h"

#include <string>
#include <vector>

// What the recorders saw, one line per call.
extern std::vector<std::string> action_calls;

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes ferg.cfg naming main.cfg, and main.cfg with `text`, then reads them.
    void read_main_cfg(const std::string& text);
    // The fatal message of reading `text` as main.cfg, or "" when it is read.
    std::string main_cfg_error(const std::string& text);
    // The fatal message of read_config as the files stand, or "".
    std::string config_error();

    TempDir dir;
    ScopedCwd cwd{dir.path()};

private:
    KeyActionRoutines saved_routines{};
};

inline const std::string CFG_PREFIX = " Configuration file error: ";
