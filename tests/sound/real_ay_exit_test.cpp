// The real chip at the edges of the run: start-up asks for its ports, and
// every way the program ends leaves it silent.
#include <cmath>
#include <cstring>
#include <string>

#include "frontend/fatal_error.h"
#include "frontend/files.h"
#include "frontend/settings.h"
#include "machine/frame.h"
#include "machine/startup.h"
#include "machine/video.h"
#include "platform/host_keyboard.h"
#include "real_ay_fixture.h"
#include "sound/sound_output.h"
#include "support/test_support.h"

namespace {

// F10 (without CONFIRMEXIT), an exit request and a fatal error.
const struct {
    const char* name;
    // A plain function pointer, so the lambdas capture nothing and act through global state, which
    // the tests have to put back.
    void (*end)();
} ENDINGS[] = {
    {"F10", [] {
         confirm_exit_enabled = 0;
         // The key stays down after the throw; the tests release it, or a later hot key check
         // would see it again.
         host_keys[VK_F10] = KEY_DOWN;
         check_hot_keys();
     }},
    {"exit request", [] {
         confirm_exit_enabled = 0;
         exit_requested = 1;
         handle_exit_request();
     }},
    {"fatal error", [] {
         // The path does not exist, so the failure comes from opening the file and not from its
         // size.
         DataFile missing;
         missing.path = "/nonexistent/ferroglyph/48.rom";
         open_file_or_fail(missing, 16384, "48.rom");
     }},
};

TEST_F(RealAyTest, EveryEndingMutesTheChip) {
    struct Mode {
        // With soft_reset 1 the mute writes zeros to the registers; with 0 it holds the chip in
        // reset by its line. The silent() check accepts either.
        uint8_t buffered, soft_reset;
    } modes[] = {{0, 1}, {0, 0}, {1, 1}};
    for (const Mode& mode : modes)
        for (const auto& ending : ENDINGS) {
            SCOPED_TRACE(testing::Message() << ending.name << " buffered " << int(mode.buffered) << " soft "
                                            << int(mode.soft_reset));
            real_ay_soft_reset = mode.soft_reset;
            // Buffering is off for this write so that it reaches the chip at once; the mode under
            // test is set afterwards.
            real_ay_buffered = 0;
            write_real_ay_register(8, 15);  // sounding, as the program left it
            real_ay_buffered = mode.buffered;
            // The queued volume must not outlive the ending: sent after the mute's zeros, it would
            // make channel B sound again.
            if (mode.buffered) queue_real_ay_write(9, 15, 0);  // and more to come this frame
            // Without a sounding chip here, the silence checked after the ending would prove
            // nothing.
            ASSERT_FALSE(chip.silent());
            // In this fixture F10 and the exit request also surface as FatalError, so the test
            // process lives on to inspect the chip.
            EXPECT_THROW(ending.end(), FatalError);
            EXPECT_TRUE(chip.silent());
            host_keys[VK_F10] = 0;
            exit_requested = 0;
            restore_real_ay();  // out of reset for the next case
            // With buffering on, the restore queues values for the frame end; sending them now
            // starts the next case with an empty queue.
            flush_real_ay_queue();
        }
}

// A fatal error before start-up holds the ports (a bad configuration line
// after REAL_AY=YES, say) must not reach for them.
TEST_F(RealAyTest, EndingBeforeThePortsAreHeldTouchesNothing) {
    // Preparing with REAL_AY off gives up the ports that SetUp acquired. Switching it on again
    // afterwards leaves the driver enabled but without ports.
    real_ay_enabled = 0;
    prepare_real_ay_ports();
    real_ay_enabled = 1;
    for (const auto& ending : ENDINGS) EXPECT_THROW(ending.end(), FatalError);
    host_keys[VK_F10] = 0;
    exit_requested = 0;
    EXPECT_TRUE(chip.traffic.empty());
}

// Start-up with the configuration as the file leaves it.
class RealAyStartUp : public RealAyTest {
protected:
    TempDir dir;
    // Declared after dir because it is built from dir.path(); members are destroyed in reverse
    // order, so it also goes first.
    ScopedCwd cwd{dir.path()};

