/*
 * Brackets each test with known global state and supplies ROM files it can boot from. The
 * constructor enters the temporary directory and applies the defaults there; the destructor puts
 * back by hand globals that would otherwise outlive the fixture. A test that boots the Sinclair
 * ROMs calls write_sinclair_rom_files first and then start_model.
 */
#include "machine_fixture.h"

#include <cmath>
#include <cstring>

#include "frontend/settings.h"
#include "machine/main_loop.h"
#include "machine/startup.h"
#include "machine/rom_sets.h"
#include "platform/host_clock.h"
#include "sound/sound_output.h"

namespace {
void instant_sleep(unsigned) {}
}  // namespace

// dir is declared before cwd_, so its path exists here, and cwd_ is destroyed while the directory
// object is still alive.
MachineTest::MachineTest() : cwd_(dir.path()) {
    host_sleep_fn = instant_sleep;
    set_start_up_defaults();
    no_sound = 1;
}

// The next test finds the defaults again, whoever wrote it.
MachineTest::~MachineTest() {
    stop_at_frame = 0;
    reset_host_clock();
    try {
        set_start_up_defaults();
    } catch (const FatalError&) {
        // a test that broke cmos.dat on purpose
    }
    // What finish_start_up built goes back to its state at program load.
    beeper_tstates_per_position = INFINITY;
    std::memset(beeper_positions, 0, sizeof beeper_positions);
    std::memset(tapeout_positions, 0, sizeof tapeout_positions);
    last_sample_index = 0;
    sound_mode = SOUND_MONO8;
}

bool write_sinclair_rom_files(const std::string& dir) {
    struct Set {
        const char* name;
        std::vector<const char*> parts;
    };
    const Set sets[] = {
        {"48.rom", {"48.rom"}},
        {"128.rom", {"128-0.rom", "128-1.rom"}},
        {"plus2.rom", {"plus2-0.rom", "plus2-1.rom"}},
        {"plus3.rom", {"plus3-0.rom", "plus3-1.rom", "plus3-2.rom", "plus3-3.rom"}},
        {"pentagon.rom", {"128-0.rom", "48.rom"}},
    };
    // Parts are appended in order: 128.rom is 128-0.rom followed by 128-1.rom. A missing part
    // returns false, with the sets before it already written.
    for (const Set& set : sets) {
        std::vector<uint8_t> bytes;
        for (const char* part : set.parts) {
            std::string path = rom_file(part);
            if (path.empty()) return false;
            std::vector<uint8_t> data = read_file_bytes(path);
            bytes.insert(bytes.end(), data.begin(), data.end());
        }
        write_file_bytes(dir + "/" + set.name, bytes);
    }
    for (const char* stand_in : {"beta128.rom", "trdos.rom", "gs104.rom"}) {
        std::string name = stand_in;
        // Dropping the last four characters maps beta128.rom to the fixture beta128.bin.
        write_file_bytes(dir + "/" + name, read_file_bytes(fixture_file("machine/" + name.substr(0, name.size() - 4) + ".bin")));
    }
    return true;
}

void start_model(const std::string& keyword) {
    load_rom_set(keyword, "unknown Spectrum model");
    finish_start_up();
}
