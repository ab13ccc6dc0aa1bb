// A file that ends before the data its format needs names itself and the
// bytes it lacks.
#include <functional>
#include <string>
#include <vector>

#include "machine/rom_sets.h"
#include "media/disk_images.h"
#include "media/snapshots.h"
#include "media/tape.h"
#include "media_test_support.h"
#include "support/test_support.h"

namespace {

// Returns `size` zero bytes with `text` laid over them from offset `at`. The copy does not grow
// the vector, so `at` plus the text length must not exceed `size`.
std::vector<uint8_t> bytes_with(size_t size, size_t at, const std::string& text) {
    std::vector<uint8_t> b(size, 0);
    std::copy(text.begin(), text.end(), b.begin() + long(at));
    return b;
}

TEST(ShortFiles, TheReportSaysWhatWasNeededAndWhatIsThere) {
    reset_media_state();
    TempDir dir;
    ScopedCwd cwd(dir.path());
    std::vector<uint8_t> voc(26, 0);
    voc.insert(voc.end(), {2, 10, 0, 0, 1, 2, 3});  // ten bytes announced, three there
    struct Case {
        const char* name;
        std::vector<uint8_t> content;
        std::function<void(const std::string&)> load;
        // Size at which the load could go on. For the VOC it is a 26-byte header, a 4-byte block
        // header and ten announced bytes, 40 in all, while 33 are there.
        uint64_t needed;
    } cases[] = {
        {"a.trd", std::vector<uint8_t>(100, 0), [](const std::string& p) { load_trd(p, 0); }, 0x8E4},
        {"a.scl", bytes_with(14, 0, "SINCLAIR\x01"), [](const std::string& p) { load_scl(p, 0); }, 23},
        {"a.prg", bytes_with(100, 11, "\x61\x35\x03"), load_prg, PRG_SIZE},
        {"a.sp", bytes_with(12, 0, "SP"), load_sp, 38},
        {"a.wav", bytes_with(20, 0, "RIFF"), load_wav, 44},
        {"a.voc", voc, load_voc, 40},
        {"48.rom", std::vector<uint8_t>(1000, 0), [](const std::string&) { load_rom_set("48K", "no"); }, 16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file_bytes(dir.file(c.name), c.content);
        // The ROM loader looks the file up by its bare name, which the changed working directory
        // resolves, so the message must hold that name and not the full path.
        std::string path = std::string(c.name) == "48.rom" ? "48.rom" : dir.file(c.name);
        try {
            c.load(path);
            // Records a failure without throwing, so the remaining cases still run.
            ADD_FAILURE() << "loaded";
        } catch (const FatalError& e) {
            EXPECT_EQ(std::string(e.what()), "File is shorter than expected: " + path + " (" +
                                                 std::to_string(c.needed) + " bytes needed, " +
                                                 std::to_string(c.content.size()) + " there)");
        }
    }
    // Tape data is global and would outlive this test.
    release_tape_data();
}

}  // namespace
