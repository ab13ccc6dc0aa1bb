// The monitors' shared state: the view set-up at entry and the step-over
// rule.
#include <gtest/gtest.h>

#include "cpu/registers.h"
#include "monitor/monitor_state.h"
#include "sound/gs/gs.h"

namespace {

// View and cursors start out with stale text and nonzero positions, so a field that the set-up
// fails to clear shows up.
TEST(MonitorState, ViewSetUp) {
    MonitorView view{};
    MonitorCursors cursors{};
    view.memory_prev[7] = "old line";
    view.stack_lines[11] = "old";
    cursors = {5, 7, 3, 4, 18, 1, 2, 3, 4, 5, 6};
    uint32_t address = 0;
    set_up_view(view, cursors, address, 0x1234, 0x0002, 0xFF);
    EXPECT_EQ(address, 0x1234u);
    EXPECT_EQ(view.disasm_top, 0x1234u);
    // SP is on stack line 2, the window wrapping below 0.
    EXPECT_EQ(view.stack_top, 0xFFFEu);
    EXPECT_EQ(stack_panel_address, 0xFFFEu);
    EXPECT_EQ(view.memory_top, 0u);
    EXPECT_EQ(memory_panel_address, 0u);
    EXPECT_EQ(cursors.stack_line, 2);
    // The OR is zero only when each of the four cursors is zero.
    EXPECT_EQ(cursors.disasm_line | cursors.memory_row | cursors.memory_column | cursors.register_row, 0);
    // F + 1 wraps, so the flags are drawn even for F = FF.
    EXPECT_EQ(view.last_flags, 0x00);
    EXPECT_TRUE(view.memory_prev[7].empty() && view.stack_lines[11].empty());
}

// Each monitor sets up its own view from its own CPU; the stack and memory
// cursors are shared.
TEST(MonitorState, MainAndCardViewsApart) {
    cpu.pc = 0x8000;
    cpu.sp = 0x6000;
    cpu.af = 0x4400;  // F = 0x44
    gs_cpu.pc = 0x0100;
    gs_cpu.sp = 0x4100;
    gs_cpu.af = 0x0100;
    set_up_monitor_view();
    EXPECT_EQ(disasm_address, 0x8000u);
    // SP - 4 again, and below the flags value is F + 1: 44 becomes 45.
    EXPECT_EQ(monitor_view.stack_top, 0x5FFCu);
    EXPECT_EQ(monitor_view.last_flags, 0x45);
    // A marker value that no CPU register holds; if the card's set-up touched the main address,
    // the check for 9999 below would fail.
    disasm_address = 0x9999;
    gs_set_up_monitor_view();
    EXPECT_EQ(gs_disasm_address, 0x0100u);
    EXPECT_EQ(gs_monitor_view.disasm_top, 0x0100u);
    EXPECT_EQ(gs_monitor_view.last_flags, 0x02);
    // The stack panel's address is shared, so it now follows the card's SP, 4100 - 4, while the
    // main view's own fields stay as they were.
    EXPECT_EQ(stack_panel_address, 0x40FCu);
    EXPECT_EQ(disasm_address, 0x9999u);
    EXPECT_EQ(monitor_view.disasm_top, 0x8000u);
}

// These are CALL, DJNZ, conditional CALL and RST. The second byte matters only after ED, so the
// others pass 0.
TEST(MonitorState, CallLikeInstructions) {
    std::vector<std::pair<uint8_t, uint8_t>> call_like = {{0xCD, 0}, {0x10, 0}, {0xC4, 0}, {0xFC, 0},
                                                          {0xC7, 0}, {0xFF, 0}, {0xD7, 0}};
    // The eight repeating block instructions, LDIR to OTDR.
    for (uint8_t op2 : {0xB0, 0xB1, 0xB2, 0xB3, 0xB8, 0xB9, 0xBA, 0xBB}) call_like.push_back({0xED, op2});
    for (const auto& [op, op2] : call_like) EXPECT_TRUE(is_call_like(op, op2)) << int(op) << " " << int(op2);
    // The near misses: LDI does not repeat, ED B4 and ED BC lie beside the repeating codes but are
    // undefined, and jumps, RET and PUSH are stepped normally. DD before CALL does not count
    // either, as such a prefix is a line of its own.
    const std::pair<uint8_t, uint8_t> plain[] = {{0x78, 0},    {0x79, 0},    {0xC3, 0},    {0xC9, 0},
                                                 {0x18, 0},    {0xED, 0xA0}, {0xED, 0xB4}, {0xED, 0xBC},
                                                 {0xED, 0x44}, {0xDD, 0xCD}, {0xC5, 0},    {0xC2, 0}};
    for (const auto& [op, op2] : plain) EXPECT_FALSE(is_call_like(op, op2)) << int(op) << " " << int(op2);
}

TEST(MonitorState, CursorLineRecord) {
    MonitorView view{};
    // The return address is the line's address plus its length in 16 bits: FFFE + 3 gives 0001.
    record_cursor_line(view, 0xFFFE, 3, 0xCD, 0x00);
    EXPECT_EQ(view.return_addr, 0x0001);
    EXPECT_EQ(view.is_call, 1);
    EXPECT_EQ(view.opcode, 0xCD);
    // The same view is used again, so is_call must be written back to 0 and not only ever set.
    record_cursor_line(view, 0x8000, 2, 0xED, 0xA0);
    EXPECT_EQ(view.return_addr, 0x8002);
    EXPECT_EQ(view.is_call, 0);
    EXPECT_EQ(view.opcode2, 0xA0);
}

TEST(MonitorState, StartUpClearsRequestsAndPlants) {
    // Everything is made nonzero first, so the zeros checked below can only come from the reset.
    step_over_planted = gs_step_over_planted = monitor_request = gs_monitor_request = monitor_active = 1;
    nmi_request = nmi_request_age = 1;
    nmi_kind = NMI_SIMPLE;
    reset_monitor_state();
    EXPECT_EQ(step_over_planted | gs_step_over_planted | monitor_request | gs_monitor_request | monitor_active, 0);
    EXPECT_EQ(nmi_request | nmi_kind | nmi_request_age, 0);
}

// A single entry anywhere, the first and last included, arms the run
// loops' test; start-up clears both maps whole.
TEST(MonitorState, AnyEntryArmsAndStartUpClearsBothMaps) {
    reset_monitor_state();
    check_breakpoints_armed();
    EXPECT_EQ(breakpoints_armed, 0);
    // Both ends of the map, the last byte of its first eight, the first byte of its last eight,
    // and an odd address in the middle.
    for (uint32_t address : {0x0000u, 0x0007u, 0x8001u, 0xFFF8u, 0xFFFFu}) {
        SCOPED_TRACE(address);
        breakpoint_map[address] = 1;
        check_breakpoints_armed();
        EXPECT_EQ(breakpoints_armed, 1);
        // The value 2 shows that any nonzero entry counts, not only 1.
        gs_breakpoint_map[address] = 2;
        EXPECT_TRUE(any_breakpoint(gs_breakpoint_map));
        reset_monitor_state();
        // The reset has to clear the flag itself, as check_breakpoints_armed is not called again
        // before this test.
        EXPECT_EQ(breakpoints_armed, 0);
        EXPECT_FALSE(any_breakpoint(breakpoint_map));
        EXPECT_FALSE(any_breakpoint(gs_breakpoint_map));
    }
}

}  // namespace
