/*
 * Runs shut_down_emulator with its standard output captured, then checks the CMOS file it saves
 * and the banner it prints.
 */
#include "frontend/shutdown.h"
#include "machine/devices.h"

#include "support/test_support.h"

#include <filesystem>

namespace {

std::string run_shutdown() {
    testing::internal::CaptureStdout();
    shut_down_emulator();
    return testing::internal::GetCapturedStdout();
}

TEST(Shutdown, WritesCmosBackOnlyWhenTheModelLoadedIt) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    cmos_file_path.clear();
    run_shutdown();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0);

    write_file_text(dir.file("cmos.dat"), std::string(64, '\0'));
    cmos_file_path = dir.file("cmos.dat");
    // Bytes 1 to 64 differ from the zeros on disk, so only a real write passes.
    for (int i = 0; i < 64; ++i) cmos_ram[i] = uint8_t(i + 1);
    run_shutdown();
    auto saved = read_file_bytes(dir.file("cmos.dat"));
    ASSERT_EQ(saved.size(), 64u);
    EXPECT_EQ(saved[0], 1);
    EXPECT_EQ(saved[63], 64);
    // The path is global and would point later shutdowns into a deleted directory.
    cmos_file_path.clear();
}

TEST(Shutdown, BannerIsCentredWithTheBenchLine) {
    std::string out = run_shutdown();
    // 37 spaces on either side of six characters make 80 columns.
    EXPECT_NE(out.find(std::string(37, ' ') + "Bench!\n"), std::string::npos);
    size_t lines = 0;
    for (char c : out) lines += c == '\n';
    EXPECT_EQ(lines, 6u);
}

}  // namespace
