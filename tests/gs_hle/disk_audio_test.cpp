// The whole emulator: a Pentagon with the General Sound card in high-level
// mode runs a Spectrum program that uploads a module through the card's
// ports and starts it; SDL's disk audio driver records what was played.
// The recording is the module as this player renders it, on the mixer's
// base, sample for sample.
#include <cstring>
#include <fstream>

#include "gs_hle/gs_hle_fixture.h"

namespace {

constexpr int RECORD_SECONDS = 4;
constexpr uint16_t PROGRAM = 0x8000, MODULE = 0x8100, STACK = 0xFEFE;
constexpr uint32_t SAMPLES = 882;

struct Stereo {
    std::vector<uint16_t> left, right;
};

// A 48K SNA: the program and the module in RAM, the module's length at
// PROGRAM + 3, entered through the address on the stack.
std::vector<uint8_t> make_sna(const std::vector<uint8_t>& program, const std::vector<uint8_t>& module) {
    std::vector<uint8_t> sna(27 + 0xC000, 0);
    sna[23] = uint8_t(STACK);
    sna[24] = uint8_t(STACK >> 8);
    sna[25] = 1;
    sna[26] = 7;
    uint8_t* ram = &sna[27] - 0x4000;  // indexed by address
    std::memcpy(ram + PROGRAM, program.data(), program.size());
    ram[PROGRAM + 3] = uint8_t(module.size());
    ram[PROGRAM + 4] = uint8_t(module.size() >> 8);
    std::memcpy(ram + MODULE, module.data(), module.size());
    ram[STACK] = uint8_t(PROGRAM);
    ram[STACK + 1] = uint8_t(PROGRAM >> 8);
    return sna;
}

class DiskAudio : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::ifstream("/usr/share/spectrum-roms/opense.rom")) GTEST_SKIP() << "skipped: OpenSE BASIC ROM not found";
        ProcessResult r = run_process({"/bin/bash", std::string(FG_SOURCE_DIR) + "/tools/prepare-run-dir.sh", dir.path()});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        std::vector<uint8_t> rom;
        for (const char* part : {"128-0.rom", "48.rom"}) {
            std::string path = rom_file(part);
            if (path.empty()) GTEST_SKIP() << "skipped: " << part << " not found";
            std::vector<uint8_t> bytes = read_file_bytes(path);
            rom.insert(rom.end(), bytes.begin(), bytes.end());
        }
        write_file_bytes(dir.file("pentagon.rom"), rom);
        write_file_bytes(dir.file("trdos.rom"), read_file_bytes(fixture_file("machine/trdos.bin")));
        write_file_bytes(dir.file("gs104.rom"), read_file_bytes(fixture_file("gs_hle/gs104.bin")));
        write_file_text(dir.file("ferroglyph.cfg"), "MODEL=PENT\nWINSOUNDRATE=44100\nGS=YES\nGSHLE=YES\n");
    }

    // Runs the upload of `module` and returns the recording.
    Stereo record(const std::vector<uint8_t>& module) {
        write_file_bytes(dir.file("prog.sna"), make_sna(read_file_bytes(fixture_file("gs_hle/upload.bin")), module));
        std::string raw = dir.file("audio.raw");
        ProcessResult r = run_process({FG_EMULATOR_PATH, "prog.sna"}, dir.path(),
                                      {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + raw,
                                       "SDL_DISKAUDIODELAY=20"},
                                      RECORD_SECONDS);
        EXPECT_EQ(r.exit_code, -2) << "the emulator ended by itself: " << r.err;
        errors = r.err;
        Stereo s;
        std::vector<uint8_t> bytes = read_file_bytes(raw);
        for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
            s.left.push_back(uint16_t(bytes[i] | bytes[i + 1] << 8));
            s.right.push_back(uint16_t(bytes[i + 2] | bytes[i + 3] << 8));
        }
        return s;
    }

    TempDir dir;
    std::string errors;
};

// Until the first hand-overs the callback may play ring slots that still
// hold zeros.
bool before_first_block(const Stereo& rec, size_t i) { return rec.left[i] == 0 && rec.right[i] == 0 && i < 44100; }

