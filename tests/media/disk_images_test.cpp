/*
 * Checks how TRD and SCL disk images get into the emulated drives and how a TRD gets back to its
 * file. The tests build images from seeded bytes, write them to a temporary directory, load them
 * and then read the global per-drive state: image, type, label, path and flags. As that state and
 * the SCL boot file are shared by all tests, the fixture clears them before and after each one.
 * The SCL layout is also compared with the output of the external scl2trd program, which must be
 * there to run. Refused files must end in a FatalError, in several cases with an exact text.
 */
#include <cstring>
#include <string>
#include <vector>

#include "frontend/settings.h"
#include "media/disk_images.h"
#include "media_test_support.h"
#include "support/test_support.h"

namespace {

class DiskImagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_media_state();
        // A length of zero means that no boot file is configured; otherwise load_scl would add an
        // entry and shift the counts that the tests expect.
        scl_boot_length = 0;
        for (uint8_t d = 0; d < 4; d++) eject_disk(d);
    }
    void TearDown() override {
        for (uint8_t d = 0; d < 4; d++) eject_disk(d);
        scl_boot_length = 0;
    }
    TempDir dir;
};

// 0x8E3 holds the disk type and 0x8F5 to 0x8FC the label, both in the disk information sector at
// 0x800. An image too short for a field goes without it, and the rest is seeded noise.
std::vector<uint8_t> make_trd(uint32_t size, uint8_t type, uint32_t seed = 3) {
    std::vector<uint8_t> trd = random_bytes(size, seed);
    if (size > 0x8E3) trd[0x8E3] = type;
    if (size > 0x8FD) std::memcpy(&trd[0x8F5], "MYDISK  ", 8);
    return trd;
}

struct SclFile {
    std::string name;
    char type;
    uint8_t sectors;
};

// declared replaces the file count in the header, so that it can disagree with the entries that
// follow; -1 writes the true count. The file data come last with nothing after them, which lets a
// test find the last file by counting back from the end.
std::vector<uint8_t> make_scl(const std::vector<SclFile>& files, uint32_t seed = 1, int declared = -1) {
    std::vector<uint8_t> scl = {'S', 'I', 'N', 'C', 'L', 'A', 'I', 'R'};
    scl.push_back(uint8_t(declared >= 0 ? declared : int(files.size())));
    for (const auto& f : files) {
        std::string name = (f.name + "        ").substr(0, 8);
        scl.insert(scl.end(), name.begin(), name.end());
        scl.push_back(uint8_t(f.type));
        scl.insert(scl.end(), {0x00, 0x80, uint8_t(f.sectors), 0x00, f.sectors});
    }
    for (const auto& f : files) {
        // The seed goes up with each file, so a file put in the place of another shows up in a
        // comparison.
        auto data = random_bytes(f.sectors * 256u, seed++);
        scl.insert(scl.end(), data.begin(), data.end());
    }
    return scl;
}

// Disk information sector of drive 0: track 0, eight sectors of 256 bytes in.
const uint8_t* info() { return drive_image[0] + 0x800; }

}  // namespace

