/*
 * Exercises the frontend's file layer against real files in a temporary directory, and finally the
 * centring of console lines. A file goes through one DataFile: its path is set first, then an open
 * or create call takes the record size, blocks are moved in whole records, and a close ends it.
 * For a created file that close is what puts the new contents in place. Failures arrive as a
 * FatalError exception, except in the death test, which lets the program really exit.
 */
#include "frontend/files.h"
#include "frontend/fatal_error.h"
#include "frontend/shutdown.h"

#include "support/test_support.h"

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <functional>

namespace {

// The i / 256 term is needed because i * 7 alone repeats every 256 bytes. With it byte 0 is 0 but
// byte 256 is 1, so data read from the wrong block shows up.
std::vector<uint8_t> counting_bytes(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + i / 256);
    return v;
}

TEST(Files, ReadBlockCountsWholeRecords) {
    TempDir dir;
    write_file_bytes(dir.file("data.bin"), counting_bytes(100));
    DataFile f;
    f.path = dir.file("data.bin");
    open_file_or_fail(f, 16, "data.bin");
    uint8_t buf[160] = {};
    // 100 bytes hold six records of 16 and 4 bytes more. The count leaves out the partial record,
    // yet its bytes are still delivered: buf[99] must be 181, not the 0 it started as.
    EXPECT_EQ(read_block(f, buf, 10), 6);
    EXPECT_EQ(buf[99], counting_bytes(100)[99]);
    EXPECT_EQ(read_block(f, buf, 10), 0);
    close_file(f);
}

TEST(Files, SeekByteKeepsRecordSizeAndReadOnlyAccess) {
    TempDir dir;
    auto data = counting_bytes(3000);
    write_file_bytes(dir.file("tape.voc"), data);
    // With write permission gone, an open that insisted on read and write access would fail for an
    // ordinary user.
    std::filesystem::permissions(dir.file("tape.voc"), std::filesystem::perms::owner_read);
    DataFile f;
    f.path = dir.file("tape.voc");
    open_file_or_fail(f, 512, "tape.voc");
    EXPECT_EQ(file_mode, 2);
    // The offset is in bytes and need not be a multiple of the record size: 1000 lies inside the
    // second 512-byte record. The next read still moves one full record, bytes 1000 to 1511.
    seek_file_byte(f, 1000);
    std::vector<uint8_t> buf(512);
    ASSERT_EQ(read_block(f, buf.data(), 1), 1);
    EXPECT_TRUE(std::equal(buf.begin(), buf.end(), data.begin() + 1000));
    close_file(f);
}

TEST(Files, MissingFileFailsWithCantLoad) {
    TempDir dir;
    DataFile f;
    f.path = dir.file("48.rom");
    try {
        open_file_or_fail(f, 1, "48.rom");
        FAIL() << "no fatal error";
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), " Can't load 48.rom");
    }
    EXPECT_EQ(file_mode, 2);
}

TEST(Files, ExistsOnlyForRegularFiles) {
    TempDir dir;
    write_file_text(dir.file("real.cfg"), "x");
    std::filesystem::create_directory(dir.file("folder"));
    EXPECT_FALSE(file_exists(dir.file("missing.cfg")));
    EXPECT_EQ(file_mode, 2);
    EXPECT_FALSE(file_exists(dir.file("folder")));
    EXPECT_TRUE(file_exists(dir.file("real.cfg")));
    EXPECT_EQ(file_mode, 2);
}

TEST(Files, FindsNamesIgnoringCase) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("Roms"));
    write_file_text(dir.file("Roms/Pentagon.rom"), "rom");
    EXPECT_TRUE(file_exists(dir.file("ROMS/PENTAGON.ROM")));
    EXPECT_TRUE(file_exists(dir.file("roms\\pentagon.rom")));
    DataFile f;
    f.path = dir.file("ROMS/PENTAGON.ROM");
    open_file_or_fail(f, 1, "PENTAGON.ROM");
    // Opening also rewrites the path to the spelling found on disk, directory part included.
    EXPECT_EQ(f.path, dir.file("Roms/Pentagon.rom"));
    close_file(f);
}

