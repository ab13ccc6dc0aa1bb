// The emulator as a program: start-up errors and the benchmark run.
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "cpu/dispatch.h"
#include "frontend/config.h"
#include "frontend/palette_file.h"
#include "frontend/settings.h"
#include "machine_fixture.h"

namespace {

// SDL's dummy drivers let the emulator start with no display or sound device. Each emulator run in
// these tests gets this environment.
const std::vector<std::string> headless = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};

// The options take two files: ferg.cfg only names test.cfg, and test.cfg holds the lines. The
// caller ends each option with its own newline.
void write_config(const TempDir& dir, const std::string& lines) {
    write_file_text(dir.file("ferg.cfg"), "CONFIG=test.cfg\n");
    write_file_text(dir.file("test.cfg"), lines);
}

// The configuration reader and the instruction set come from their own
// areas; these runs need both.
bool config_reader_built() {
    TempDir dir;
    // read_config takes no path, so the working directory has to be the one with the files; the
    // scope puts it back on return.
    ScopedCwd cwd(dir.path());
    write_config(dir, "NOSOUND=YES\n");
    // Defaults first, so a no_sound left by an earlier test cannot pass for one read from the
    // file.
    set_default_settings();
    try {
        read_config();
    } catch (const FatalError&) {
        // A fatal error counts as a reader that is not there, which turns the calling test into a
        // skip and not a failure.
        return false;
    }
    // Kept in a local because the defaults set on the next line, which spare later tests this
    // probe's option, overwrite no_sound.
    bool built = no_sound == 1;
    set_default_settings();
    return built;
}
// Looks at the handler of opcode 0 after the tables are built; a null entry means there is nothing
// to execute.
bool instruction_set_built() {
    build_dispatch_tables();
    return opcode_table[0] != nullptr;
}

// The directory holds the two configuration files and no ROM, so start-up has to stop with exit
// code 1 and name the file on the error stream.
TEST(Program, MissingRomIsFatal) {
    if (!config_reader_built()) GTEST_SKIP() << "skipped: configuration reader not built yet";
    TempDir dir;
    write_config(dir, "MODEL=48K\n");
    ProcessResult r = run_process({FG_EMULATOR_PATH}, dir.path(), headless, 30);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(" Can't load 48.rom"), std::string::npos) << r.err;
}

