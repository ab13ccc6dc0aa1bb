// main of every test program: fatal_error throws instead of ending the process.
#include "frontend/fatal_error.h"
#include "support/test_support.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    set_fatal_error_hook(throwing_fatal_hook);
    return RUN_ALL_TESTS();
}
