// The whole emulator under SDL's disk audio driver: a Pentagon runs a small
// program from a 48K snapshot, the driver writes what the callback played,
// and the recording is measured here.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "support/test_support.h"

namespace {

constexpr double RATE = 44100;
constexpr double PENTAGON_TSTATES_PER_SECOND = 71680.0 * 50;
constexpr int RECORD_SECONDS = 4;

struct Recording {
    std::vector<double> left, right;
};

// A 48K SNA: interrupts off, the program at 0x8000, entered through the
// address on the stack.
std::vector<uint8_t> make_sna(const std::vector<uint8_t>& program) {
    std::vector<uint8_t> sna(27 + 0xC000, 0);
    const uint16_t sp = 0xFEFE;
    sna[23] = uint8_t(sp);
    sna[24] = uint8_t(sp >> 8);
    sna[25] = 1;  // IM 1
    sna[26] = 7;  // border
    uint8_t* ram = &sna[27];  // from 0x4000
    std::memcpy(ram + 0x4000, program.data(), std::min<size_t>(program.size(), 0x4000));
    ram[sp - 0x4000] = 0x00;
    ram[sp - 0x4000 + 1] = 0x80;
    return sna;
}

// Prepares a Pentagon run directory; false (with the reason) when a ROM is
// missing.
bool prepare_pentagon(const TempDir& dir, std::string& missing) {
    std::string opense = "/usr/share/spectrum-roms/opense.rom";
    if (!std::ifstream(opense)) {
        missing = "OpenSE BASIC ROM";
        return false;
    }
    ProcessResult r =
        run_process({"/bin/bash", std::string(FG_SOURCE_DIR) + "/tools/prepare-run-dir.sh", dir.path()});
    if (r.exit_code != 0) {
        missing = "run directory (" + r.err + ")";
        return false;
    }
    std::vector<uint8_t> rom;
    for (const char* part : {"128-0.rom", "48.rom"}) {
        std::string path = rom_file(part);
        if (path.empty()) {
            missing = part;
            return false;
        }
        std::vector<uint8_t> bytes = read_file_bytes(path);
        rom.insert(rom.end(), bytes.begin(), bytes.end());
    }
    write_file_bytes(dir.file("pentagon.rom"), rom);
    write_file_bytes(dir.file("trdos.rom"), read_file_bytes(fixture_file("machine/trdos.bin")));
    write_file_bytes(dir.file("gs104.rom"), read_file_bytes(fixture_file("machine/gs104.bin")));
    return true;
}

// Runs the program for a bounded time (SIGKILL at the end: SDL may not
// stop on SIGTERM) and returns the recording without its first half second.
Recording record(const TempDir& dir, const std::string& program, const std::string& config) {
    write_file_text(dir.file("ferroglyph.cfg"), "MODEL=PENT\nWINSOUNDRATE=44100\n" + config);
    write_file_bytes(dir.file("prog.sna"), make_sna(read_file_bytes(fixture_file(program))));
    std::string raw = dir.file("audio.raw");
    ProcessResult r = run_process({FG_EMULATOR_PATH, "prog.sna"}, dir.path(),
                                  {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + raw,
                                   "SDL_DISKAUDIODELAY=20"},
                                  RECORD_SECONDS);
    EXPECT_EQ(r.exit_code, -2) << "the emulator ended by itself: " << r.err;
    Recording rec;
    std::vector<uint8_t> bytes = read_file_bytes(raw);
    size_t skip = size_t(RATE / 2) * 4;
    for (size_t i = skip; i + 3 < bytes.size(); i += 4) {
        rec.left.push_back(int16_t(uint16_t(bytes[i] | bytes[i + 1] << 8)));
        rec.right.push_back(int16_t(uint16_t(bytes[i + 2] | bytes[i + 3] << 8)));
    }
    return rec;
}

double mean(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? 0 : sum / double(v.size());
}

// Peak-to-peak swing between the 2nd and 98th percentiles.
double swing(std::vector<double> v) {
    if (v.size() < 100) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() * 98 / 100] - v[v.size() * 2 / 100];
}

