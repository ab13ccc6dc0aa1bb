/*
 * Calls the port handlers with the T-state, program counter and input state set by hand, then
 * checks the byte returned or the output recorded. A write that raises the speaker or MIC bit
 * opens a run at the current T-state; the write that drops it closes the run and adds its length
 * to the samples it crossed. These records are globals, so SetUp clears them before each test.
 */
#include "ports_fixture.h"
#include "media/tape.h"

namespace {

struct Ula : ::testing::Test {
    void SetUp() override {
        set_up_machine(MODEL_PENTAGON);
        // A frame of 80 T-states per output sample, so positions are T itself.
        beeper_tstates_per_position = 1.0;
        std::memset(beeper_positions, 0, sizeof beeper_positions);
        std::memset(tapeout_positions, 0, sizeof tapeout_positions);
        // -1 means no open run, since 0 is a valid start time.
        beeper_run_start = tape_out_run_start = -1;
    }
};

// A 0 bit in the high address byte selects a half-row, and selected rows are ANDed: 0x7E picks
// rows 0 and 7, giving 0xFD & 0xFE = 0xFC. 0xFF picks none.
TEST_F(Ula, KeyboardHalfRows) {
    EXPECT_EQ(read_port_fe(0x7F), 0xFF);
    keyboard_rows[7] = 0xFE;  // SPACE
    EXPECT_EQ(read_port_fe(0x7F), 0xFE);
    EXPECT_EQ(read_port_fe(0xFE), 0xFF);
    keyboard_rows[0] = 0xFD;  // Z
    EXPECT_EQ(read_port_fe(0x00), 0xFC);
    EXPECT_EQ(read_port_fe(0x7E), 0xFC);
    EXPECT_EQ(read_port_fe(0xFF), 0xFF);
}

TEST_F(Ula, EarBitFollowsAPlayingTape) {
    EXPECT_EQ(read_port_fe(0xFF) & 0x40, 0x40);
    keyboard_rows[2] = 0xBF;  // bit 6 is not a key: a playing tape decides it
    tape_playing = 1;
    EXPECT_EQ(read_port_fe(0xFB) & 0x40, read_tape_ear() ? 0x40 : 0);
    tape_playing = 0;
}

TEST_F(Ula, BorderTakesThreeBits) {
    write_port_fe(0xFD);
    EXPECT_EQ(border_colour, 5);
    set_border(0xFF);
    EXPECT_EQ(border_colour, 7);
}

TEST_F(Ula, BeeperRunsAtTheTstateOfTheAccess) {
    cpu.tstates = 100;
    write_port_fe(0x10);
    EXPECT_EQ(beeper_run_start, 100);
    cpu.tstates = 130;
    write_port_fe(0x10);  // same level: nothing new
    EXPECT_EQ(beeper_run_start, 100);
    cpu.tstates = 150;
    write_port_fe(0x00);
    EXPECT_EQ(beeper_run_start, -1);
    EXPECT_EQ(beeper_positions[1], 150 + 1 - 100);  // inside sample 1: p2 + 1 - p1
    write_port_fe(0x00);  // no open run: nothing changes
    EXPECT_EQ(beeper_positions[1], 51);
    // A run across samples 2..5.
    cpu.tstates = 200;
    write_port_fe(0x10);
    cpu.tstates = 430;
    write_port_fe(0x00);
    // The end T-state counts, so 200 to 430 is 231: 40 in sample 2 (160-239), 80 and 80, then 31
    // in sample 5.
    EXPECT_EQ(beeper_positions[2], 80 * 2 + 80 - 200);
    EXPECT_EQ(beeper_positions[3], 80);
    EXPECT_EQ(beeper_positions[4], 80);
    EXPECT_EQ(beeper_positions[5], 430 + 1 - 400);
}

TEST_F(Ula, TurboDividesTheBeeperTime) {
    turbo_active = 1;
    turbo_factor = 4;
    cpu.tstates = 1000;
    write_port_fe(0x10);
    EXPECT_EQ(beeper_run_start, 250);
    turbo_active = 0;
}

TEST_F(Ula, BeeperTimeBeyondTheTableCountsAsItsEnd) {
    cpu.tstates = 200000;
    write_port_fe(0x10);
    cpu.tstates = 200010;
    write_port_fe(0x00);
    // Both times are clamped to the last position, so the run has equal ends and length 1.
    EXPECT_EQ(beeper_positions[(BEEPER_POSITION_TABLE_SIZE - 1) / 80], 1);
}

TEST_F(Ula, MicRunsExceptInTheRomSaver) {
    write_port_fe(0x08);
    EXPECT_EQ(tape_out_run_start, -1);  // MIC_OUT off
    mic_out_enabled = 1;
    cpu.pc = 0x055C;
    cpu.tstates = 10;
    write_port_fe(0x08);
    // The ignored write leaves no run open, so the same value written from 0x8000 still starts
    // one.
    EXPECT_EQ(tape_out_run_start, -1);
    cpu.pc = 0x8000;
    write_port_fe(0x08);
    EXPECT_EQ(tape_out_run_start, 10);
    cpu.tstates = 20;
    write_port_fe(0x00);
    EXPECT_EQ(tapeout_positions[0], 11);
    EXPECT_EQ(beeper_positions[0], 0);
}

TEST_F(Ula, PortFfShowsTheDisplayLine) {
    const struct {
        int32_t t;
        uint8_t value;
    } cases[] = {{14363, 0xFF}, {14364, 0}, {14592, 1}, {58139, 191}, {58140, 0xFF}, {-5, 0xFF}};
    for (const auto& c : cases) {
        cpu.tstates = c.t;
        EXPECT_EQ(read_port_ff(), c.value) << c.t;
    }
}

TEST_F(Ula, ProfiJoystickQuirk) {
    set_up_machine(MODEL_PROFI);
    cpu.pc = 0x0797;
    EXPECT_EQ(read_kempston_joystick(), 1);
    cpu.pc = 0x0798;
    EXPECT_EQ(read_kempston_joystick(), 0);
    set_up_machine(MODEL_PENTAGON);
    cpu.pc = 0x0797;
    EXPECT_EQ(read_kempston_joystick(), 0);
}

TEST_F(Ula, KempstonMouse) {
    mouse_state.mouse_x = 0x1F3;
    mouse_state.mouse_y = 3;
    // High AND 5 picks the register: 0xFB gives 1 for X, 0xFF gives 5 for Y, 0xFA gives 0 for the
    // buttons.
    EXPECT_EQ(read_port(0xFBDF), 0xF3);
    EXPECT_EQ(read_port(0xFFDF), 0xFD);  // grows as the pointer moves up
    EXPECT_EQ(read_port(0xFEDF), 0xFF);  // high AND 5 = 4
    EXPECT_EQ(read_port(0xFADF), 0xFF);
    // A pressed button clears its bit. The swap exchanges bits 0 and 1 and leaves bit 2 alone.
    const struct {
        uint8_t buttons, swap, value;
    } cases[] = {{1, 1, 0xFD}, {2, 1, 0xFE}, {1, 0, 0xFE}, {2, 0, 0xFD}, {4, 1, 0xFB}, {0, 1, 0xFF}};
    for (const auto& c : cases) {
        mouse_state.mouse_buttons = c.buttons;
        mouse_swap_buttons = c.swap;
        EXPECT_EQ(read_port(0xFADF), c.value) << int(c.buttons) << "/" << int(c.swap);
    }
    kempston_mouse_enabled = 0;
    EXPECT_EQ(read_kempston_mouse(0xFB), 0xFF);
    kempston_mouse_enabled = 1;
    machine_model = MODEL_SINCLAIR;
    EXPECT_EQ(read_kempston_mouse(0xFB), 0xFF);
    int32_t x, y;
    get_mouse_position(x, y);
    EXPECT_EQ(x, 0x1F3);
    EXPECT_EQ(y, -3);
    init_mouse_unit();
    EXPECT_FALSE(get_mouse_left() || get_mouse_right() || get_mouse_middle());
}

}  // namespace
