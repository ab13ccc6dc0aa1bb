// The PSG recording traps in the running emulator: the program starts and
// stops its own recording, and the stop ends the emulator by itself.
#include <cstring>
#include <fstream>

#include "support/test_support.h"

namespace {

TEST(PsgTrap, ProgramRecordsItselfAndEndsTheEmulator) {
    std::string rom = rom_file("48.rom");
    REQUIRE_FILE(rom, "48.rom");
    TempDir dir;
    ProcessResult prep =
        run_process({"/bin/bash", std::string(FG_SOURCE_DIR) + "/tools/prepare-run-dir.sh", dir.path()});
    if (prep.exit_code != 0) GTEST_SKIP() << "skipped: run directory: " << prep.err;
    write_file_bytes(dir.file("48.rom"), read_file_bytes(rom));
    write_file_bytes(dir.file("beta128.rom"), std::vector<uint8_t>(16384, 0));
    write_file_text(dir.file("ferroglyph.cfg"), "MODEL=48K\nNOSOUND=YES\nPSGTRAP=YES\n");
    write_file_bytes(dir.file("prog.sna"), sna_running(read_file_bytes(fixture_file("sound/e2e/psg_trap.bin"))));

    ProcessResult r = run_process({FG_EMULATOR_PATH, "prog.sna"}, dir.path(),
                                  {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}, 30);
    ASSERT_EQ(r.exit_code, 0) << r.err;

    std::vector<uint8_t> psg = read_file_bytes(dir.file("dump.psg"));
    ASSERT_GE(psg.size(), 16u);
    EXPECT_EQ(std::string(psg.begin(), psg.begin() + 4), "PSG\x1A");
    // Register and value pairs, with 0xFF frame markers between frames.
    std::vector<std::pair<int, int>> writes;
    std::vector<size_t> markers_before;  // frame markers seen before each write
    size_t markers = 0;
    for (size_t i = 16; i < psg.size();) {
        if (psg[i] == 0xFF) {
            ++markers;
            ++i;
            continue;
        }
        ASSERT_LT(psg[i], 16) << "at byte " << i;
        ASSERT_LT(i + 1, psg.size());
        writes.push_back({psg[i], psg[i + 1]});
        markers_before.push_back(markers);
        i += 2;
    }
    ASSERT_EQ(writes, (std::vector<std::pair<int, int>>{{0, 0x12}, {8, 0x0F}, {1, 3}}));
    EXPECT_EQ(markers_before[0], markers_before[1]);
    EXPECT_GE(markers_before[2] - markers_before[1], 3u);  // the wait spans frame ends
}

}  // namespace