// The frequency from the rising crossings of the mean (with hysteresis at a
// quarter of the swing, placed between samples): the mean period over the
// periods within 10% of the median, so that a stray glitch does not count.
double measure_frequency(const std::vector<double>& v) {
    double m = mean(v), h = swing(v) / 4;
    if (h <= 0) return 0;
    std::vector<double> rises;
    bool high = v.empty() || v[0] > m;
    for (size_t i = 1; i < v.size(); ++i) {
        if (!high && v[i] > m + h) {
            // The crossing of the mean between the last sample below it and
            // the next one above.
            size_t j = i;
            while (j > 0 && v[j - 1] > m) --j;
            double a = v[j - 1] - m, b = v[j] - m;
            rises.push_back(double(j - 1) + (b != a ? -a / (b - a) : 0));
            high = true;
        } else if (high && v[i] < m - h) {
            high = false;
        }
    }
    if (rises.size() < 10) return 0;
    std::vector<double> periods;
    for (size_t i = 1; i < rises.size(); ++i) periods.push_back(rises[i] - rises[i - 1]);
    std::vector<double> sorted = periods;
    std::sort(sorted.begin(), sorted.end());
    double median = sorted[sorted.size() / 2];
    double sum = 0;
    size_t n = 0;
    for (double p : periods)
        if (std::fabs(p - median) < median / 10) {
            sum += p;
            ++n;
        }
    // Nearly all periods are whole: a run with gaps or stale blocks is no
    // steady tone.
    EXPECT_GT(n, periods.size() * 95 / 100) << "irregular periods";
    return n ? RATE * double(n) / sum : 0;
}

class DiskAudio : public ::testing::Test {
protected:
    void SetUp() override {
        std::string missing;
        if (!prepare_pentagon(dir, missing)) GTEST_SKIP() << "skipped: " << missing << " not found";
    }
    TempDir dir;
};

TEST_F(DiskAudio, AyToneOnTheLeftInAcb) {
    Recording rec = record(dir, "sound/e2e/ay_tone.bin", "STEREO=ACB\n");
    ASSERT_GT(rec.left.size(), size_t(RATE)) << "less than a second recorded";
    double expected = 1764000.0 / (16 * 256);  // 430.66 Hz
    double left = measure_frequency(rec.left), right = measure_frequency(rec.right);
    std::printf("AY tone: %.2f Hz left, %.2f Hz right, expected %.2f Hz\n", left, right, expected);
    EXPECT_NEAR(left, expected, expected / 100);
    EXPECT_NEAR(right, expected, expected / 100);
    // Channel A is the left one: the right side hears a quarter of it.
    double ratio = swing(rec.right) / swing(rec.left);
    std::printf("AY tone: right/left swing %.3f, expected 0.25\n", ratio);
    EXPECT_NEAR(ratio, 0.25, 0.02);
}

TEST_F(DiskAudio, BeeperHalfPeriodOfKTStates) {
    Recording rec = record(dir, "sound/e2e/beeper.bin", "STEREO=ACB\n");
    ASSERT_GT(rec.left.size(), size_t(RATE)) << "less than a second recorded";
    const double k = 43 + 13 * (150 - 1);
    double expected = PENTAGON_TSTATES_PER_SECOND / (2 * k);  // 905.05 Hz
    double left = measure_frequency(rec.left), right = measure_frequency(rec.right);
    std::printf("Beeper: %.2f Hz left, %.2f Hz right, expected %.2f Hz\n", left, right, expected);
    EXPECT_NEAR(left, expected, expected / 100);
    EXPECT_NEAR(right, expected, expected / 100);
    EXPECT_GT(swing(rec.left), 1000);
}

TEST_F(DiskAudio, CovoxSquareOnThePentagon) {
    Recording rec = record(dir, "sound/e2e/covox.bin", "STEREO=ACB\nCOVOX=YES\nCOV_P=FB\n");
    ASSERT_GT(rec.left.size(), size_t(RATE)) << "less than a second recorded";
    const double k = 40 + 13 * (120 - 1);
    // Writes land at T-state / (frame_length / 881): inside a frame the
    // wave runs 882/881 fast, a sample is made up at the frame's end.
    double expected = PENTAGON_TSTATES_PER_SECOND / (2 * k);  // 1,129.17 Hz
    double left = measure_frequency(rec.left), right = measure_frequency(rec.right);
    std::printf("Covox: %.2f Hz left, %.2f Hz right, expected %.2f Hz\n", left, right, expected);
    EXPECT_NEAR(left, expected, expected / 100);
    EXPECT_NEAR(right, expected, expected / 100);
    EXPECT_GT(swing(rec.left), 1000);
}

}  // namespace
