// The General Sound card's monitor: the main monitor's screen and keys on
// the card's registers, memory windows and breakpoints.
#include <cstring>

#include "machine/frame.h"
#include "monitor/step_executors.h"
#include "monitor_fixture.h"

namespace {

constexpr uint32_t CARD_PAGE = 0x4000;

class CardMonitor : public MonitorTest {
protected:
    CardMonitor() {
        std::memset(gs_memory, 0, sizeof gs_memory);
        gs_cpu.pc = 0x4000;
        gs_cpu.sp = 0x6000;
    }
    // The card's CPU running NOPs from 0000.
    static void run_card_from_zero() {
        gs_enabled = 1;
        reset_gs();
        std::memset(gs_memory, 0, 0x8000);
        gs_cpu.pc = 0x0000;
    }
};

// A six-letter name covers the frame's column 80.
std::string map_name(int window) {
    std::string s = cells(uint8_t(21 + window), 75, 6);
    const std::string frame = "║";
    if (s.size() >= frame.size() && s.compare(s.size() - frame.size(), frame.size(), frame) == 0)
        s.resize(s.size() - frame.size());
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

TEST_F(CardMonitor, ShowsTheCardsRegistersAndMemory) {
    put_card(0x4000, {0x3E, 0x05});
    put_card(0x6000, {0x34, 0x12});
    put(0x4000, {0xC9});  // the Spectrum's memory is not shown
    gs_cpu.tstates = 123;
    gs_cpu.i = 0x40;
    put_card(0x40FF, {0xEF, 0xBE});
    look({}, gs_run_monitor);
    EXPECT_EQ(cells(13, 14, 4), "4000");
    EXPECT_EQ(cells(13, 29, 7), "LD A,05");
    EXPECT_EQ(cells(13, 19, 1), "\u25BA");
    EXPECT_EQ(cells(15, 49, 11), " 6000\u25BA 1234");
    EXPECT_EQ(register_row(0), "PC =4000 ");
    EXPECT_EQ(register_row(19), "T=123    ");
    EXPECT_EQ(register_row(20), "I2V=BEEF ");
}

// After reset the card reads its ROM at 0000 and 8000-FFFF and RAM page 3
// at 4000; every RAM page of the largest card is named.
TEST_F(CardMonitor, MemoryMap) {
    look({}, gs_run_monitor);
    EXPECT_EQ(map_name(0), "GROM0");
    EXPECT_EQ(map_name(1), "RAM1");
    EXPECT_EQ(map_name(2), "GROM0");
    EXPECT_EQ(map_name(3), "GROM1");
    const struct {
        int window;
        uint32_t page;
        const char* name;
    } cases[] = {
        {2, 2, "RAM0"}, {3, 3, "RAM1"}, {2, 33, "RAM31"}, {3, 100, "RAM98"}, {3, 127, "RAM125"},
        {2, 128, "???"}, {3, 129, "???"}, {2, 1, "???"}, {3, 0, "???"}, {1, 4, "???"}, {0, 1, "???"},
    };
    for (const auto& c : cases) {
        clear_card();
        gs_read_windows[c.window] = c.page * CARD_PAGE;
        look({}, gs_run_monitor);
        EXPECT_EQ(map_name(c.window), c.name) << c.window << " " << c.page;
    }
}

// R is shown and edited with the card's pending M1 cycles folded in.
TEST_F(CardMonitor, RegisterROfTheCardIsFolded) {
    gs_cpu.r = 0x85;
    gs_m1_count = 3;
    look({}, gs_run_monitor);
    EXPECT_EQ(register_row(10), " R =88   ");
    EXPECT_EQ(gs_m1_count, 0u);
    gs_m1_count = 5;
    look(keys({{alt('4'), HOME}, std::vector<KeyChord>(10, DOWN), {ENTER}, typed("7F"), {ENTER}}), gs_run_monitor);
    EXPECT_EQ(gs_cpu.r, 0x7Fu);
    EXPECT_EQ(gs_m1_count, 0u);
}

TEST_F(CardMonitor, EditsGoToTheCard) {
    Z80Registers main = cpu;
    // Registers: the card's HL and PC; a new PC moves the disassembly.
    card_session(keys({{alt('4'), DOWN, DOWN, DOWN, DOWN, ENTER}, typed("1234"), {ENTER, HOME, ENTER},
                       typed("4001"), {ENTER, ESC}}));
    EXPECT_EQ(gs_cpu.hl, 0x1234u);
    EXPECT_EQ(gs_cpu.pc, 0x4001u);
    EXPECT_EQ(cells(13, 14, 4), "4001");
    EXPECT_TRUE(same_registers(main, cpu)) << "the main CPU changed";

    // Memory bytes: card RAM at 4000 (page 3), the card's ROM at 0100.
    card_session(keys({{alt('3'), ctrl('G')}, typed("4000"), {ENTER}, typed("5A"), {ENTER, ctrl('G')}, typed("0100"),
                       {ENTER}, typed("A5"), {ENTER, ESC}}));
    EXPECT_EQ(gs_memory[3 * CARD_PAGE], 0x5A);
    EXPECT_EQ(gs_memory[0x0100], 0xA5);
    EXPECT_EQ(read_byte(0x4000), 0x00) << "the Spectrum's screen changed";

    // An assembled line.
    card_session(keys({{alt('1'), HOME}, typed("LD HL,#C000"), {ENTER, ESC}}));
    EXPECT_EQ(gs_memory[3 * CARD_PAGE + 1], 0x21);
    EXPECT_EQ(gs_memory[3 * CARD_PAGE + 2], 0x00);
    EXPECT_EQ(gs_memory[3 * CARD_PAGE + 3], 0xC0);
}

// The stack window writes as the card's CPU does: RAM takes the word, ROM
// sends it to the sink and shows its old one.
TEST_F(CardMonitor, StackWordsThroughTheCardsWriteWindows) {
    gs_memory[0x0002] = 0x11;
    card_session(keys({{alt('2'), ENTER}, typed("BEEF"), {ENTER, ctrl('G')}, typed("0002"), {ENTER, ENTER},
                       typed("FFFF"), {ENTER, ESC}}));
    EXPECT_EQ(gs_memory[3 * CARD_PAGE + 0x2000], 0xEF);
    EXPECT_EQ(gs_memory[3 * CARD_PAGE + 0x2001], 0xBE);
    EXPECT_EQ(gs_memory[0x0002], 0x11);
    EXPECT_EQ(cells(15, 49, 11), " 0002  0011");
}

TEST_F(CardMonitor, BreakpointsOfTheCard) {
    card_session({F(2), ESC});
    EXPECT_EQ(gs_breakpoint_map[0x4000], 1);
    EXPECT_EQ(breakpoint_map[0x4000], 0);
    EXPECT_EQ(attr_at(13, 13), 0x14);
    card_session({ctrl('R'), {'Y'}, ESC});
    EXPECT_EQ(gs_breakpoint_map[0x4000], 0);
}

// On a Sinclair the card runs only in the frame end's catch-up, which does
// not stop at breakpoints: a step over plants its breakpoint, and the next
// entry of the card's monitor takes it away.
TEST_F(CardMonitor, StepOverIsUndoneAtTheNextEntry) {
    use_model(MODEL_SINCLAIR, SUBMODEL_48K);
    put_card(0x4000, {0xCD, 0x00, 0x50});
    gs_breakpoint_map[0x4003] = 0;
    card_session({F(8)});
    EXPECT_EQ(gs_step_over_planted, 1);
    EXPECT_EQ(gs_breakpoint_map[0x4003], 1);
    EXPECT_EQ(breakpoint_map[0x4003], 0);
    card_session({ESC});
    EXPECT_EQ(gs_step_over_planted, 0);
    EXPECT_EQ(gs_breakpoint_map[0x4003], 0);
}

// End (both requests) opens the card's monitor at the frame end.
TEST_F(CardMonitor, EndKeyRequestOpensItAtTheFrameEnd) {
    monitor_request = gs_monitor_request = 1;
    gs_cpu.pc = 0x4321;
    set_ui_key_script({ESC});
    end_frame();
    EXPECT_EQ(ui_key_script_left(), 0u);
    EXPECT_EQ(register_row(0), "PC =4321 ");
    EXPECT_EQ(monitor_request, 0);
    EXPECT_EQ(gs_monitor_request, 0);
}

// F7 on a Pentagon: one card instruction, then the main CPU catches up.
TEST_F(CardMonitor, StepRunsOneCardInstruction) {
    REQUIRE_CARD_CPU();
    run_card_from_zero();
    cpu.pc = 0x8000;
    cpu.tstates = 1000;
    gs_budget = 0;
    card_session({F(7), ESC});
    EXPECT_EQ(gs_cpu.pc, 0x0001u);
    EXPECT_LT(gs_budget, 0) << "the main CPU caught up";
    EXPECT_GT(cpu.pc, 0x8000u);
    EXPECT_EQ(register_row(0), "PC =0001 ");
}

// With a card breakpoint where the card is, F7 in the main monitor opens
// the card's monitor before the main instruction.
TEST_F(CardMonitor, MainStepStopsAtACardBreakpoint) {
    REQUIRE_CARD_CPU();
    run_card_from_zero();
    gs_breakpoint_map[0x0001] = 1;
    cpu.pc = 0x8000;
    gs_budget = -1000;
    session({F(7), ESC, ESC});
    EXPECT_EQ(cpu.pc, 0x8001u);
    EXPECT_EQ(monitor_active, 0);
}

}  // namespace
