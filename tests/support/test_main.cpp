// main of every test program: fatal_error throws instead of ending the process,
// and a menu that polls a key nobody scripted fails instead of waiting.
#include "frontend/fatal_error.h"
#include "frontend/tui.h"
#include "support/test_support.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    set_fatal_error_hook(throwing_fatal_hook);
    set_ui_key_script({});
    return RUN_ALL_TESTS();
}