TEST(Files, CreateReplacesOnlyOnSuccessfulClose) {
    TempDir dir;
    write_file_text(dir.file("snap.sna"), "old contents");
    DataFile f;
    f.path = dir.file("SNAP.SNA");  // the existing file, found by case
    create_file(f, 4);
    write_block(f, "new!data", 2);
    // The 12 bytes are the old contents; the new ones are two records of 4, so 8 bytes would mean
    // the target had been written early.
    EXPECT_EQ(read_file_bytes(dir.file("snap.sna")).size(), 12u);  // untouched while writing
    close_file(f);
    auto now = read_file_bytes(dir.file("snap.sna"));
    EXPECT_EQ(std::string(now.begin(), now.end()), "new!data");
    // A single directory entry shows that no temporary file stayed behind and that SNAP.SNA was
    // not created beside snap.sna.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A write that fails (file size limit) ends the program and keeps the old file.
static void save_past_size_limit(const std::string& path) {
    // By default this signal kills the process. Ignored, it lets the write past the limit fail
    // with error 27 (EFBIG), which the program can then report.
    std::signal(SIGXFSZ, SIG_IGN);
    // The limit binds the whole process and the hard limit is lowered too, so this function must
    // run only in the death test's child.
    rlimit lim{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &lim);
    set_fatal_error_hook(nullptr);
    DataFile f;
    f.path = path;
    create_file(f, 1024);
    std::vector<uint8_t> big(64 * 1024, 0x55);
    write_block(f, big.data(), 64);
    close_file(f);
    // Reached only if no error was noticed; exit code 0 then fails the test, which expects 1.
    std::_Exit(0);
}

TEST(FilesDeathTest, FailedSaveKeepsOldFile) {
    TempDir dir;
    write_file_text(dir.file("cmos.dat"), "precious");
    EXPECT_EXIT(save_past_size_limit(dir.file("cmos.dat")), ::testing::ExitedWithCode(1),
                "ERROR: I/O error 27 .*cmos.dat");
    auto kept = read_file_bytes(dir.file("cmos.dat"));
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "precious");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// Both ways of replacing a file (the record writer and the one-piece save
// of a disk image) keep the old file's permission bits and write through a
// symbolic link into the file it names.
TEST(Files, ReplacingKeepsModeAndFollowsLinks) {
    namespace fs = std::filesystem;
    TempDir dir;
    const std::vector<uint8_t> fresh = counting_bytes(300);
    const std::function<void(const std::string&)> savers[] = {
        [&](const std::string& name) {
            DataFile f;
            f.path = name;
            create_file(f, 1);
            write_block(f, fresh.data(), uint32_t(fresh.size()));
            close_file(f);
        },
        [&](const std::string& name) { ASSERT_EQ(replace_file_contents(name, fresh.data(), fresh.size()), 0); },
    };
    int n = 0;
    for (const auto& save : savers) {
        SCOPED_TRACE(n);
        std::string target = dir.file("image" + std::to_string(n) + ".trd");
        // The increment comes after the target's name is built, so target and link share a number
        // and the next saver gets fresh files.
        std::string link = dir.file("link" + std::to_string(n++) + ".trd");
        write_file_bytes(target, counting_bytes(10));
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        fs::create_symlink(target, link);
        save(link);
        EXPECT_TRUE(fs::is_symlink(link)) << "the link was replaced by a plain file";
        EXPECT_EQ(read_file_bytes(target), fresh);
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
}

TEST(Files, TextLinesDropLineEnds) {
    TempDir dir;
    write_file_text(dir.file("a.cfg"), "one\r\ntwo\nthree");
    DataFile f;
    f.path = dir.file("a.cfg");
    open_text_or_fail(f, "a.cfg");
    std::string line;
    std::vector<std::string> lines;
    while (read_text_line(f, line)) lines.push_back(line);
    // The carriage return goes with the newline, and a last line without any line end is still
    // returned before the reader reports the end.
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three"}));
}

TEST(Files, CurrentDriveIsAVirtualDriveLetter) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    uint8_t drive = get_current_drive();
    EXPECT_GE(drive, 3);
    EXPECT_LE(drive, 26);
}

TEST(Console, CentredLines) {
    testing::internal::CaptureStdout();
    write_centered_line(std::string(49, 'a'));
    write_centered_line(std::string(80, 'b'));
    write_centered_line("");
    std::string out = testing::internal::GetCapturedStdout();
    // The indent is half of the free width, rounded up: 49 characters leave 31 of 80 columns,
    // giving 16 spaces. A full line gets none, and an empty one still gets its 40.
    EXPECT_EQ(out, std::string(16, ' ') + std::string(49, 'a') + "\n" + std::string(80, 'b') + "\n" +
                       std::string(40, ' ') + "\n");
}

}  // namespace