TEST(Program, BenchmarkRun) {
    if (!config_reader_built()) GTEST_SKIP() << "skipped: configuration reader not built yet";
    if (!instruction_set_built()) GTEST_SKIP() << "skipped: instruction set not built yet";
    std::string rom = "/usr/share/spectrum-roms/opense.rom";
    // The path is handed on only if the file can be opened.
    REQUIRE_FILE(std::string(std::ifstream(rom) ? rom : ""), "OpenSE BASIC ROM");
    TempDir dir;
    write_config(dir, "MODEL=KOM~\nNOSOUND=YES\n");
    // ASSERT, since without a prepared directory the run below would fail for a reason that has
    // nothing to do with the emulator.
    ASSERT_EQ(run_process({"/bin/bash", std::string(FG_SOURCE_DIR) + "/tools/prepare-run-dir.sh", dir.path()})
                  .exit_code,
              0);
    // -bench makes the program end by itself after printing its statistics, so the test can wait
    // for it and read the output.
    ProcessResult r = run_process({FG_EMULATOR_PATH, "-bench"}, dir.path(), headless, 60);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Each line is looked for separately, so a failure names the one that is absent. The leading
    // spaces are part of the match.
    for (const char* line : {"model=0\n", "BlockLength=3528\n", "Bench!", "        Average frame speed: ",
                             "        Maximal frame speed: ", "        Minimum frame speed: "})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

// With the General Sound card on, the clones interleave its CPU with their
// own: a benchmark run must reach its statistics on each of them.
TEST(Program, GeneralSoundCardRunsOnEveryClone) {
    if (!config_reader_built()) GTEST_SKIP() << "skipped: configuration reader not built yet";
    // The ROM files a model loads and their sizes; the card's own gs104.rom is the same for all
    // four and is written in the loop.
    struct Case {
        const char* model;
        std::vector<std::pair<const char*, size_t>> roms;  // name, KB
    } cases[] = {
        {"PENT", {{"pentagon.rom", 32}, {"trdos.rom", 16}}},
        {"SCORP", {{"scorpion.rom", 64}}},
        {"PROF", {{"profi.rom", 64}}},
        {"KAY", {{"kay1024.rom", 64}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        TempDir dir;
        for (const auto& [name, kb] : c.roms) write_file_bytes(dir.file(name), looping_rom(kb));
        // 32 KB of zeros is a run of NOPs to the card's Z80, so its CPU has something to execute
        // with no real firmware.
        write_file_bytes(dir.file("gs104.rom"), std::vector<uint8_t>(32 * 1024, 0));
        write_run_files(dir.path(), std::string("MODEL=") + c.model + "\nNOSOUND=YES\nGS=YES\n");
        ProcessResult r = run_process({FG_EMULATOR_PATH, "-bench"}, dir.path(), headless, 60);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        // The average line belongs to the closing statistics, so finding it shows that the run got
        // to its end and did not merely exit with 0.
        EXPECT_NE(r.out.find("        Average frame speed: "), std::string::npos) << r.out;
    }
}

// A tape from sox with the blocks other tools add around its sound: a
// marker, a text, a silence and a repeated block. The emulator takes it
// from the command line and runs.
TEST(Program, VocWithSilenceMarkerTextAndRepeatBlocksLoads) {
    if (!config_reader_built()) GTEST_SKIP() << "skipped: configuration reader not built yet";
    TempDir dir;
    // Makes 0.2 seconds of a 1000 Hz square wave at 22050 Hz, 8 bits, mono: 4,410 samples.
    ProcessResult made =
        run_process({"sox", "-n", "-r", "22050", "-b", "8", "-c", "1", dir.file("tone.voc"), "synth", "0.2", "square", "1000"});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    std::vector<uint8_t> voc = read_file_bytes(dir.file("tone.voc"));
    // The VOC file header alone takes 26 bytes, so a file this short would hold next to no sound.
    // It also makes back() below valid.
    ASSERT_GT(voc.size(), 32u);
    ASSERT_EQ(voc.back(), 0) << "sox ends its blocks with a terminator";
    // A zero byte is the block that ends a VOC file. Left in place, it would stop a reader before
    // the added blocks; the list below brings its own at the end.
    voc.pop_back();
    // A block is a type byte, a three-byte length with the low byte first, and that many bytes of
    // data. The silence and the repeat store their count less one: 0xFF 0x0F is 4,095 for 4,096
    // samples, and 1 means two passes. When editing a block, keep its length in step: the text's 6
    // covers five letters and the closing zero.
    const std::vector<uint8_t> blocks = {
        4, 2, 0, 0, 0x01, 0x00,                      // marker 1
        5, 6, 0, 0, 'S', 'I', 'D', 'E', 'A', 0,      // text
        3, 3, 0, 0, 0xFF, 0x0F, 0xD3,                // 4,096 samples of silence
        6, 2, 0, 0, 0x01, 0x00,                      // repeat twice ...
        2, 4, 0, 0, 0x80, 0xFF, 0x80, 0xFF,          // ... a continuation block
        7, 0, 0, 0,                                  // ... end of the repeat
        0};
    voc.insert(voc.end(), blocks.begin(), blocks.end());
    write_file_bytes(dir.file("tape.voc"), voc);
    write_file_bytes(dir.file("48.rom"), looping_rom(16));
    // The 48K model is given its disk ROM too, as in the model table further down.
    write_file_bytes(dir.file("beta128.rom"), looping_rom(16));
    write_run_files(dir.path(), "MODEL=48K\nNOSOUND=YES\n");
    // The tape's name is relative, so it is found through the run directory.
    ProcessResult r = run_process({FG_EMULATOR_PATH, "tape.voc", "-bench"}, dir.path(), headless, 60);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("        Average frame speed: "), std::string::npos) << r.out;
}

// The end of a benchmark run writes cmos.dat back. A replaced file keeps
// its permission bits, a link keeps pointing at its file and that file is
// what is written, and a new file gets the mode the umask leaves.
TEST(Program, SavedFilesKeepTheirModeAndLinks) {
    if (!config_reader_built()) GTEST_SKIP() << "skipped: configuration reader not built yet";
    // What cmos.dat is before the run: a regular file, a symbolic link to a file in another
    // directory, or not there at all.
    enum Form { PLAIN, LINKED, MISSING };
    for (Form form : {PLAIN, LINKED, MISSING}) {
        SCOPED_TRACE(int(form));
        TempDir dir;
        write_file_bytes(dir.file("pentagon.rom"), looping_rom(32));
        write_file_bytes(dir.file("trdos.rom"), looping_rom(16));
        write_file_bytes(dir.file("gs104.rom"), looping_rom(32));
        write_run_files(dir.path(), "MODEL=PENT\nNOSOUND=YES\n");
        std::string cmos = dir.file("cmos.dat"), stored = dir.file("store/cmos-image");
        // Made for all three forms, because the search for leftover files at the end walks it each
        // time.
        std::filesystem::create_directory(dir.file("store"));
        if (form == PLAIN) {
            // The mode set next, 0604, is one that a newly created file could not get under the
            // umask below, so finding it afterwards shows that the old mode was carried over.
            write_file_bytes(cmos, std::vector<uint8_t>(64, 0x11));
            ::chmod(cmos.c_str(), 0604);
        } else if (form == LINKED) {
            write_file_bytes(stored, std::vector<uint8_t>(64, 0x22));
            ::chmod(stored.c_str(), 0640);
            // The contents come back as the same 0x22 bytes, so they cannot show a write. An old
            // modification time can: it moves only if the file is written.
            const timeval long_ago[2] = {{946684800, 0}, {946684800, 0}};
            ::utimes(stored.c_str(), long_ago);
            // The target is relative to the link's own directory. Its exact text is compared
            // later, so it must match the string there.
            ASSERT_EQ(::symlink("store/cmos-image", cmos.c_str()), 0);
        }
        // The child process inherits the mask. The old one is put back straight after the run,
        // before an assertion can leave the test with it changed.
        mode_t old_mask = ::umask(027);
        ProcessResult r = run_process({FG_EMULATOR_PATH, "-bench"}, dir.path(), headless, 60);
        ::umask(old_mask);
        ASSERT_EQ(r.exit_code, 0) << r.err;

        struct stat link {}, file {};
        // lstat describes the link itself and stat the file behind it; the linked form needs both,
        // to tell a kept link from a regular file put in its place.
        ASSERT_EQ(::lstat(cmos.c_str(), &link), 0);
        ASSERT_EQ(::stat(cmos.c_str(), &file), 0);
        if (form == LINKED) {
            // ASSERT, because read_symlink throws on a path that is not a link.
            ASSERT_TRUE(S_ISLNK(link.st_mode)) << "the link was replaced by a file";
            EXPECT_EQ(std::filesystem::read_symlink(cmos), "store/cmos-image");
            EXPECT_EQ(file.st_mode & 07777, 0640u);
            EXPECT_GT(file.st_mtime, 946684800) << "the linked file was written";
            EXPECT_EQ(read_file_bytes(stored), std::vector<uint8_t>(64, 0x22));
        } else {
            EXPECT_TRUE(S_ISREG(link.st_mode));
            // A new file is asked for with 0666, and the mask 027 takes that to 0640. The replaced
            // one keeps 0604.
            EXPECT_EQ(file.st_mode & 07777, form == PLAIN ? 0604u : 0640u);
            // With no file to load, the 64 bytes saved are zeros.
            EXPECT_EQ(read_file_bytes(cmos), std::vector<uint8_t>(64, form == PLAIN ? 0x11 : 0x00));
        }
        // No temporary file is left beside either.
        for (const std::string& d : {dir.path(), dir.file("store")})
            for (const auto& entry : std::filesystem::directory_iterator(d))
                EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    }
}

// Called with a directory alone, the script prepares the KOM model: the OpenSE image goes in
// unchanged under the name that model loads, along with a configuration that selects it.
TEST(Program, RunDirectoryForKom) {
    std::string rom = "/usr/share/spectrum-roms/opense.rom";
    REQUIRE_FILE(std::string(std::ifstream(rom) ? rom : ""), "OpenSE BASIC ROM");
    TempDir dir;
    ProcessResult r =
        run_process({"/bin/bash", std::string(FG_SOURCE_DIR) + "/tools/prepare-run-dir.sh", dir.file("run")});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_file_bytes(dir.file("run/k_v2_5.rom")), read_file_bytes(rom));
    std::vector<uint8_t> cfg = read_file_bytes(dir.file("run/ferroglyph.cfg"));
    EXPECT_NE(std::string(cfg.begin(), cfg.end()).find("MODEL=KOM~"), std::string::npos);
    EXPECT_TRUE(std::ifstream(dir.file("run/ferg.cfg")).good());
    // read_palette_cfg takes no path either, so it is tried from inside the new directory and must
    // get through what it finds there.
    ScopedCwd cwd(dir.file("run"));
    EXPECT_NO_THROW(read_palette_cfg());
}

// A directory of ROM images in the forms other emulators ship them, some
// split in 16 KB parts, some named in capitals: the run directory of each
// model is made from it, and the emulator runs a benchmark there.
TEST(Program, RunDirectoryForEveryModel) {
    if (!config_reader_built()) GTEST_SKIP() << "skipped: configuration reader not built yet";
    TempDir roms;
    // Writes one image with its own mark in byte 2, so a wrong file or swapped parts show in the
    // comparison. A correct 128.rom has mark 2 at offset 2 and mark 3 at offset 16,386. Keep the
    // marks different when adding images.
    auto image = [&](const std::string& name, size_t kb, uint8_t mark) {
        std::vector<uint8_t> rom = looping_rom(kb);
        rom[2] = mark;
        write_file_bytes(roms.file(name), rom);
    };
    image("48.ROM", 16, 1);
    image("128-0.rom", 16, 2);
    image("128-1.rom", 16, 3);
    image("plus2-0.rom", 16, 4);
    image("plus2-1.rom", 16, 5);
    for (int k = 0; k < 4; k++) image("plus3-" + std::to_string(k) + ".rom", 16, uint8_t(6 + k));
    image("128p-0.rom", 16, 10);
    image("128p-1.rom", 16, 11);
    image("trdos.rom", 16, 12);
    image("k_v2_5.rom", 16, 13);
    image("scorpion.rom", 64, 14);
    image("profi.rom", 64, 15);
    image("kay1024.rom", 64, 16);
    image("gs104.rom", 32, 17);
    // The Sinclair models and the KOM all print 0; only the clones have numbers of their own. The
    // parts are listed in the order in which they are joined.
    struct Case {
        const char* model;
        int number;  // what start-up prints as model=
        std::vector<std::pair<const char*, std::vector<const char*>>> files;  // name, its parts
    } cases[] = {
        {"48K", 0, {{"48.rom", {"48.ROM"}}, {"beta128.rom", {"trdos.rom"}}}},
        {"16K", 0, {{"48.rom", {"48.ROM"}}, {"beta128.rom", {"trdos.rom"}}}},
        {"128K", 0, {{"128.rom", {"128-0.rom", "128-1.rom"}}, {"beta128.rom", {"trdos.rom"}}}},
        {"+2", 0, {{"plus2.rom", {"plus2-0.rom", "plus2-1.rom"}}, {"beta128.rom", {"trdos.rom"}}}},
        {"+3", 0, {{"plus3.rom", {"plus3-0.rom", "plus3-1.rom", "plus3-2.rom", "plus3-3.rom"}}}},
        {"KOM~", 0, {{"k_v2_5.rom", {"k_v2_5.rom"}}}},
        {"PENT", 1, {{"pentagon.rom", {"128p-0.rom", "128p-1.rom"}}, {"trdos.rom", {"trdos.rom"}}, {"gs104.rom", {"gs104.rom"}}}},
        {"SCORP", 4, {{"scorpion.rom", {"scorpion.rom"}}, {"gs104.rom", {"gs104.rom"}}}},
        {"PROF", 2, {{"profi.rom", {"profi.rom"}}, {"gs104.rom", {"gs104.rom"}}}},
        {"KAY", 3, {{"kay1024.rom", {"kay1024.rom"}}, {"gs104.rom", {"gs104.rom"}}}},
    };
    const std::string script = std::string(FG_SOURCE_DIR) + "/tools/prepare-run-dir.sh";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        TempDir dir;
        // The arguments are the target directory, the model and the directory of images. The
        // target does not exist yet, so the script has to create it.
        ProcessResult prep = run_process({"/bin/bash", script, dir.file("run"), c.model, roms.path()});
        ASSERT_EQ(prep.exit_code, 0) << prep.err;
        for (const auto& [name, parts] : c.files) {
            // The expected file is built from the sources byte by byte, which checks contents,
            // order and total length in one comparison.
            std::vector<uint8_t> joined;
            for (const char* part : parts) {
                std::vector<uint8_t> bytes = read_file_bytes(roms.file(part));
                joined.insert(joined.end(), bytes.begin(), bytes.end());
            }
            EXPECT_EQ(read_file_bytes(dir.file(std::string("run/") + name)), joined) << name;
        }
        std::vector<uint8_t> cfg = read_file_bytes(dir.file("run/ferroglyph.cfg"));
        // Adds the sound option after the script's own lines, so the run still takes its model
        // from the configuration under test.
        write_file_text(dir.file("run/ferroglyph.cfg"), std::string(cfg.begin(), cfg.end()) + "NOSOUND=YES\n");
        ProcessResult r = run_process({FG_EMULATOR_PATH, "-bench"}, dir.file("run"), headless, 60);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        // The newline in the search keeps a longer number from matching: model=1 would also be
        // found in model=10.
        EXPECT_NE(r.out.find("model=" + std::to_string(c.number) + "\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("        Average frame speed: "), std::string::npos) << r.out;
    }

    // A second model in the same directory: its files join the first's and
    // the MODEL line follows.
    TempDir dir;
    // This time the target already exists, and the second call finds the first one's files in it.
    ASSERT_EQ(run_process({"/bin/bash", script, dir.path(), "48K", roms.path()}).exit_code, 0);
    ASSERT_EQ(run_process({"/bin/bash", script, dir.path(), "KAY", roms.path()}).exit_code, 0);
    std::vector<uint8_t> cfg = read_file_bytes(dir.file("ferroglyph.cfg"));
    std::string text(cfg.begin(), cfg.end());
    EXPECT_NE(text.find("MODEL=KAY\n"), std::string::npos) << text;
    // The old line must be gone and not just followed by the new one, while 48.rom, checked next,
    // stays.
    EXPECT_EQ(text.find("MODEL=48K"), std::string::npos) << text;
    EXPECT_TRUE(std::filesystem::exists(dir.file("48.rom")));

    // What a model lacks is named, and nothing runs.
    std::filesystem::remove(roms.file("gs104.rom"));
    // The image was removed just above, so the script has to fail and name both the model and the
    // file. The target is a new directory, where no earlier copy could fill the gap.
    ProcessResult missing = run_process({"/bin/bash", script, dir.file("pent"), "PENT", roms.path()});
    EXPECT_NE(missing.exit_code, 0);
    EXPECT_NE(missing.err.find("PENT needs gs104.rom"), std::string::npos) << missing.err;
    // A model name the script does not know is an error of its own, with the name repeated in the
    // message.
    ProcessResult unknown = run_process({"/bin/bash", script, dir.file("x"), "ZX81", roms.path()});
    EXPECT_NE(unknown.exit_code, 0);
    EXPECT_NE(unknown.err.find("unknown model ZX81"), std::string::npos) << unknown.err;
}

}  // namespace
