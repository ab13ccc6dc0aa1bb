// Directory entries as the file browser gets them from the host, and the
// file probes around them.
#include "platform/host_directory.h"

#include "support/test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace {

// Checks directory reading, DOS time packing and the small file probes against real files, links
// and pipes made in temporary directories. by_name turns the entries into a map, since the host
// lists them in no fixed order; of two entries with one name the later would stay. local_time
// builds the expected moments in the host's own time zone, which pack_dos_time uses too. Failures
// come back as values, a HOST_DIR_ code, an errno number or false, and the tests compare these
// directly.
std::map<std::string, HostDirectoryEntry> by_name(const std::vector<HostDirectoryEntry>& entries) {
    std::map<std::string, HostDirectoryEntry> m;
    for (const auto& e : entries) m[e.name] = e;
    return m;
}

std::time_t local_time(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // -1 lets mktime find out whether summer time holds on that date; a fixed 0 would move such
    // dates by the summer time shift.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

TEST(HostDirectory, EntriesWithAttributesSizesAndTimes) {
    TempDir dir;
    write_file_bytes(dir.file("game.tap"), std::vector<uint8_t>(1234, 7));
    write_file_text(dir.file("locked.trd"), "x");
    ::chmod(dir.file("locked.trd").c_str(), 0444);
    std::filesystem::create_directory(dir.file("DOCS"));
    std::filesystem::create_directory_symlink(dir.file("DOCS"), dir.file("docs-link"));
    std::filesystem::create_symlink(dir.file("missing"), dir.file("dangling.tap"));
    ASSERT_EQ(::mkfifo(dir.file("pipe.tap").c_str(), 0644), 0);
    std::time_t when = local_time(2024, 3, 15, 13, 45, 31);
    // The file clock may count from another epoch than time_t, so the time is set by age: now
    // minus the seconds since the wanted moment.
    std::filesystem::last_write_time(dir.file("game.tap"),
                                     std::filesystem::file_time_type::clock::now() -
                                         std::chrono::seconds(std::time(nullptr) - when));

    std::vector<HostDirectoryEntry> entries;
    ASSERT_EQ(read_host_directory(dir.path(), entries), 0);
    auto m = by_name(entries);
    std::vector<std::string> names;
    // The map sorts by byte value, which puts the dots first and DOCS ahead of docs-link, whatever
    // order the host gave.
    for (const auto& [name, e] : m) names.push_back(name);
    // Only directories and regular files: no pipe, no dangling link.
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "DOCS", "docs-link", "game.tap", "locked.trd"}));
    EXPECT_EQ(m["game.tap"].attributes, 0);
    EXPECT_EQ(m["game.tap"].size, 1234u);
    // The date is in the upper half, the time in the lower: 2024 - 1980 = 44, month 3, day 15,
    // then 13:45 and 31 seconds halved to 15, as DOS counts in steps of two.
    EXPECT_EQ(m["game.tap"].time, uint32_t((44u << 9 | 3u << 5 | 15u) << 16 | (13u << 11 | 45u << 5 | 15u)));
    EXPECT_EQ(m["locked.trd"].attributes, HOST_ATTR_READ_ONLY);
    EXPECT_EQ(m["DOCS"].attributes & HOST_ATTR_DIRECTORY, HOST_ATTR_DIRECTORY);
    EXPECT_EQ(m["docs-link"].attributes & HOST_ATTR_DIRECTORY, HOST_ATTR_DIRECTORY);
    EXPECT_TRUE(host_file_is_read_only(dir.file("locked.trd")));
    EXPECT_FALSE(host_file_is_read_only(dir.file("game.tap")));
    EXPECT_FALSE(host_file_is_read_only(dir.file("missing")));
}

TEST(HostDirectory, TheRootHasNoParentAndMissingDirectoriesAreNotFound) {
    std::vector<HostDirectoryEntry> entries;
    ASSERT_EQ(read_host_directory("/", entries), 0);
    EXPECT_TRUE(std::none_of(entries.begin(), entries.end(), [](const auto& e) { return e.name == ".."; }));
    TempDir dir;
    write_file_text(dir.file("plain"), "x");
    // A leftover entry put in on purpose: the failed read has to empty the list, not just add
    // nothing to it.
    entries.push_back({});
    EXPECT_EQ(read_host_directory(dir.file("gone"), entries), HOST_DIR_PATH_NOT_FOUND);
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(read_host_directory(dir.file("plain"), entries), HOST_DIR_PATH_NOT_FOUND);
}

TEST(HostDirectory, UnreadableDirectoryIsAccessDenied) {
    if (::geteuid() == 0) GTEST_SKIP() << "skipped: root reads every directory";
    TempDir dir;
    std::filesystem::create_directory(dir.file("closed"));
    ::chmod(dir.file("closed").c_str(), 0);
    std::vector<HostDirectoryEntry> entries;
    EXPECT_EQ(read_host_directory(dir.file("closed"), entries), HOST_DIR_ACCESS_DENIED);
    ::chmod(dir.file("closed").c_str(), 0755);
}

TEST(HostDirectory, DosTimesAreClampedToTheirRange) {
    // 1970 lies before the first DOS year and becomes 1 January 1980, 00:00:00. The next case
    // loses its odd second and packs to the same value.
    EXPECT_EQ(pack_dos_time(local_time(1970, 6, 1, 12, 0, 0)), (1u << 5 | 1u) << 16);
    EXPECT_EQ(pack_dos_time(local_time(1980, 1, 1, 0, 0, 1)), (1u << 5 | 1u) << 16);
    EXPECT_EQ(pack_dos_time(local_time(2107, 12, 31, 23, 59, 59)),
              uint32_t(127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u));
    // 2150 would need year 170, but seven bits end at 127, so it packs like the last DOS moment,
    // 23:59:58 on 31 December 2107.
    EXPECT_EQ(pack_dos_time(local_time(2150, 1, 1, 0, 0, 0)),
              uint32_t(127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u));
}

// The probe before a save: nothing left behind, nothing truncated, and no
// wait on a pipe that nobody reads.
TEST(HostDirectory, CreateProbeLeavesEveryFileAsItWas) {
    TempDir dir;
    write_file_text(dir.file("old.z80"), "precious");
    std::filesystem::create_directory(dir.file("folder"));
    ASSERT_EQ(::mkfifo(dir.file("pipe.z80").c_str(), 0644), 0);
    EXPECT_TRUE(host_can_create_file(dir.file("old.z80")));
    // All 8 bytes of "precious" must remain; a probe that opened the file with truncation would
    // leave 0.
    EXPECT_EQ(read_file_bytes(dir.file("old.z80")).size(), 8u);
    EXPECT_TRUE(host_can_create_file(dir.file("new.z80")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("new.z80")));
    EXPECT_FALSE(host_can_create_file(dir.file("folder")));
    EXPECT_FALSE(host_can_create_file(dir.file("pipe.z80")));
    EXPECT_FALSE(host_can_create_file(dir.file("no/such/dir.z80")));
}

TEST(HostDirectory, DeleteAnswersTheError) {
    TempDir dir;
    write_file_text(dir.file("a.tap"), "x");
    EXPECT_EQ(host_delete_file(dir.file("a.tap")), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.tap")));
    EXPECT_EQ(host_delete_file(dir.file("a.tap")), ENOENT);
}

}  // namespace
