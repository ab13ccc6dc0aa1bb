// The drive letters that stand in for the host's drives.
#include "platform/host_drives.h"

#include "support/test_support.h"

namespace {

// Checks how a home directory and the text of a mount table become numbered drives, and which
// drive a directory belongs to. roots_of expects the numbers to run on from FIRST_HOST_DRIVE
// without a gap and returns the roots in order. The lookup test puts its own scanner into a global
// and rescans, then does the same with the real one so that later tests do not see its drives.
std::vector<std::string> roots_of(const std::vector<HostDrive>& drives) {
    std::vector<std::string> roots;
    for (size_t i = 0; i < drives.size(); ++i) {
        EXPECT_EQ(drives[i].number, FIRST_HOST_DRIVE + int(i));
        roots.push_back(drives[i].root);
    }
    return roots;
}

TEST(HostDrives, RootHomeThenTheMountPointsUnderMediaAndMnt) {
    // \040 is the table's octal form of a blank. /mediaplayer only begins like /media, the second
    // sdb1 line is a duplicate and the last line has no mount point; none of these three adds a
    // drive.
    const std::string table =
        "/dev/vda / ext4 rw 0 0\n"
        "/dev/sdb1 /media/ann/USB\\040STICK vfat rw 0 0\n"
        "/dev/sdc1 /run/media/ann/CARD vfat rw 0 0\n"
        "/dev/sdd1 /mnt ext4 rw 0 0\n"
        "/dev/sde1 /mnt/backup ext4 rw 0 0\n"
        "/dev/sdf1 /mediaplayer ext4 rw 0 0\n"
        "tmpfs /tmp tmpfs rw 0 0\n"
        "/dev/sdb1 /media/ann/USB\\040STICK vfat rw 0 0\n"
        "garbage\n";
    EXPECT_EQ(roots_of(host_drives_from("/home/ann/", table)),
              (std::vector<std::string>{"/", "/home/ann", "/media/ann/USB STICK", "/mnt", "/mnt/backup",
                                        "/run/media/ann/CARD"}));
    EXPECT_EQ(roots_of(host_drives_from("/", "")), (std::vector<std::string>{"/"}));
    EXPECT_EQ(roots_of(host_drives_from("", "")), (std::vector<std::string>{"/"}));
    // A home on a mounted disk is one drive, not two.
    EXPECT_EQ(roots_of(host_drives_from("/mnt/backup", table)).size(), 5u);
}

TEST(HostDrives, NoDriveBeyondZ) {
    std::string table;
    for (int i = 0; i < 40; ++i) table += "dev /mnt/d" + std::to_string(100 + i) + " ext4 rw 0 0\n";
    std::vector<HostDrive> drives = host_drives_from("/home/ann", table);
    // Root and home take two of the 24 places, so 22 mounts fit, d100 to d121.
    ASSERT_EQ(drives.size(), 24u);
    EXPECT_EQ(drives.back().number, LAST_HOST_DRIVE);
    EXPECT_EQ(drives.back().root, "/mnt/d121");
}

std::vector<HostDrive> three_drives() { return {{3, "/"}, {4, "/home/ann"}, {5, "/home/ann/usb"}}; }

TEST(HostDrives, TheDriveOfADirectoryIsItsLongestRoot) {
    host_drive_scanner = three_drives;
    rescan_host_drives();
    EXPECT_EQ(host_drive_of("/etc"), 3);
    // A root has to match whole path parts, so annex is not below drive 4 and falls back to drive
    // 3.
    EXPECT_EQ(host_drive_of("/home/annex"), 3);
    EXPECT_EQ(host_drive_of("/home/ann"), 4);
    EXPECT_EQ(host_drive_of("/home/ann/games"), 4);
    EXPECT_EQ(host_drive_of("/home/ann/usb/x"), 5);
    EXPECT_EQ(host_drive_root(5), "/home/ann/usb");
    EXPECT_EQ(host_drive_root(6), "");
    host_drive_scanner = scan_host_drives;
    rescan_host_drives();
    EXPECT_EQ(host_drives().front().root, "/");
}

}  // namespace
