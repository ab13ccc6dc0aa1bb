// The whole emulator with the card under SDL's disk audio driver: a Pentagon
// whose card ROM plays a square wave; sox measures what the callback played.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "machine_fixture.h"
#include "support/test_support.h"

namespace {

constexpr int RECORD_SECONDS = 4;
// The stand-in toggles every 24 interrupts; a frame's 768 interrupts are
// played as its 882 samples of 44,100 per second: 38,400 per second.
constexpr double INTERRUPTS_PER_SECOND = 44100.0 * 768 / 882;
constexpr double EXPECTED_HZ = INTERRUPTS_PER_SECOND / (2 * 24);  // 800 Hz

// A run directory for the program with the Pentagon's ROM files and the
// square-wave card ROM; false (with the reason) when something is missing.
bool prepare_run_dir(const TempDir& dir, std::string& missing) {
    ProcessResult r =
        run_process({"/bin/bash", std::string(FG_SOURCE_DIR) + "/tools/prepare-run-dir.sh", dir.path()});
    if (r.exit_code != 0) {
        missing = "run directory (" + r.err + ")";
        return false;
    }
    if (!write_sinclair_rom_files(dir.path())) {
        missing = "shared Sinclair ROMs";
        return false;
    }
    write_file_bytes(dir.file("gs104.rom"), read_file_bytes(fixture_file("gs/square.bin")));
    return true;
}

// sox's rough frequency of one channel after the first half second, the
// wave's fundamental picked out by a band around it.
double sox_frequency(const std::string& raw, int channel) {
    std::string out = raw + ".stat" + std::to_string(channel);
    std::string command = "sox -t raw -r 44100 -e signed-integer -b 16 -c 2 -L '" + raw + "' -n trim 0.5 remix " +
                          std::to_string(channel) + " sinc 400-1200 stat 2> '" + out + "'";
    if (std::system(command.c_str()) != 0) return -1;
    std::ifstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Rough", 0) != 0) continue;
        std::istringstream fields(line.substr(line.find(':') + 1));
        double hz = 0;
        fields >> hz;
        return hz;
    }
    return -1;
}

TEST(CardDiskAudio, SquareWaveFromTheCardRomAtItsLoopFrequency) {
    if (std::system("sox --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "skipped: sox not found";
    TempDir dir;
    std::string missing;
    if (!prepare_run_dir(dir, missing)) GTEST_SKIP() << "skipped: " << missing << " not found";
    write_file_text(dir.file("ferroglyph.cfg"), "MODEL=PENT\nWINSOUNDRATE=44100\nGS=YES\nGSMEM=512\n");
    std::string raw = dir.file("audio.raw");
    ProcessResult r = run_process({FG_EMULATOR_PATH}, dir.path(),
                                  {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + raw,
                                   "SDL_DISKAUDIODELAY=20"},
                                  RECORD_SECONDS);
    EXPECT_EQ(r.exit_code, -2) << "the emulator ended by itself: " << r.err;
    ASSERT_GT(read_file_bytes(raw).size(), size_t(44100 * 4 * 2)) << "less than two seconds recorded";
    for (int channel : {1, 2}) {
        double hz = sox_frequency(raw, channel);
        std::printf("card square wave, channel %d: %.0f Hz by sox, expected %.2f Hz\n", channel, hz, EXPECTED_HZ);
        EXPECT_NEAR(hz, EXPECTED_HZ, EXPECTED_HZ / 100) << "channel " << channel;
    }
}

}  // namespace
