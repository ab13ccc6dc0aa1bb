// The real-chip driver against a chip on a pretend parallel port: the host
// ports are a fake that records every (port, byte) and plays the chip's side
// of the bus from the line levels, and the host clock is a counter.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/settings.h"
#include "platform/host_clock.h"
#include "platform/host_ports.h"
#include "sound/real_ay.h"

using PortTraffic = std::vector<std::pair<uint16_t, uint8_t>>;
using RegWrites = std::vector<std::pair<int, int>>;

// Each reading of the clock moves it on by `fake_clock_step` nanoseconds.
inline uint64_t fake_clock_now = 0;
inline uint64_t fake_clock_step = 100;
inline uint64_t fake_clock_reads = 0;
inline uint64_t read_fake_clock() {
    ++fake_clock_reads;
    return fake_clock_now += fake_clock_step;
}

// An AY on the bus. BDIR going active latches the address (BC1 active) or
// writes the latched register (BC1 inactive); BDIR inactive with BC1 active
// puts the latched register on the data bus; RESET active clears the chip.
// It reads the wiring from the settings as the driver does.
struct ChipOnParallelPort : HostPortBackend {
    struct Event {
        char kind;  // 'A' address latched, 'W' register written, 'R' chip reset
        int reg, value;
        bool operator==(const Event&) const = default;
    };

    bool grant = true;
    std::vector<std::pair<uint16_t, uint16_t>> acquired;
    PortTraffic traffic;
    std::vector<Event> events;
    std::vector<std::string> faults;  // bus rules broken
    uint8_t regs[256] = {};
    int latch = 0;
    uint8_t data = 0;
    bool bdir = false, bc1 = false, reset = false;
    uint64_t bdir_since = 0, shortest_pulse = UINT64_MAX, longest_pulse = 0;

    bool acquire(uint16_t first, uint16_t count, std::string& error) override {
        acquired.push_back({first, count});
        if (!grant) error = "Operation not permitted";
        return grant;
    }
    uint8_t in8(uint16_t port) override {
        traffic.push_back({port, 0});  // reads show as 0 beside the writes
        if (port != real_ay_data_port || !bc1 || bdir || reset) return 0xFF;
        return regs[latch];
    }
    uint16_t in16(uint16_t) override { return 0xFFFF; }
    void out16(uint16_t, uint16_t) override { faults.push_back("16-bit write"); }
    void out32(uint16_t, uint32_t) override { faults.push_back("32-bit write"); }

    void out8(uint16_t port, uint8_t value) override {
        traffic.push_back({port, value});
        if (port == real_ay_data_port) {
            if (bdir) faults.push_back("data changed while BDIR is active");
            data = value;
        }
        bool new_bdir = line_active(real_ay_bdir_line, port, value, bdir);
        bool new_bc1 = line_active(real_ay_bc1_line, port, value, bc1);
        bool new_reset = line_active(real_ay_reset_line, port, value, reset);
        if (bdir && new_bdir && new_bc1 != bc1) faults.push_back("BC1 changed while BDIR is active");
        if (new_reset && !reset) {
            std::memset(regs, 0, sizeof regs);
            latch = 0;
            events.push_back({'R', 0, 0});
        }
        if (new_bdir && !bdir) {
            bdir_since = fake_clock_now;
            if (new_reset) {
                faults.push_back("bus cycle while RESET is active");
            } else if (new_bc1) {
                latch = data;
                events.push_back({'A', data, 0});
            } else {
                regs[latch] = data;
                events.push_back({'W', latch, data});
            }
        }
        if (!new_bdir && bdir) {
            uint64_t width = fake_clock_now - bdir_since;
            shortest_pulse = std::min(shortest_pulse, width);
            longest_pulse = std::max(longest_pulse, width);
        }
        bdir = new_bdir;
        bc1 = new_bc1;
        reset = new_reset;
    }

    static bool line_active(const RealAyLine& line, uint16_t port, uint8_t value, bool was) {
        if (port != line.port) return was;
        return (value & line.mask) == (line.level & line.mask);
    }

    RegWrites writes() const {
        RegWrites w;
        for (const Event& e : events)
            if (e.kind == 'W') w.push_back({e.reg, e.value});
        return w;
    }
    std::vector<int> addresses() const {
        std::vector<int> a;
        for (const Event& e : events)
            if (e.kind == 'A') a.push_back(e.reg);
        return a;
    }
    bool silent() const { return reset || (regs[8] | regs[9] | regs[10]) == 0; }
    void forget() {
        traffic.clear();
        events.clear();
        acquired.clear();
        shortest_pulse = UINT64_MAX;
        longest_pulse = 0;
    }
};

// The defaults with REAL_AY on, the same layout on both sides, ports granted.
class RealAyTest : public ::testing::Test {
protected:
    ChipOnParallelPort chip;

    void SetUp() override {
        set_default_settings();
        init_real_ay_unit();
        set_host_port_backend(&chip);
        fake_clock_now = fake_clock_reads = 0;
        fake_clock_step = 100;
        host_nanos_fn = read_fake_clock;
        real_ay_enabled = 1;
        stereo_layout_text = "ABC";
        rewire();
    }
    void TearDown() override {
        EXPECT_TRUE(chip.faults.empty()) << chip.faults.front();
        real_ay_enabled = 0;
        prepare_real_ay_ports();  // gives the driver's hold on the host up
        set_host_port_backend(nullptr);
        reset_host_clock();
        set_default_settings();
        init_real_ay_unit();
    }

    // After a change of the wiring or the layouts: start-up's part again.
    void rewire() {
        init_real_ay_buffer();
        prepare_real_ay_ports();
        chip.forget();
    }
};
