// Cut and bit-flipped variants of every media format: each load either
// completes or ends in a fatal message; nothing else may happen.
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "cpu/memory.h"
#include "cpu/registers.h"
#include "frontend/settings.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "machine/paging.h"
#include "media/disk_images.h"
#include "media/media_io.h"
#include "media/snapshots.h"
#include "media/tape.h"
#include "media/wd1793.h"
#include "media/z80_snapshot.h"
#include "media_test_support.h"
#include "sound/gs/gs.h"
#include "support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

#ifdef FG_SANITIZED
constexpr int VARIANTS = 120;
#else
constexpr int VARIANTS = 300;
#endif

// Pairs the undamaged bytes of a format with the way to load a damaged copy. load gets the path of
// the written variant and may go on to run the tape or disk code, so that bad values the loader
// accepted are put to use as well.
struct Format {
    const char* name;
    Bytes base;
    std::function<void(const std::string&)> load;
};

// n picks the damage: n % 3 == 0 cuts, 1 flips bits, 2 flips bits and then trims the end. Among
// the cuts, odd n may land anywhere and even n stays below 1024, so n = 9 can leave any shorter
// length and n = 6 at most 1023 bytes.
Bytes variant(const Bytes& base, int n, std::mt19937& gen) {
    Bytes v = base;
    if (n % 3 == 0) {
        // Cut: anywhere, but often inside the first kilobyte.
        size_t limit = (n % 2) ? base.size() : std::min<size_t>(base.size(), 1024);
        v.resize(limit ? gen() % limit : 0);
        return v;
    }
    int flips = 1 + int(gen() % 6);
    for (int k = 0; k < flips && !v.empty(); k++) {
        // About half of the flips aim at the first 700 bytes, so that headers are hit even in a
        // large image. Two flips can meet on one bit and cancel out.
        size_t limit = (gen() % 2) ? v.size() : std::min<size_t>(v.size(), 700);
        v[gen() % limit] ^= uint8_t(1u << (gen() % 8));
    }
    // Takes off 0 to 63 bytes, and fewer than v holds, so at least one byte stays.
    if (n % 3 == 2 && !v.empty()) v.resize(v.size() - gen() % std::min<size_t>(v.size(), 64));
    return v;
}

Bytes tap_with_blocks() {
    Bytes tap;
    for (int b = 0; b < 3; b++) {
        Bytes data = random_bytes(17 + b * 40, b);
        // The TAP length also counts the flag and the checksum: 17, 57 and 97 data bytes give 19,
        // 59 and 99.
        uint32_t length = uint32_t(data.size()) + 2;
        tap.push_back(uint8_t(length));
        tap.push_back(uint8_t(length >> 8));
        uint8_t flag = b ? 0xFF : 0x00, check = flag;
        tap.push_back(flag);
        for (uint8_t x : data) {
            tap.push_back(x);
            check ^= x;
        }
        tap.push_back(check);
    }
    return tap;
}

Bytes voc_with_blocks() {
    Bytes v(26, 0);
    std::memcpy(v.data(), "Creative Voice File\x1a", 20);
    v[20] = 26;
    // Block type 9 with length 20: 12 bytes of format (rate 0xAC44 = 44100, 8 bits, one channel)
    // and the 8 samples pushed next. A type 1 block with 4 samples, a type 8 and a type 2 follow,
    // then the 0 that ends the file.
    v.insert(v.end(), {9, 20, 0, 0, 0x44, 0xAC, 0, 0, 8, 1, 0, 0, 0, 0, 0, 0});
    for (int i = 0; i < 8; i++) v.push_back(uint8_t(i * 30));
    v.insert(v.end(), {1, 6, 0, 0, 0xA6, 0, 1, 2, 3, 4});
    v.insert(v.end(), {8, 4, 0, 0, 0, 0, 0, 0});
    v.insert(v.end(), {2, 3, 0, 0, 9, 9, 9, 0});
    return v;
}