// The module's first frames as the card plays them in this process.
Stereo render(const std::vector<uint8_t>& module, uint32_t frames) {
    start_card(SOUND_STEREO16);
    EXPECT_TRUE(upload_and_play(module));
    Stereo s;
    for (uint32_t f = 0; f < frames; ++f) {
        mix_mod_frame();
        for (uint32_t i = 0; i < SAMPLES; ++i) {
            s.left.push_back(mod_output_buffer[2 * i]);
            s.right.push_back(mod_output_buffer[2 * i + 1]);
        }
    }
    return s;
}

// Where the recording from `at` on equals the render plus one constant
// (the base the mixer adds): the render's index and the constant, for a
// stretch of a frame in which the music moves.
bool align(const Stereo& rec, size_t at, const Stereo& ren, size_t& offset, uint16_t& base) {
    if (at + SAMPLES > rec.left.size()) return false;
    for (size_t o = 0; o + SAMPLES <= ren.left.size(); ++o) {
        uint16_t d = uint16_t(rec.left[at] - ren.left[o]);
        bool moves = false, same = true;
        for (size_t j = 0; j < SAMPLES && same; ++j) {
            same = uint16_t(rec.left[at + j] - ren.left[o + j]) == d && uint16_t(rec.right[at + j] - ren.right[o + j]) == d;
            moves = moves || ren.left[o + j] != ren.left[o];
        }
        if (same && moves) {
            offset = o;
            base = d;
            return true;
        }
    }
    return false;
}

TEST_F(DiskAudio, UploadedModulePlaysAsRendered) {
    std::vector<std::string> modules = tecnoballz_modules();
    REQUIRE_TECNOBALLZ(modules);
    std::string path;
    for (const std::string& m : modules)
        if (m.find("high-score") != std::string::npos) path = m;
    ASSERT_FALSE(path.empty());
    std::vector<uint8_t> module = read_file_bytes(path);
    ASSERT_LE(module.size(), size_t(STACK - MODULE - 16));
    Stereo rec = record(module);
    ASSERT_GT(rec.left.size(), size_t(3 * 44100)) << "less than three seconds recorded";
    EXPECT_EQ(errors.find("MOD decoder error"), std::string::npos) << errors;

    // Before the module plays: the card's idle offset on the mixer's base.
    size_t silent = 0, idle = 0;
    for (; silent < rec.left.size(); ++silent) {
        if (before_first_block(rec, silent)) continue;
        if (rec.left[silent] != 0xA000 || rec.right[silent] != 0xA000) break;
        ++idle;
    }
    EXPECT_GT(idle, size_t(44100 / 10)) << "no idle card before the upload ended";

    Stereo ren = render(module, 400);
    size_t matched = 0, music = 0;
    for (size_t at = silent; at + SAMPLES <= rec.left.size();) {
        size_t offset;
        uint16_t base;
        if (!align(rec, at, ren, offset, base)) {
            at += SAMPLES / 4;
            music += SAMPLES / 4;
            continue;
        }
        EXPECT_EQ(base, 0x8000) << "the mixer's base";
        size_t j = 0;
        while (at + j < rec.left.size() && offset + j < ren.left.size() &&
               uint16_t(rec.left[at + j] - ren.left[offset + j]) == base &&
               uint16_t(rec.right[at + j] - ren.right[offset + j]) == base)
            ++j;
        matched += j;
        music += j;

        at += j;
        if (offset + j >= ren.left.size()) break;
    }
    std::printf("disk audio: %zu idle samples, %zu of %zu samples of music as rendered\n", idle, matched, music);
    EXPECT_GT(matched, music * 95 / 100);
    EXPECT_GT(music, size_t(2 * 44100));
}

// An upload that holds no module is refused: the emulator goes on, the card
// stays idle.
TEST_F(DiskAudio, NoModuleIsRefusedAndTheEmulatorGoesOn) {
    std::string xm = tecnoballz_xm();
    REQUIRE_FILE(xm, "the XM file of tecnoballz-data");
    std::vector<uint8_t> head = read_file_bytes(xm);
    head.resize(2048);
    Stereo rec = record(head);
    size_t lines = 0;
    for (size_t at = errors.find("MOD decoder error: bad signature\n"); at != std::string::npos;
         at = errors.find("MOD decoder error: bad signature\n", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << errors;
    ASSERT_GT(rec.left.size(), size_t(2 * 44100));
    for (size_t i = 0; i < rec.left.size(); ++i) {
        if (before_first_block(rec, i)) continue;
        ASSERT_EQ(rec.left[i], 0xA000) << i;
        ASSERT_EQ(rec.right[i], 0xA000) << i;
    }
}

}  // namespace
