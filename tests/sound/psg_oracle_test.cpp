// The synthesizer against an independent chip model: Debian's stymulator
// (ym2wav, a YM2149 at 2 MHz) renders the same register script; tone and
// envelope frequencies agree once scaled to our chip clock of 1,764,000 Hz.
#include <unistd.h>

#include <cmath>
#include <map>
#include <sstream>

#include "sound_fixture.h"
#include "support/test_support.h"

namespace {

bool have_program(const char* name) {
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

// The 14 registers of every frame; R13 = 0xFF leaves the shape unwritten.
using Script = std::vector<std::array<uint8_t, 14>>;

// YM3: "YM3!" and the registers interleaved, all frames of R0 first.
void write_ym3(const std::string& path, const Script& frames) {
    std::vector<uint8_t> bytes = {'Y', 'M', '3', '!'};
    for (int r = 0; r < 14; ++r)
        for (const auto& f : frames) bytes.push_back(f[r]);
    write_file_bytes(path, bytes);
}

// Renders the script here, one register block per frame, and writes the
// left channel as raw signed 16-bit samples.
void render_here(const std::string& path, const Script& frames, uint8_t mode) {
    start_sound(SOUND_STEREO16, mode);
    std::vector<uint8_t> raw;
    for (const auto& f : frames) {
        for (int r = 0; r < 14; ++r)
            if (r != 13 || f[r] != 0xFF) psg_out(uint8_t(r), f[r], 10 * r);
        psg_frame_end_routine();
        for (uint32_t i = 0; i < 882; ++i) {
            uint16_t v = psg_sample_buffer[2 * i];
            raw.push_back(uint8_t(v));
            raw.push_back(uint8_t(v >> 8));
        }
    }
    write_file_bytes(path, raw);
}

// The spectrum peak that sox finds after the DC is removed, refined between
// the neighbouring bins.
double peak_frequency(const std::vector<std::string>& input) {
    std::vector<std::string> argv = {"sox"};
    argv.insert(argv.end(), input.begin(), input.end());
    for (const char* a : {"-n", "remix", "1", "highpass", "10", "stat", "-freq"}) argv.push_back(a);
    ProcessResult r = run_process(argv);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::map<double, double> power;
    std::istringstream lines(r.err);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        double f, p;
        std::string rest;
        if (fields >> f >> p && !(fields >> rest)) power[f] += p;
    }
    if (power.size() < 3) return 0;
    auto best = power.begin();
    for (auto it = power.begin(); it != power.end(); ++it)
        if (it->first > 50 && it->second > best->second) best = it;
    auto before = std::prev(best), after = std::next(best);
    if (best == power.begin() || after == power.end()) return best->first;
    double a = before->second, b = best->second, c = after->second;
    double bin = after->first - best->first;
    double shift = (a - c) / (2 * (a - 2 * b + c));
    return best->first + shift * bin;
}

Script constant_script(std::array<uint8_t, 14> regs, int frames) {
    Script s(size_t(frames), regs);
    for (size_t i = 1; i < s.size(); ++i) s[i][13] = 0xFF;
    return s;
}

}  // namespace

TEST(PsgOracle, ToneAndEnvelopeFrequenciesMatchStymulator) {
    if (!have_program("ym2wav") || !have_program("sox")) GTEST_SKIP() << "skipped: ym2wav or sox not installed";
    TempDir dir;
    struct Case {
        const char* name;
        std::array<uint8_t, 14> regs;
        double expected_ym_hz;
    };
    const Case cases[] = {
        // Tone A, period 28: 2 MHz / (16 x 28).
        {"tone 28", {28, 0, 0, 0, 0, 0, 0, 0x3E, 15, 0, 0, 0, 0, 0xFF}, 2e6 / (16 * 28)},
        {"tone 60 on C", {0, 0, 0, 0, 60, 0, 0, 0x3B, 0, 0, 15, 0, 0, 0xFF}, 2e6 / (16 * 60)},
        // Sawtooth envelope, period 5: 2 MHz / (256 x 5).
        {"envelope saw 5", {0, 0, 0, 0, 0, 0, 0, 0x3F, 0x10, 0, 0, 5, 0, 8}, 2e6 / (256 * 5)},
        {"envelope saw 7", {0, 0, 0, 0, 0, 0, 0, 0x3F, 0x10, 0, 0, 7, 0, 12}, 2e6 / (256 * 7)},
    };
    const double scale = 2000000.0 / 1764000.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script script = constant_script(c.regs, 100);
        std::string ym = dir.file("s.ym"), wav = dir.file("s.wav");
        write_ym3(ym, script);
        ProcessResult r = run_process({"ym2wav", ym, wav});
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        double theirs = peak_frequency({wav});
        EXPECT_NEAR(theirs, c.expected_ym_hz, 0.01 * c.expected_ym_hz) << "ym2wav itself";
        for (uint8_t mode : {uint8_t(4), uint8_t(5)}) {  // AY and YM, ABC
            SCOPED_TRACE(int(mode));
            std::string raw = dir.file("ours.raw");
            render_here(raw, script, mode);
            double ours = peak_frequency({"-t", "raw", "-r", "44100", "-e", "signed", "-b", "16", "-c", "1", raw});
            EXPECT_NEAR(ours * scale, theirs, 0.01 * theirs) << "ours " << ours;
        }
    }
}