Bytes wav_with_samples() {
    Bytes w(44, 0);
    std::memcpy(w.data(), "RIFF", 4);
    // Two channels, 44100 Hz, 16 bits. Header fields not set here stay zero, the data size among
    // them. The 400 sample bytes make 100 stereo frames.
    w[22] = 2;
    w[24] = 0x44;
    w[25] = 0xAC;
    w[34] = 16;
    Bytes s = random_bytes(400, 9);
    w.insert(w.end(), s.begin(), s.end());
    return w;
}

Bytes scl_with_files() {
    static const uint8_t entry[14] = {'f', 'i', 'l', 'e', ' ', ' ', ' ', ' ', 'C', 0, 0x80, 0, 2, 2};
    Bytes s(9 + 2 * 14 + 4 * 256);
    std::memcpy(s.data(), "SINCLAIR\x02", 9);
    std::memcpy(&s[9], entry, 14);
    std::memcpy(&s[23], entry, 14);
    Bytes data = random_bytes(4 * 256, 4);
    std::memcpy(&s[37], data.data(), data.size());
    return s;
}

// A small machine image: most pages zero so the own layout stays small.
void prepare_machine(uint8_t model) {
    reset_media_state();
    machine_model = model;
    machine_submodel = model == MODEL_SINCLAIR ? SUBMODEL_128K : SUBMODEL_128K;
    for (uint32_t p : {0u, 2u, 5u, 7u}) fill_page(p, p);
    cpu.sp = 0x9000;
    cpu.pc = 0x8000;
    cpu.im = 1;
}

Bytes saved_with(void (*save)(const std::string&), const TempDir& dir, const char* name) {
    std::string path = dir.file(name);
    save(path);
    return read_file_bytes(path);
}

// Asks for 17, 57, 97, 137 and 177 bytes; the first three are the block sizes of the base tape. At
// k = 2 the flag asked for is 0x00 while the third block has 0xFF. Flag and carry go into the
// alternate AF, where the ROM loader keeps them; a clear carry, at k = 0 and 3, means verify.
void exercise_tap(const std::string& path) {
    load_tap(path);
    for (int k = 0; k < 5; k++) {
        set_a_alt(k % 2 ? 0xFF : 0x00);
        set_f_alt(k % 3 ? 1 : 0);
        cpu.de = 17 + 40 * k;
        cpu.ix = 0x8000;
        trap_tape_load();
    }
}

void exercise_sampled_tape() {
    for (uint32_t f = 0; f < 4; f++) {
        frame_counter = f * 3;
        cpu.tstates = int32_t(f * 1000);
        if (tape_playing) read_tape_ear();
    }
}

void exercise_disk() {
    reset_wd1793();
    // Restore, read sector, read address and write sector. The 260 rounds run past the 256 bytes
    // of a sector, and each round both reads and writes the data register, whatever the direction
    // of the command.
    for (uint8_t cmd : {0x00, 0x80, 0xC0, 0xA0}) {
        write_wd1793_command(cmd);
        for (int i = 0; i < 260; i++) {
            read_wd1793_data();
            write_wd1793_data(uint8_t(i));
        }
    }
}

}  // namespace