TEST_F(DiskImagesTest, TrdTypeAndSizeTable) {
    // In rows that must not load, the last two values are unused. The sizes are tracks * sides *
    // 4096: 80 * 2 gives 0xA0000 and last track 79, 83 * 2 gives 0xA6000 and 82. One byte over
    // 0xA0000 already selects 82. Types 0x00 and 0x20 are taken as 0x16 at size 0xA0000, yet 0x00
    // is refused at 0x50000.
    struct Case {
        uint32_t size;
        uint8_t type;
        bool loads;
        uint8_t type_after;
        uint32_t max_track;
    } cases[] = {
        {0xA0000, 0x16, true, 0x16, 79},     {0xA0001, 0x16, true, 0x16, 82},
        {0xA6000, 0x16, true, 0x16, 82},     {0x50000, 0x17, true, 0x17, 39},
        {0x50000, 0x18, true, 0x18, 79},     {0x28000, 0x19, true, 0x19, 39},
        {0xA0000, 0x00, true, 0x16, 79},     {0xA0000, 0x1C, false, 0, 0},
        {0xA0000, 0x1A, false, 0, 0},        {0x50000, 0x00, false, 0, 0},
        {0xA0000, 0x20, true, 0x16, 79},     {0x9000, 0x16, true, 0x16, 79},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " type " << int(c.type));
        std::string path = dir.file("disk.trd");
        write_file_bytes(path, make_trd(c.size, c.type));
        if (!c.loads) {
            // Caught by hand because the text counts too: it ends in the refused type as two hex
            // digits, such as 1C.
            try {
                load_trd(path, 0);
                ADD_FAILURE() << "loaded";
            } catch (const FatalError& e) {
                char hex[3];
                std::snprintf(hex, sizeof hex, "%02X", c.type);
                EXPECT_EQ(std::string(e.what()), std::string("Disk format not supported :") + hex);
            }
            continue;
        }
        load_trd(path, 0);
        EXPECT_EQ(drive_disk_type[0], c.type_after);
        EXPECT_EQ(drive_max_track[0], c.max_track);
        EXPECT_EQ(drive_present[0], 1);
        EXPECT_EQ(drive_label[0], "MYDISK  ");
    }
}

TEST_F(DiskImagesTest, TrdLoadReadsAtMostTheImageAndPadsWithZeros) {
    std::string path = dir.file("Long.trd");
    auto big = make_trd(0xB0000, 0x16);
    write_file_bytes(path, big);
    load_trd(path, 2);
    EXPECT_EQ(0, std::memcmp(drive_image[2], big.data(), TRD_IMAGE_SIZE));
    EXPECT_EQ(drive_file_name[2], "LONG.TRD");
    auto small = make_trd(0x9000, 0x16);
    write_file_bytes(path, small);
    // Drive 2 still holds the larger image, so the zeros checked below must have been written by
    // this load.
    load_trd(path, 2);
    EXPECT_EQ(0, std::memcmp(drive_image[2], small.data(), small.size()));
    for (uint32_t i = 0x9000; i < TRD_IMAGE_SIZE; i++) ASSERT_EQ(drive_image[2][i], 0);
    // Ends three bytes before the type byte at 0x8E3, so there is no type to read.
    write_file_bytes(path, std::vector<uint8_t>(0x8E0, 0));
    EXPECT_THROW(load_trd(path, 2), FatalError);
    EXPECT_THROW(load_trd(dir.file("missing.trd"), 2), FatalError);
}

TEST_F(DiskImagesTest, TrdLoadedAndSavedIsByteIdentical) {
    struct Case {
        uint32_t size;
        uint8_t type;
    } cases[] = {{0xA0000, 0x16}, {0xA6000, 0x16}, {0x50000, 0x17}, {0x50000, 0x18}, {0x28000, 0x19}};
    for (const auto& c : cases) {
        std::string path = dir.file("round.trd");
        auto trd = make_trd(c.size, c.type, c.size);
        write_file_bytes(path, trd);
        load_trd(path, 1);
        drive_modified[1] = 1;
        // Spoils the file after the load, so that a match can only come from save_trd writing the
        // whole image back to the remembered path.
        write_file_bytes(path, {1, 2, 3});
        save_trd(1);
        EXPECT_EQ(read_file_bytes(path), trd) << "type " << int(c.type);
        EXPECT_EQ(drive_modified[1], 0);
    }
}

