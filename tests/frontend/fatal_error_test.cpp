#include "frontend/fatal_error.h"

#include <gtest/gtest.h>

// Death tests run fatal_error in a child with the real (exiting) behaviour.
static void real_fatal(const char* message) {
    set_fatal_error_hook(nullptr);
    fatal_error(message);
}

TEST(FatalErrorDeathTest, ErrorMessageExitsOneWithPrefix) {
    EXPECT_EXIT(real_fatal("x"), ::testing::ExitedWithCode(1), "^ERROR: x\n$");
}

TEST(FatalErrorDeathTest, QuitAndExitRequestExitZero) {
    EXPECT_EXIT(real_fatal("F10=Quit"), ::testing::ExitedWithCode(0), "ERROR: F10=Quit");
    EXPECT_EXIT(real_fatal(""), ::testing::ExitedWithCode(0), "^$");
}