TEST(MediaCorpusTest, DamagedFilesEndInAMessageOrALoad) {
#ifdef FG_SANITIZED
    std::printf("corpus shortened to %d variants per format in the sanitizer build\n", VARIANTS);
#endif
    TempDir dir;
    std::vector<Format> formats;

    Bytes trd = random_bytes(0x28000, 2);
    trd[0x8E3] = 0x19;
    formats.push_back({"trd", trd, [](const std::string& p) { load_trd(p, 0); exercise_disk(); }});
    formats.push_back({"scl", scl_with_files(), [](const std::string& p) { load_scl(p, 1); exercise_disk(); }});
    formats.push_back({"tap", tap_with_blocks(), exercise_tap});
    formats.push_back({"wav", wav_with_samples(), [](const std::string& p) { load_wav(p); exercise_sampled_tape(); }});
    formats.push_back({"voc", voc_with_blocks(), [](const std::string& p) { load_voc(p); exercise_sampled_tape(); }});

    prepare_machine(MODEL_PENTAGON);
    // prepare_machine zeroes both of these, so they are set after it and before the first save.
    port_7ffd = 0x07;
    upper_ram_bank = 7;
    formats.push_back({"sna", saved_with(save_sna, dir, "a.sna"), load_sna});
    formats.push_back({"sit", saved_with(save_sit, dir, "a.sit"), load_sit});
    formats.push_back({"ach", saved_with(save_ach, dir, "a.ach"), load_ach});
    formats.push_back({"prg", saved_with(save_prg, dir, "a.prg"), load_prg});
    formats.push_back({"sp", saved_with(save_sp, dir, "a.sp"), load_sp});
    gs_enabled = 1;
    gs_hle = 0;
    save_z80(dir.file("own.z80"), false);
    gs_enabled = 0;
    formats.push_back({"z80 own", read_file_bytes(dir.file("own.z80")), load_z80});
    machine_model = MODEL_SINCLAIR;
    save_z80(dir.file("v2.z80"), false);
    formats.push_back({"z80 v2", read_file_bytes(dir.file("v2.z80")), load_z80});
    Bytes v1 = read_file_bytes(dir.file("v2.z80"));
    v1.resize(30);
    // A nonzero PC in bytes 6 and 7 marks a version 1 file; here it becomes 0x8000. Bit 5 of byte
    // 12 says that the memory is compressed.
    v1[6] = 0x00;
    v1[7] = 0x80;
    v1[12] = 0x20;
    // Each round unpacks to 67 bytes: 0x12, a run of 64 times k, and the pair 0xED 0x11, where the
    // single 0xED starts no run.
    for (int k = 0; k < 30; k++) v1.insert(v1.end(), {0x12, 0xED, 0xED, 0x40, uint8_t(k), 0xED, 0x11});
    v1.insert(v1.end(), {0x00, 0xED, 0xED, 0x00});
    formats.push_back({"z80 v1", v1, load_z80});

    // An SLT: the version-2 snapshot with a directory and two levels.
    Bytes slt = read_file_bytes(dir.file("v2.z80"));
    // Directory entries are 8 bytes: level 1 with 6 bytes of data and level 2 with 3, closed by
    // the 8 zeros added next. The 6 bytes unpack to 50: a run of 0x30 = 48 times 0x41, then 0x42
    // and 0x43.
    slt.insert(slt.end(), {0, 'S', 'L', 'T', 0, 0, 1, 0, 1, 0, 6, 0, 0, 0, 1, 0, 2, 0, 3, 0, 0, 0});
    slt.insert(slt.end(), 8, 0);
    slt.insert(slt.end(), {0xED, 0xED, 0x30, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46});
    std::string slt_file = dir.file("v.slt");
    formats.push_back({"slt", slt, [slt_file](const std::string& p) {
                           slt_loaded = 1;
                           slt_path = p;
                           load_z80(p);
                           for (uint8_t level = 0; level < 4; level++) {
                               set_a(level);
                               // Only 16 bytes are left up to 0xFFFF, fewer than the 50 of level
                               // 1. Levels 0 and 3 have no directory entry.
                               cpu.hl = 0xFFF0;
                               cpu.pc = 0x8000;
                               trap_slt_level();
                           }
                           slt_loaded = 0;
                       }});

    for (const auto& format : formats) {
        SCOPED_TRACE(format.name);
        // Reseeded for each format, so the damage done to one does not depend on which formats ran
        // before it.
        std::mt19937 gen(12345);
        int loads = 0, messages = 0;
        for (int n = 0; n < VARIANTS; n++) {
            Bytes v = variant(format.base, n, gen);
            std::string path = dir.file("variant.bin");
            write_file_bytes(path, v);
            set_default_settings();
            machine_model = MODEL_PENTAGON;
            map_standard_pages(0);
            try {
                format.load(path);
                loads++;
            } catch (const FatalError&) {
                messages++;
            }
        }
        EXPECT_EQ(loads + messages, VARIANTS);
        std::printf("%-8s %d loads, %d messages\n", format.name, loads, messages);
    }
    close_file(tap_file);
    tap_open = 0;
    release_tape_data();
    for (uint8_t d = 0; d < 4; d++) eject_disk(d);
}