TEST_F(DiskImagesTest, SclMatchesScl2trdExceptTheLabel) {
    const std::vector<std::vector<SclFile>> archives = {
        {{"hello", 'C', 3}, {"world", 'C', 5}},
        {},
        {{"a", 'B', 1}, {"big", 'C', 255}, {"boot", 'B', 2}, {"data", 'D', 17}},
        std::vector<SclFile>(40, SclFile{"many", 'C', 60}),  // runs past the end of the disk
    };
    int n = 0;
    for (const auto& files : archives) {
        SCOPED_TRACE(n);
        std::string scl = dir.file("a" + std::to_string(n) + ".scl");
        std::string trd = dir.file("a" + std::to_string(n) + ".trd");
        n++;
        write_file_bytes(scl, make_scl(files, n * 100));
        ProcessResult r = run_process({"scl2trd", scl, trd});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        load_scl(scl, 0);
        auto theirs = read_file_bytes(trd);
        // The loop below reads theirs up to 0xA0000, so a shorter file has to stop the test here.
        ASSERT_GE(theirs.size(), 0xA0000u);
        for (uint32_t i = 0; i < 0xA0000; i++) {
            if (i >= 0x8F5 && i <= 0x8FC) continue;  // disk label
            if (i == 0x900 || i == 0x901) continue;  // scl2trd's own "FU" mark in sector 10
            ASSERT_EQ(drive_image[0][i], theirs[i]) << "offset " << i;
        }
    }
}

TEST_F(DiskImagesTest, SclCatalogueAndDiskInformation) {
    std::string path = dir.file("two.scl");
    write_file_bytes(path, make_scl({{"one", 'C', 3}, {"two", 'C', 5}}));
    load_scl(path, 0);
    // Bytes 14 and 15 of a 16-byte catalogue entry are start sector and track. Files begin at
    // track 1, sector 0; the first takes 3 sectors, so the second starts at sector 3.
    EXPECT_EQ(drive_image[0][14], 0);
    EXPECT_EQ(drive_image[0][15], 1);
    EXPECT_EQ(drive_image[0][16 + 14], 3);
    EXPECT_EQ(drive_image[0][16 + 15], 1);
    // First free place after 3 + 5 sectors: sector 8 of track 1. Of the 2544 sectors on tracks 1
    // to 159, 2536 stay free.
    EXPECT_EQ(info()[0xE1], 8);
    EXPECT_EQ(info()[0xE2], 1);
    EXPECT_EQ(info()[0xE3], 0x16);
    EXPECT_EQ(info()[0xE4], 2);
    EXPECT_EQ(info()[0xE5] | info()[0xE6] << 8, 2536);
    EXPECT_EQ(drive_label[0], "SCL     ");
    EXPECT_EQ(drive_disk_type[0], 0x16);
    EXPECT_EQ(drive_path[0].substr(0, 1), "/");
    // The drive gets the path scl.trd in the archive's directory, while the name shown stays that
    // of the archive.
    EXPECT_EQ(drive_path[0], dir.path() + "/scl.trd");
    EXPECT_EQ(drive_file_name[0], "TWO.SCL");

    // A boot file of two sectors adds an entry near the end of the disk.
    std::memset(scl_boot_data, 0, 17);
    // The boot data start with a 17-byte header: length 0x0200 in bytes 11 and 12, sectors in byte
    // 14. Its name is left zero, so the "boot    B" found below does not come from it. Length and
    // sector count are set by hand, as load_scl_boot_file is not called here.
    scl_boot_data[9] = 0x34;
    scl_boot_data[11] = 0x00;
    scl_boot_data[12] = 0x02;
    scl_boot_data[14] = 2;
    for (int i = 0; i < 512; i++) scl_boot_data[17 + i] = uint8_t(i ^ 0x5A);
    scl_boot_length = 512;
    scl_boot_sectors = 2;
    load_scl(path, 0);
    const uint8_t* boot = drive_image[0] + 32;
    EXPECT_EQ(0, std::memcmp(boot, "boot    B", 9));
    EXPECT_EQ(boot[13], 2);
    // Track 159, sector 13 is sector 159 * 16 + 13 = 2557 of the disk, where the contents are
    // compared below.
    EXPECT_EQ(boot[14], 13);
    EXPECT_EQ(boot[15], 159);
    EXPECT_EQ(0, std::memcmp(drive_image[0] + 2557 * 256, scl_boot_data + 17, 512));
    EXPECT_EQ(info()[0xE4], 3);
    // The two-sector boot file moves the first free sector by three, from 8 to 11, and lowers the
    // free count by three as well.
    EXPECT_EQ(info()[0xE1], 11);
    EXPECT_EQ(info()[0xE2], 1);
    EXPECT_EQ(info()[0xE5] | info()[0xE6] << 8, 2533);

    write_file_bytes(path, make_scl({{"boot", 'B', 1}, {"two", 'C', 5}}));
    load_scl(path, 0);
    EXPECT_EQ(info()[0xE4], 2) << "an archive with its own boot gets no second one";
}

