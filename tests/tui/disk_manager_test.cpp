// The disk manager driven by scripted keys: its table and cursor, disks
// inserted through the file browser, removed, write-protected and saved.
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>

#include "browser_fixture.h"
#include "frontend/disk_manager.h"
#include "frontend/settings.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "media/disk_images.h"
#include "media/wd1793.h"

namespace {

// The drives are globals, so every test has to begin from a known state: four empty drives without
// write protection, the cursor on drive A and TRD_DIR in the test's own temporary directory. The
// destructor ejects again, so images loaded by one test do not stay in the drives for the next.
class DiskManager : public BrowserTest {
protected:
    DiskManager() {
        for (uint8_t d = 0; d < 4; ++d) {
            eject_disk(d);
            drive_path[d].clear();
            drive_write_protect[d] = 0;
            drive_memory_ok[d] = 0;
        }
        disk_manager_cursor = 0;
        scl_boot_length = 0;
        trd_dir = dir.path();
    }
    ~DiskManager() override {
        for (uint8_t d = 0; d < 4; ++d) eject_disk(d);
    }
    // For scripts that close the manager themselves, by Esc or by choosing an image. A script that
    // leaves it open belongs in manage_until, which stops at the last key with the manager still
    // on the screen to be read.
    void manage(std::vector<KeyChord> keys) { run_to_the_end(disk_manager, std::move(keys)); }
    void manage_until(std::vector<KeyChord> keys) { run_until_keys_run_out(disk_manager, std::move(keys)); }
    // A row counts as highlighted when both its ends, columns 4 and 77, carry the bar's attribute.
    // The result is -1 with no such row and -2 with more than one, so a bar left behind by a
    // cursor move fails a comparison with any drive number.
    int highlighted_drive() {
        int found = -1;
        for (uint8_t d = 0; d < 4; ++d)
            if (get_cell_attr(Row{10 + d}, Col{4}).value == 0x1F && get_cell_attr(Row{10 + d}, Col{77}).value == 0x1F)
                found = found == -1 ? d : -2;
        return found;
    }
    // Counts the entries directly in the directory, subdirectories included; the empty braces are
    // the end iterator.
    size_t files_in_dir() { return size_t(std::distance(std::filesystem::directory_iterator(dir.path()), {})); }
};

// The size must reach past the label at 0x8F5-0x8FC. i * 31 alone repeats every 256 bytes, so the
// second term shifts the pattern each 512 bytes: with seed 1 byte 0 is 0 and byte 0x200 is 1. Data
// saved to the wrong offset therefore shows up in a comparison.
std::vector<uint8_t> make_trd(uint32_t size, uint8_t type, uint32_t seed = 1) {
    std::vector<uint8_t> trd(size);
    for (uint32_t i = 0; i < size; ++i) trd[i] = uint8_t(i * 31 + (i >> 9) * seed);
    trd[0x8E3] = type;
    std::memcpy(&trd[0x8F5], "MYDISK  ", 8);
    return trd;
}

// An SCL archive of files of the given sector counts, each sector filled
// from the file's number.
std::vector<uint8_t> make_scl(const std::vector<uint8_t>& sectors) {
    std::vector<uint8_t> scl = {'S', 'I', 'N', 'C', 'L', 'A', 'I', 'R', uint8_t(sectors.size())};
    for (size_t i = 0; i < sectors.size(); ++i) {
        // Eight characters only while the index has one digit, so at most ten files. With the six
        // bytes after it each header entry is 14 bytes long.
        std::string name = "FILE" + std::to_string(i) + "   ";
        scl.insert(scl.end(), name.begin(), name.end());
        scl.insert(scl.end(), {'C', 0x00, 0x60, 0x00, uint8_t(sectors[i]), sectors[i]});
    }
    // The data follows after all the headers, in the same order. The multiplier i + 3 and the
    // offset i give each file its own pattern, so swapped files are noticed.
    for (size_t i = 0; i < sectors.size(); ++i)
        for (uint32_t b = 0; b < sectors[i] * 256u; ++b) scl.push_back(uint8_t(b * (i + 3) + i));
    return scl;
}

TEST_F(DiskManager, TableAndCursor) {
    manage_until({});
    EXPECT_EQ(read_screen_text(Row{1}, Col{1}, Width{11}), " Ferroglyph");
    EXPECT_EQ(screen_row(25), "        F4 - Remove disk  F6 - Write Protection On/Off  F9 - Save disk          ");
    EXPECT_EQ(get_cell_attr(Row{25}, Col{1}).value, 0x20);
    for (uint8_t d = 0; d < 4; ++d) {
        Row row{10 + d};
        EXPECT_EQ(read_screen_text(row, Col{6}, Width{8}), std::string("DRIVE ") + char('A' + d) + ":");
        EXPECT_EQ(read_screen_text(row, Col{16}, Width{9}), "No disk  ");
        EXPECT_EQ(read_screen_text(row, Col{59}, Width{18}), "Write Protect: Off");
    }
    EXPECT_EQ(get_cell_char(Row{9}, Col{3}), 0xDA);
    EXPECT_EQ(get_cell_attr(Row{14}, Col{79}).value, 0x07) << "the drop shadow";
    EXPECT_EQ(highlighted_drive(), 0);
    EXPECT_EQ(get_cell_attr(Row{11}, Col{4}).value, 0x70);

    // The cursor stops at either end instead of wrapping: four Downs from drive A end on 3. Each
    // case starts on drive A because a run cut off by the end of its script does not store the
    // cursor; the last case gives 0 although the one before it ended on 2.
    const struct {
        std::vector<KeyChord> keys;
        int drive;
    } cases[] = {
        {{key(VK_DOWN)}, 1},  {{key(VK_DOWN), key(VK_DOWN), key(VK_DOWN), key(VK_DOWN)}, 3},
        {{key(VK_END)}, 3},   {{key(VK_NEXT), key(VK_HOME)}, 0}, {{key(VK_NEXT)}, 3},
        {{key(VK_END), key(VK_PRIOR)}, 0}, {{key(VK_UP)}, 0},    {{key(VK_END), key(VK_UP)}, 2},
        {{key('P')}, 0},  // the letter is no cursor key here
    };
    for (const auto& c : cases) {
        manage_until(c.keys);
        EXPECT_EQ(highlighted_drive(), c.drive) << c.keys.size() << " keys";
    }
    // Esc is what stores the cursor in disk_manager_cursor, unlike the cut-off runs above.
    manage({key(VK_DOWN), key(VK_DOWN), key(VK_ESCAPE)});
    EXPECT_EQ(disk_manager_cursor, 2);
    manage_until({});
    EXPECT_EQ(highlighted_drive(), 2) << "reopened on the drive used last";
}

// F3 at the frame end: the disk browser over TRD_DIR; Esc comes back to the
// table, a chosen image goes into the drive and closes the manager.
TEST_F(DiskManager, DisksGoInThroughTheFileBrowser) {
    write_file_bytes(dir.file("GAME.TRD"), make_trd(0xA0000, 0x16));
    write_file_bytes(dir.file("OTHER.SCL"), make_scl({2}));
    // Not a disk image, so the list must leave it out.
    write_file_bytes(dir.file("SNAP.Z80"), {1, 2, 3});
    make_dir(dir.file("sub"));
    // Starting in another directory makes the later check of the current directory mean something:
    // it passes only if opening the browser moved to TRD_DIR.
    ScopedCwd elsewhere(dir.file("sub"));

    trdos_menu_request = 1;
    // Enter opens the browser for drive A, Esc returns to the table and Down moves to drive B. The
    // manager is still open when the script runs out, which surfaces as the FatalError expected
    // from end_frame.
    set_ui_key_script({key(VK_RETURN), key(VK_ESCAPE), key(VK_DOWN)});
    EXPECT_THROW(end_frame(), FatalError);
    EXPECT_EQ(host_current_directory(), dir.path()) << "the caller makes TRD_DIR current";
    EXPECT_EQ(highlighted_drive(), 1);
    EXPECT_EQ(read_screen_text(Row{10}, Col{6}, Width{17}), "DRIVE A:  No disk");
    trdos_menu_request = 0;

    browse(3, {});
    EXPECT_EQ(shown_rows()[0], "[..]");
    EXPECT_EQ(shown_rows()[1], "[sub]");
    EXPECT_EQ(shown_rows()[2], "GAME.TRD");
    EXPECT_EQ(shown_rows()[3], "OTHER.SCL");
    EXPECT_EQ(shown_rows()[4], "");

    trdos_menu_request = 1;
    // Down selects drive B and Enter opens the browser. End goes to OTHER.SCL, the fourth entry,
    // and Up to GAME.TRD. There is no Esc at the end: end_frame returns because the chosen image
    // closes the manager.
    set_ui_key_script({key(VK_DOWN), key(VK_RETURN), key(VK_END), key(VK_UP), key(VK_RETURN)});
    end_frame();
    EXPECT_EQ(ui_key_script_left(), 0u);
    EXPECT_EQ(trdos_menu_request, 0);
    EXPECT_EQ(drive_present[1], 1);
    EXPECT_EQ(drive_file_name[1], "GAME.TRD");
    EXPECT_EQ(drive_path[1], dir.file("GAME.TRD"));
    EXPECT_EQ(drive_memory_ok[1], 1);
    EXPECT_EQ(disk_manager_cursor, 1);
    manage_until({});
    EXPECT_EQ(highlighted_drive(), 1);
    EXPECT_EQ(read_screen_text(Row{11}, Col{6}, Width{28}), "DRIVE B:  MYDISK    GAME.TRD");

    // A second disk replaces the first.
    manage({key(VK_RETURN), key(VK_END), key(VK_RETURN)});
    EXPECT_EQ(drive_file_name[1], "OTHER.SCL");
    // The table shows the archive's name, but the drive's path is the converted image scl.trd, so
    // F9 writes there and not over the archive.
    EXPECT_EQ(drive_path[1], dir.file("scl.trd"));
    EXPECT_EQ(drive_label[1], "SCL     ");
}

// The SCL conversion as it goes back to the disk: Debian's scl2trd makes
// the same image but for the label (and its own mark in sector 10).
TEST_F(DiskManager, SavedSclEqualsScl2trd) {
    if (run_process({"scl2trd", "--version"}).exit_code != 0)
        GTEST_SKIP() << "skipped: scl2trd (fuse-emulator-utils) not found";
    write_file_bytes(dir.file("ARCHIVE.SCL"), make_scl({3, 5, 17, 1}));
    // The archive is the only image in the directory, so End lands on it.
    manage({key(VK_RETURN), key(VK_END), key(VK_RETURN)});
    ASSERT_EQ(drive_file_name[0], "ARCHIVE.SCL");
    // Set by hand so that the check after F9 shows the save clearing it.
    drive_modified[0] = 1;
    manage({function_key(9), key(VK_ESCAPE)});
    EXPECT_EQ(drive_modified[0], 0);
    std::vector<uint8_t> ours = read_file_bytes(dir.file("scl.trd"));
    ProcessResult r = run_process({"scl2trd", dir.file("ARCHIVE.SCL"), dir.file("theirs.trd")});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<uint8_t> theirs = read_file_bytes(dir.file("theirs.trd"));
    ASSERT_EQ(ours.size(), 0xA0000u);
    ASSERT_GE(theirs.size(), ours.size());
    // Only the length of our image is compared, since scl2trd may write a longer one. Offset 0x900
    // is the start of the tenth 256-byte sector.
    for (uint32_t i = 0; i < ours.size(); ++i) {
        if (i >= 0x8F5 && i <= 0x8FC) continue;  // the disk label
        if (i == 0x900 || i == 0x901) continue;  // scl2trd's own mark
        ASSERT_EQ(ours[i], theirs[i]) << "offset " << i;
    }
}

TEST_F(DiskManager, SavedSizeByDiskType) {
    // The saved length follows the disk type, not just the file: 0x17 and 0x18 give 0x50000, 0x19
    // gives 0x28000, and types 0x00 and 0x33 fall back to 0xA0000. Type 0x16 gives 0xA0000, or
    // 0xA6000 once the file is even one byte longer than 0xA0000.
    const struct {
        uint32_t file_size;
        uint8_t type;
        int set_type;  // -1: as loaded
        uint32_t saved;
    } cases[] = {
        {0xA6000, 0x16, -1, 0xA6000}, {0xA0000, 0x16, -1, 0xA0000}, {0xA0001, 0x16, -1, 0xA6000},
        {0x50000, 0x17, -1, 0x50000}, {0x50000, 0x18, -1, 0x50000}, {0x28000, 0x19, -1, 0x28000},
        {0xA0000, 0x00, -1, 0xA0000}, {0x28000, 0x19, 0x33, 0xA0000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " size " << c.file_size);
        std::string path = dir.file("B.TRD");
        std::vector<uint8_t> trd = make_trd(c.file_size, c.type);
        write_file_bytes(path, trd);
        load_trd(path, 1);
        // Changes only the drive's type variable; the type byte inside the image stays as loaded,
        // so the content comparison below still holds.
        if (c.set_type >= 0) drive_disk_type[1] = uint8_t(c.set_type);
        // Spoils the file after loading, so the comparison can only succeed if F9 really wrote it.
        write_file_bytes(path, {1, 2, 3});
        // With the controller on A and the table's cursor on B, a save that followed the
        // controller would leave B.TRD at three bytes.
        write_beta_system(0x3C);  // the controller on drive A
        // The previous case left by Esc on drive B, so without this Down would go on to drive C.
        disk_manager_cursor = 0;
        // F9 by its code: the letter C is F9 too.
        manage({key(VK_DOWN), c.type == 0x18 ? key('C') : function_key(9), key(VK_ESCAPE)});
        std::vector<uint8_t> saved = read_file_bytes(path);
        ASSERT_EQ(saved.size(), c.saved);
        // The expected image is the loaded one padded with zeros: a file of 0xA0001 bytes gains
        // 0x5FFF of them to reach 0xA6000.
        trd.resize(c.saved);
        if (c.file_size < c.saved) std::fill(trd.begin() + c.file_size, trd.end(), uint8_t(0));
        EXPECT_TRUE(saved == trd);
    }
}

TEST_F(DiskManager, RemoveAndSaveDoNothingWithoutADisk) {
    // F4 and F9 on empty drive A, then F9 on empty drive B: none of them may create a file.
    manage({function_key(4), function_key(9), key(VK_DOWN), function_key(9), key(VK_ESCAPE)});
    EXPECT_EQ(files_in_dir(), 1u) << "only cmos.dat";
    std::vector<uint8_t> trd = make_trd(0xA0000, 0x16);
    write_file_bytes(dir.file("A.TRD"), trd);
    load_trd(dir.file("A.TRD"), 0);
    drive_modified[0] = 1;
    // A changed byte and the modified mark give a wrongly made save something to write, which the
    // last check would see.
    drive_image[0][5] ^= 0xFF;
    // The run above ended by Esc on drive B.
    disk_manager_cursor = 0;
    manage_until({function_key(4)});
    EXPECT_EQ(read_screen_text(Row{10}, Col{6}, Width{17}), "DRIVE A:  No disk");
    EXPECT_EQ(drive_present[0], 0);
    EXPECT_EQ(drive_image[0], nullptr);
    EXPECT_EQ(drive_path[0], "");
    manage({function_key(9), function_key(4), key(VK_ESCAPE)});
    EXPECT_TRUE(read_file_bytes(dir.file("A.TRD")) == trd) << "a removed disk's changes are dropped";
}

// One sector written through the controller on `drive`; true when the
// image took it.
bool controller_writes(uint8_t drive) {
    write_beta_system(uint8_t(0x3C | drive));
    wd1793.track = 2;
    wd1793.sector = 3;
    std::vector<uint8_t> before(drive_image[drive], drive_image[drive] + TRD_IMAGE_SIZE);
    // The WD1793's write command for a single sector; it is then fed its 256 data bytes one at a
    // time.
    write_wd1793_command(0xA0);
    for (int i = 0; i < 256; ++i) write_wd1793_data(uint8_t(before[i] ^ 0xFF));
    return std::memcmp(before.data(), drive_image[drive], TRD_IMAGE_SIZE) != 0;
}

TEST_F(DiskManager, WriteProtectionAsTheControllerSeesIt) {
    write_file_bytes(dir.file("A.TRD"), make_trd(0xA0000, 0x16));
    load_trd(dir.file("A.TRD"), 0);
    // Both drives hold the same file, so only the protection of the drive can make the two writes
    // differ.
    load_trd(dir.file("A.TRD"), 1);
    manage({key(VK_DOWN), function_key(6), key(VK_ESCAPE)});
    EXPECT_EQ(drive_write_protect[1], 1);
    EXPECT_EQ(drive_write_protect[0], 0);
    EXPECT_FALSE(controller_writes(1));
    EXPECT_EQ(drive_modified[1], 0);
    EXPECT_TRUE(controller_writes(0));
    manage_until({});
    EXPECT_EQ(read_screen_text(Row{11}, Col{59}, Width{18}), "Write Protect: On ");
    // No Down here: the earlier Esc stored the cursor on drive B, so F6 switches that drive back.
    manage({function_key(6), key(VK_ESCAPE)});
    EXPECT_EQ(drive_write_protect[1], 0);
    EXPECT_TRUE(controller_writes(1));
    EXPECT_EQ(drive_modified[1], 1);
}

// A read-only image is not saved, and says so: the disk keeps its changes
// marked as not saved.
TEST_F(DiskManager, ReadOnlyImageIsNotSavedAndSaysSo) {
    std::vector<uint8_t> trd = make_trd(0xA0000, 0x16);
    write_file_bytes(dir.file("RO.TRD"), trd);
    load_trd(dir.file("RO.TRD"), 0);
    ::chmod(dir.file("RO.TRD").c_str(), 0444);
    // Makes memory differ from the file, so the file comparisons below tell a refused save from
    // one that was made.
    drive_image[0][0x1000] ^= 0xFF;
    drive_modified[0] = 1;
    manage_until({function_key(9)});
    EXPECT_EQ(read_screen_text(Row{13}, Col{23}, Width{34}), "IMAGE FILE IS READ-ONLY, NOT SAVED");
    EXPECT_EQ(get_cell_attr(Row{13}, Col{23}).value, 0x5A);
    // This Esc closes only the message box. The manager stays open, so the script has to run out
    // rather than end the run.
    manage_until({function_key(9), key(VK_ESCAPE)});
    EXPECT_EQ(read_screen_text(Row{13}, Col{23}, Width{10}), std::string(10, ' ')) << "the box is gone";
    EXPECT_EQ(read_screen_text(Row{10}, Col{6}, Width{8}), "DRIVE A:");
    EXPECT_TRUE(read_file_bytes(dir.file("RO.TRD")) == trd);
    EXPECT_EQ(drive_modified[0], 1);
    ::chmod(dir.file("RO.TRD").c_str(), 0644);
    manage({function_key(9), key(VK_ESCAPE)});
    EXPECT_EQ(drive_modified[0], 0);
    EXPECT_NE(read_file_bytes(dir.file("RO.TRD")), trd);
}

// A save that fails half-way (the file-size limit) keeps the old image on
// the disk and the changes in memory, and the manager says why.
TEST_F(DiskManager, FailedSaveKeepsTheOldImage) {
    std::vector<uint8_t> trd = make_trd(0xA0000, 0x16);
    write_file_bytes(dir.file("BIG.TRD"), trd);
    load_trd(dir.file("BIG.TRD"), 0);
    drive_image[0][0x2000] ^= 0xFF;
    drive_modified[0] = 1;
    // By default SIGXFSZ kills the process. Ignored, it lets the write past the limit fail with an
    // error the manager can show.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    // Only the soft limit is lowered; keeping the hard one lets the old limit be restored without
    // privileges.
    rlimit limit{4096, old_limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
    manage_until({function_key(9)});
    // Kept in a string and checked after the limit is lifted, because the limit covers every file
    // the process writes, test output sent to a file included.
    std::string shown = read_screen_text(Row{13}, Col{24}, Width{28});
    // The first Esc closes the message, the second the manager.
    manage({function_key(9), key(VK_ESCAPE), key(VK_ESCAPE)});
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(shown, "NOT SAVED: File too large   ");
    EXPECT_TRUE(read_file_bytes(dir.file("BIG.TRD")) == trd);
    EXPECT_EQ(drive_modified[0], 1);
    // The two are BIG.TRD and cmos.dat.
    EXPECT_EQ(files_in_dir(), 2u) << "no temporary file left";
}

}  // namespace
