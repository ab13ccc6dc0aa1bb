/*
 * Drives save_screenshot through global paging flags and a global counter, then compares the files
 * it writes with emulated memory. The fixture seeds RAM pages 5 and 7 differently, so a match
 * shows which page a picture came from. SetUp points start_dir at a temporary directory and zeroes
 * the counters, which makes the numbering predictable.
 */
#include <cstring>

#include "cpu/memory.h"
#include "frontend/files.h"
#include "machine/paging.h"
#include "machine/startup.h"
#include "media/screenshot.h"
#include "media_test_support.h"
#include "support/test_support.h"

class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_media_state();
        start_dir = dir.path() + "/";
        screenshot_counter = 0;
        screenshot_counter_settled = 0;
        gigascreen_active = 0;
        fill_page(5, 1);
        fill_page(7, 2);
    }
    void TearDown() override { gigascreen_active = 0; }
    TempDir dir;
};

TEST_F(ScreenshotTest, FirstSaveSkipsNumbersInUseThenCountsOn) {
    write_file_bytes(dir.file("scr0000.scr"), {1});
    write_file_bytes(dir.file("scr0001.scr"), {2});
    save_screenshot();
    save_screenshot();
    EXPECT_EQ(read_file_bytes(dir.file("scr0000.scr")), std::vector<uint8_t>{1});
    auto shot = read_file_bytes(dir.file("scr0002.scr"));
    ASSERT_EQ(shot.size(), 6912u);
    EXPECT_EQ(0, std::memcmp(shot.data(), memory + 5 * PAGE_SIZE, 6912));
    EXPECT_TRUE(file_exists(dir.file("scr0003.scr")));
    // Numbers 2 and 3 were used, so the counter already holds the next one to try.
    EXPECT_EQ(screenshot_counter, 4);
}

TEST_F(ScreenshotTest, ShadowScreenGigascreenAndWrap) {
    normal_screen = 0;
    save_screenshot();
    EXPECT_EQ(0, std::memcmp(read_file_bytes(dir.file("scr0000.scr")).data(), memory + 7 * PAGE_SIZE, 6912));
    gigascreen_active = 1;
    save_screenshot();
    auto both = read_file_bytes(dir.file("scr0001.gsc"));
    // Two screens of 6912 bytes, page 5 first and page 7 second, even though normal_screen still
    // selects page 7.
    ASSERT_EQ(both.size(), 13824u);
    EXPECT_EQ(0, std::memcmp(both.data(), memory + 5 * PAGE_SIZE, 6912));
    EXPECT_EQ(0, std::memcmp(both.data() + 6912, memory + 7 * PAGE_SIZE, 6912));
    gigascreen_active = 0;
    normal_screen = 1;
    screenshot_counter = 9999;
    save_screenshot();
    EXPECT_TRUE(file_exists(dir.file("scr9999.scr")));
    save_screenshot();
    EXPECT_EQ(0, std::memcmp(read_file_bytes(dir.file("scr0000.scr")).data(), memory + 5 * PAGE_SIZE, 6912))
        << "after 9999 the numbering wraps and replaces 0000";
}