    void SetUp() override {
        // The base class comes first: it installs the fake ports and clock, and its own default
        // settings are then replaced by the start-up ones.
        RealAyTest::SetUp();
        set_start_up_defaults();
        chip.forget();
    }
    void TearDown() override {
        RealAyTest::TearDown();
        // What finish_start_up built goes back to its state at program load.
        beeper_tstates_per_position = INFINITY;
        last_sample_index = 0;
        sound_mode = SOUND_MONO8;
    }
    void start_up() {
        testing::internal::CaptureStdout();
        try {
            finish_start_up();
        } catch (...) {
            // GoogleTest allows one stdout capture at a time, so it has to end on the throwing
            // path too, or the next start_up would abort.
            testing::internal::GetCapturedStdout();
            throw;
        }
        testing::internal::GetCapturedStdout();
    }
};

TEST_F(RealAyStartUp, AsksForTheConfiguredPortsOnlyWithRealAyOn) {
    struct Case {
        uint8_t enabled;
        uint16_t data, reset, bdir, bc1;
        std::vector<std::pair<uint16_t, uint16_t>> acquired;
    } cases[] = {
        {0, 0x378, 0x37A, 0x37A, 0x37A, {}},
        {1, 0x378, 0x37A, 0x37A, 0x37A, {{0x378, 1}, {0x37A, 1}}},
        {1, 0x278, 0x27A, 0x37A, 0x27A, {{0x278, 1}, {0x27A, 1}, {0x37A, 1}}},
    };
    // Lines that share a port lead to one request: in the last case data, reset, BDIR and BC1 need
    // three ports, since reset and BC1 are both on 0x27A.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.enabled) << " data " << c.data);
        set_start_up_defaults();
        real_ay_enabled = c.enabled;
        real_ay_data_port = c.data;
        real_ay_reset_line.port = c.reset;
        real_ay_bdir_line.port = c.bdir;
        real_ay_bc1_line.port = c.bc1;
        chip.forget();
        start_up();
        EXPECT_EQ(chip.acquired, c.acquired);
        // Start-up may ask for the ports but must not write to the chip yet.
        EXPECT_TRUE(chip.traffic.empty());
    }
}

constexpr const char* REFUSED =
    "REAL_AY needs access to host I/O port 0378: Operation not permitted "
    "(run as root, or switch REAL_AY off)";
// EXPECT_EXIT takes a regular expression, hence the escaped parentheses; the anchors make it cover
// the whole of stderr.
constexpr const char* REFUSED_ON_STDERR =
    "^ERROR: REAL_AY needs access to host I/O port 0378: Operation not permitted "
    "\\(run as root, or switch REAL_AY off\\)\n$";

TEST_F(RealAyStartUp, RefusedPortsAreAClearFatalError) {
    set_start_up_defaults();
    real_ay_enabled = 1;
    chip.grant = false;
    try {
        start_up();
        FAIL() << "start-up went on without the ports";
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), REFUSED);
    }
    // The default wiring needs two ports, so a single request shows that start-up stops at the
    // first refusal.
    EXPECT_EQ(chip.acquired.size(), 1u);
    EXPECT_TRUE(chip.traffic.empty());
}

using RealAyStartUpDeathTest = RealAyStartUp;

TEST_F(RealAyStartUpDeathTest, RefusedPortsEndTheProgramWithExitCodeOne) {
    set_start_up_defaults();
    real_ay_enabled = 1;
    chip.grant = false;
    // The block runs in a child process. Clearing the hook there lets the fatal error end that
    // process instead of throwing, and the parent keeps its own hook.
    EXPECT_EXIT(
        {
            set_fatal_error_hook(nullptr);
            start_up();
        },
        testing::ExitedWithCode(1), REFUSED_ON_STDERR);
}

}  // namespace