TEST_F(DiskImagesTest, SclCapsTheCatalogueAndPlacesAFileEndingAtTheDiskEnd) {
    std::vector<SclFile> files(127, SclFile{"f", 'C', 1});
    // The header claims 200 files but 127 entries follow. The loader must stop at 127 and take the
    // next byte, at 9 + 14 * 127, as the start of the data.
    auto scl = make_scl(files, 7, 200);
    write_file_bytes(dir.file("many.scl"), scl);
    load_scl(dir.file("many.scl"), 0);
    EXPECT_EQ(info()[0xE4], 127);
    EXPECT_EQ(0, std::memcmp(drive_image[0] + 4096, scl.data() + 9 + 14 * 127, 127 * 256));

    // 2544 sectors fill tracks 1-159 exactly: the last file ends at 0xA0000.
    std::vector<SclFile> fill(9, SclFile{"x", 'C', 255});
    // 2544 - 2295 = 249 sectors, which still fits the one-byte sector count.
    fill.push_back({"last", 'C', 2544 - 9 * 255});
    auto full = make_scl(fill, 9);
    write_file_bytes(dir.file("full.scl"), full);
    load_scl(dir.file("full.scl"), 0);
    EXPECT_EQ(0, std::memcmp(drive_image[0] + 0xA0000 - 249 * 256, full.data() + full.size() - 249 * 256, 249 * 256));
}

TEST_F(DiskImagesTest, TruncatedSclEndsWithAnError) {
    auto scl = make_scl({{"one", 'C', 3}});
    // The catalogue stays whole; only the last of the three data sectors is 10 bytes short.
    scl.resize(scl.size() - 10);
    write_file_bytes(dir.file("cut.scl"), scl);
    EXPECT_THROW(load_scl(dir.file("cut.scl"), 0), FatalError);
}

TEST_F(DiskImagesTest, SclBootFileIsCheckedWhenConfigured) {
    std::vector<uint8_t> boot(17 + 300, 0x11);
    // 300 bytes after the 17-byte header need two sectors, as byte 14 says. The length is measured
    // from the file, since the header's own length bytes are 0x11 filler.
    boot[14] = 2;
    write_file_bytes(dir.file("boot.$b"), boot);
    load_scl_boot_file(dir.file("boot.$b"));
    EXPECT_EQ(scl_boot_length, 300u);
    EXPECT_EQ(scl_boot_sectors, 2);
    load_scl_boot_file("");
    EXPECT_EQ(scl_boot_length, 0u);
    // In the second case byte 14 says one sector, too few for 600 bytes; the third file is shorter
    // than the header itself.
    struct Case {
        std::vector<uint8_t> file;
        const char* message;
    } cases[] = {
        {std::vector<uint8_t>(70000, 0), "Error: SCL boot file is too big"},
        {std::vector<uint8_t>(17 + 600, 1), "Error: incorrect size info in SCL boot file"},
        {std::vector<uint8_t>(10, 0), "Error: incorrect size info in SCL boot file"},
    };
    for (const auto& c : cases) {
        write_file_bytes(dir.file("bad.$b"), c.file);
        try {
            load_scl_boot_file(dir.file("bad.$b"));
            ADD_FAILURE() << c.message;
        } catch (const FatalError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    try {
        load_scl_boot_file(dir.file("none.$b"));
        ADD_FAILURE();
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), " Error: Incorrect file name of SCL boot file or file dosent exist");
    }
}
