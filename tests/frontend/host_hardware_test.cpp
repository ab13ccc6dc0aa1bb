/*
 * Checks the guarded access to host I/O ports without touching hardware. The fixture installs a
 * recording backend for the length of each test, so whatever gets past the port layer's own checks
 * ends up in its lists, and an empty list proves that a call was stopped before the backend.
 */
#include "frontend/host_hardware.h"
#include "frontend/shutdown.h"
#include "platform/host_ports.h"

#include "support/test_support.h"

#include <vector>

namespace {

struct FakePorts : HostPortBackend {
    bool grant = true;
    std::vector<uint16_t> touched;
    std::vector<std::pair<uint16_t, uint16_t>> acquired;
    bool acquire(uint16_t first, uint16_t count, std::string& error) override {
        acquired.push_back({first, count});
        if (!grant) error = "Operation not permitted";
        return grant;
    }
    // The comma operator records the port first and then yields the fixed value.
    uint8_t in8(uint16_t p) override { return touched.push_back(p), 0x12; }
    uint16_t in16(uint16_t p) override { return touched.push_back(p), 0x1234; }
    void out8(uint16_t p, uint8_t) override { touched.push_back(p); }
    void out16(uint16_t p, uint16_t) override { touched.push_back(p); }
    void out32(uint16_t p, uint32_t) override { touched.push_back(p); }
};

struct HostPortsTest : ::testing::Test {
    FakePorts fake;
    void SetUp() override { set_host_port_backend(&fake); }
    // The backend pointer refers to a member of the fixture, so it is withdrawn before that member
    // is destroyed.
    void TearDown() override { set_host_port_backend(nullptr); }
};

TEST_F(HostPortsTest, NothingTouchedWithEveryOptionOff) {
    init_pci_detect();
    // The capture only keeps the shutdown's console output out of the test log.
    testing::internal::CaptureStdout();
    shut_down_emulator();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(fake.touched.empty());
    EXPECT_TRUE(fake.acquired.empty());
    EXPECT_TRUE(pci_video_card_name.empty());
    EXPECT_TRUE(pci_sound_card_name.empty());
    EXPECT_EQ(pci_sound_card_found, 0);
}

TEST_F(HostPortsTest, RefusedAccessIsAClearFatalMessage) {
    fake.grant = false;
    try {
        require_host_ports(0x378, 3, "REAL_AY");
        FAIL() << "no fatal error";
    } catch (const FatalError& e) {
        // The message names the last port inclusively: 0x378 with a count of 3 ends at 037A.
        EXPECT_STREQ(e.what(),
                     "REAL_AY needs access to host I/O ports 0378-037A: Operation not permitted "
                     "(run as root, or switch REAL_AY off)");
    }
}

TEST_F(HostPortsTest, ControllerPortsAreNeverReached) {
    for (uint16_t p : {0x20, 0x21, 0xA0, 0xA1, 0x60, 0x64, 0x1F0, 0x170, 0x176, 0x376, 0xCF8, 0xCFC}) {
        out_host_port_byte(p, 1);
        out_host_port_dword(p, 1);
        EXPECT_EQ(in_host_port_byte(p), 0xFF) << p;
    }
    EXPECT_TRUE(fake.touched.empty());
    // Two permitted ports show that the list above was empty because of the filter and not because
    // the fake was bypassed.
    out_host_port_byte(0x378, 1);
    EXPECT_EQ(in_host_port_word(0x3F8), 0x1234);
    EXPECT_EQ(fake.touched, (std::vector<uint16_t>{0x378, 0x3F8}));
    std::string error;
    // The range 0x1E0 to 0x1FF starts on a port outside the list above but contains 0x1F0. One
    // such port is enough to refuse it all, even though the fake would grant it.
    EXPECT_FALSE(host_ports_acquire(0x1E0, 0x20, error));
    EXPECT_TRUE(fake.acquired.empty());
}

TEST_F(HostPortsTest, WaitsAreBounded) {
    // The fake always reads 0x12: waiting for bit 7 gives up.
    EXPECT_FALSE(host_port_wait(0x3FD, 0x80, 0x80, "test wait", 5));
    // 0x12 has bit 4 set, so masking with 0x10 gives the wanted 0x10 and the wait succeeds.
    EXPECT_TRUE(host_port_wait(0x3FD, 0x10, 0x10, "test wait", 5));
}

}  // namespace
