// The main CPU's monitor driven by keys: what its windows show and what
// its keys do to the machine.
#include <cstring>

#include "cpu/helpers.h"
#include "machine/frame.h"
#include "machine/main_loop_body.h"
#include "monitor/monitor_panels.h"
#include "monitor_fixture.h"

namespace {

const std::string PC_MARK = "\u25BA";  // character 0x10

class Session : public MonitorTest {
protected:
    // A program at 0x8000 with the stack at 0x9000, interrupts off.
    static void program(const std::vector<uint8_t>& bytes, uint16_t pc = 0x8000) {
        cpu = {};
        m1_count = 0;
        cpu.pc = pc;
        cpu.sp = 0x9000;
        cpu.tstates = 1000;
        put(pc, bytes);
    }
    // Runs the machine until the scripted keys are used up by the monitor
    // its breakpoints open; false when that took more than `passes`.
    static bool run_until_keys_used(int passes = 100000) {
        for (int i = 0; i < passes && ui_key_script_left() > 0; i++) run_pass<LoopModel::PENTAGON, false, PassKind::RUN>();
        return ui_key_script_left() == 0;
    }
};

std::string line_text(int k) {
    std::string s = cells(uint8_t(13 + k), 29, 18);
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

TEST_F(Session, EntryShowsTheMachineAtPcAndSp) {
    program({0x3E, 0x05, 0x47});
    cpu.sp = 0x0002;
    put(0xFFFE, {0x34, 0x12});
    look({});
    EXPECT_EQ(cells(13, 14, 4), "8000");
    EXPECT_EQ(cells(13, 19, 1), PC_MARK);
    EXPECT_EQ(cells(13, 20, 4), "3E05");
    EXPECT_EQ(line_text(0), "LD A,05");
    EXPECT_EQ(line_text(1), "LD B,A");
    // The stack window from SP - 4, SP on line 2.
    EXPECT_EQ(cells(13, 49, 11), " FFFE  1234");
    EXPECT_EQ(cells(15, 49, 11), " 0002" + PC_MARK + " 0000");
    EXPECT_EQ(register_row(0), "PC =8000 ");
    EXPECT_EQ(register_row(1), "SP =0002 ");
    EXPECT_EQ(cells(2, 2, 9), "   CPU   ");
    EXPECT_EQ(cells(12, 49, 11), "   Stack   ");
    EXPECT_EQ(cells(2, 62, 18), "  Port   D01234567");
    EXPECT_EQ(cells(8, 69, 11), " KP1818VG93");
    EXPECT_EQ(cells(20, 70, 10), "  Memory  ");
    // A Pentagon after reset: the 128K ROM, banks 5, 2 and 0.
    for (uint8_t k = 0; k < 4; k++) {
        static const char* const names[4] = {"0000 B128 ", "4000 RAM5 ", "8000 RAM2 ", "C000 RAM0 "};
        EXPECT_EQ(cells(uint8_t(21 + k), 70, 10), names[k]);
    }
    EXPECT_EQ(monitor_request, 0);
}

struct MachineState {
    Z80Registers regs;
    uint32_t m1;
    std::vector<uint8_t> ram;
    std::vector<uint8_t> breakpoints;
    bool operator==(const MachineState& o) const {
        return same_registers(regs, o.regs) && m1 == o.m1 && ram == o.ram &&
               breakpoints == o.breakpoints;
    }
};
MachineState machine_state() {
    update_r_register();
    return {cpu, m1_count, std::vector<uint8_t>(memory, memory + 12 * PAGE_SIZE),
            std::vector<uint8_t>(breakpoint_map, breakpoint_map + 65536)};
}

// Looking around and leaving changes nothing: the machine goes on where it
// stopped.
TEST_F(Session, LeavingResumesWhereItStopped) {
    program({0x3E, 0x05, 0x47});
    cpu.r = 0x85;
    m1_count = 7;
    monitor_request = 1;
    cpu.af = 0x1234ABCD;
    MachineState before = machine_state();
    session(keys({{TAB, DOWN, PGDN, UP, TAB, DOWN, TAB, RIGHT, PGDN, TAB, DOWN, END, F(4), F(4), alt('1'), HOME,
                   shift(VK_OEM_PLUS), {VK_OEM_MINUS}, alt('3'), ENTER, ESC}}));
    EXPECT_TRUE(machine_state() == before);
    EXPECT_EQ(monitor_active, 0);
    EXPECT_EQ(monitor_request, 0);
}

TEST_F(Session, BreakpointsToggleAndGoAfterConfirmation) {
    program({0x00, 0x00, 0x00});
    look({F(2)});
    EXPECT_EQ(breakpoint_map[0x8000], 1);
    EXPECT_EQ(attr_at(13, 13), 0x14) << "the cursor on a breakpoint line";
    look({DOWN});
    EXPECT_EQ(attr_at(13, 13), 0x4F);
    EXPECT_EQ(attr_at(13, 46), 0x4F);
    EXPECT_EQ(attr_at(14, 13), 0x1F);
    look({F(2), DOWN, F(2)});
    EXPECT_EQ(breakpoint_map[0x8000], 0);
    EXPECT_EQ(breakpoint_map[0x8001], 1);
    // F2 outside the disassembly window sets nothing.
    look({alt('2'), F(2)});
    EXPECT_EQ(breakpoint_map[0x8000], 0);

    session({ctrl('R'), {'N'}, ESC});
    EXPECT_EQ(breakpoint_map[0x8001], 1);
    // Esc and Enter do not close the question.
    look({ctrl('R'), ESC, ENTER});
    EXPECT_EQ(cells(13, 26, 26), " REMOVE BREAKPOINTS (Y/N)?");
    session({ctrl('R'), ESC, ENTER, {'Y'}, ESC});
    EXPECT_EQ(breakpoint_map[0x8001], 0);
}

// A breakpoint stops the loop each time a pass starts on its address; Esc
// goes on with that instruction without stopping there again.
TEST_F(Session, BreakpointStopsTheLoopOnce) {
    program({0x00, 0x18, 0xFD});  // NOP; JR 8000
    breakpoint_map[0x8001] = 1;
    set_ui_key_script({ESC, ESC});
    ASSERT_TRUE(run_until_keys_used());
    EXPECT_EQ(cpu.pc, 0x8000u);  // the JR ran right after the second stop
    EXPECT_EQ(register_row(0), "PC =8001 ");
}

TEST_F(Session, StepRunsOneInstructionAndFollowsPc) {
    program({0x3E, 0x05, 0x47, 0x00});
    look({F(7)});
    EXPECT_EQ(cpu.pc, 0x8002u);
    EXPECT_EQ(cpu.af & 0xFF, 5u);
    EXPECT_EQ(cpu.tstates, 1007);
    EXPECT_EQ(cells(13, 14, 4), "8002");
    EXPECT_EQ(cells(13, 19, 1), PC_MARK);
    EXPECT_EQ(register_row(0), "PC =8002 ");
    EXPECT_EQ(register_row(7), " A =05   ");
    // F8 on a line that is not call-like steps.
    session({F(8), ESC});
    EXPECT_EQ(cpu.pc, 0x8003u);
    EXPECT_EQ(cpu.bc >> 8, 5u);
    EXPECT_EQ(step_over_planted, 0);
}

// F8 on a call-like line runs at full speed to the instruction after it,
// and the next stop takes the planted breakpoint away again.
TEST_F(Session, StepOverCallLikeInstructions) {
    const struct {
        const char* name;
        std::vector<uint8_t> code;
        uint16_t after;
        void (*check)();
    } cases[] = {
        {"CALL", {0xCD, 0x10, 0x80}, 0x8003, [] { EXPECT_EQ(cpu.sp, 0x9000u); }},
        {"RST 38", {0xFF}, 0x8001, [] { EXPECT_EQ(cpu.sp, 0x9000u); }},
        {"DJNZ", {0x10, 0xFE}, 0x8002, [] { EXPECT_EQ(cpu.bc >> 8, 0u); }},
        {"LDIR", {0xED, 0xB0}, 0x8002,
         [] {
             EXPECT_EQ(cpu.bc, 0u);
             EXPECT_EQ(read_byte(0xA00F), 0x5A);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        program(c.code);
        put(0x8010, {0xC9});  // RET
        put(0x0038, {0xC9});
        cpu.bc = 0x0310;
        cpu.hl = 0x9000;
        cpu.de = 0xA000;
        put(0x900F, {0x5A});
        session({F(8)});
        EXPECT_EQ(step_over_planted, 1);
        EXPECT_EQ(breakpoint_map[c.after], 1);
        set_ui_key_script({ESC});
        ASSERT_TRUE(run_until_keys_used());
        EXPECT_EQ(register_row(0), "PC =" + format_hex_word(c.after) + " ");
        EXPECT_EQ(breakpoint_map[c.after], 0) << "the planted breakpoint stayed";
        EXPECT_EQ(step_over_planted, 0);
        c.check();
    }
}

// A breakpoint the user had set on the return address stays.
TEST_F(Session, StepOverKeepsTheUsersBreakpoint) {
    program({0xCD, 0x10, 0x80});
    put(0x8010, {0xC9});
    breakpoint_map[0x8003] = 1;
    session({F(8)});
    set_ui_key_script({ESC});
    ASSERT_TRUE(run_until_keys_used());
    EXPECT_EQ(breakpoint_map[0x8003], 1);
}

// F8 on a call-like line under the cursor runs to the line after it.
TEST_F(Session, RunToTheCursor) {
    program({0x00, 0x04, 0xCD, 0x10, 0x80, 0x00});  // NOP; INC B; CALL 8010; NOP
    put(0x8010, {0xC9});
    session({DOWN, DOWN, F(8)});
    set_ui_key_script({ESC});
    ASSERT_TRUE(run_until_keys_used());
    EXPECT_EQ(register_row(0), "PC =8005 ");
    EXPECT_EQ(cpu.bc >> 8, 1u);
}

TEST_F(Session, RegisterEditsInBothNumberBases) {
    program({0x00});
    const struct {
        std::vector<KeyChord> keys;
        uint32_t Z80Registers::*reg;
        uint32_t want;
    } cases[] = {
        {keys({{alt('4'), DOWN, DOWN, DOWN, DOWN, ENTER}, typed("1234"), {ENTER}}), &Z80Registers::hl, 0x1234},
        {keys({{alt('4'), F(4), DOWN, DOWN, DOWN, DOWN, DOWN, ENTER, BACKSPACE}, typed("4660"), {ENTER, F(4)}}),
         &Z80Registers::de, 4660},
        {keys({{alt('4'), END, UP, UP, UP, UP, UP, ENTER}, typed("BEEF"), {ENTER}}), &Z80Registers::bc_alt,
         0xBEEF},
        // Out of range or malformed: nothing changes.
        {keys({{alt('4'), DOWN, ENTER, BACKSPACE}, typed("70000"), {ENTER}}), &Z80Registers::sp, 0x9000},
        {keys({{alt('4'), DOWN, ENTER, BACKSPACE}, typed("1F"), {ENTER}}), &Z80Registers::sp, 0x9000},
        {keys({{alt('4'), DOWN, ENTER}, typed("12"), {ESC}}), &Z80Registers::sp, 0x9000},
    };
    for (const auto& c : cases) {
        look(c.keys);
        EXPECT_EQ(cpu.*c.reg, c.want);
    }
    EXPECT_EQ(register_row(4), "HL =1234 ");

    // Bytes: A, F, I, R (bit 7 and all), A', F'.
    look(keys({{alt('4'), HOME}, {DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, ENTER}, typed("FF"), {ENTER}}));
    EXPECT_EQ(cpu.af & 0xFF, 0xFFu);
    look(keys({{alt('4'), HOME, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, ENTER}, typed("C3"), {ENTER}}));
    EXPECT_EQ((cpu.af >> 8) & 0xFF, 0xC3u);
    m1_count = 9;
    look(keys({{alt('4'), HOME, PGUP, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, ENTER},
               typed("85"),
               {ENTER}}));
    EXPECT_EQ(cpu.r, 0x85u);
    EXPECT_EQ(m1_count, 0u);
    look(keys({{alt('4'), HOME, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, ENTER, BACKSPACE}, typed("300"), {ENTER}}));
    EXPECT_EQ(cpu.af & 0xFF, 0xFFu) << "300 is no byte";
    look(keys({{alt('4'), F(4), END, UP, UP, UP, UP, ENTER, BACKSPACE}, typed("7"), {ENTER}}));
    EXPECT_EQ(cpu.af >> 16 & 0xFF, 0x07u);
    EXPECT_EQ(register_row(14), " A'=7    ") << "decimal";
    number_base = 0;

    // Interrupt mode 0 -> 1 -> 2 -> 0, the IFFs toggle.
    cpu.im = 0;
    look({alt('4'), END, UP, UP, ENTER, ENTER});
    EXPECT_EQ(cpu.im, 2);
    look({alt('4'), END, UP, UP, ENTER});
    EXPECT_EQ(cpu.im, 0);
    look({alt('4'), END, UP, ENTER, DOWN, ENTER, ENTER});
    EXPECT_EQ(cpu.iff1, 1);
    EXPECT_EQ(cpu.iff2, 0);
    EXPECT_EQ(register_row(17), "iff1=1   ");
}

// A new PC moves the disassembly to it; the present one keeps the cursor.
TEST_F(Session, PcEditMovesTheDisassemblyOnlyWhenItChanges) {
    program({0x00, 0x00, 0x00, 0x00});
    look(keys({{DOWN, DOWN, alt('4'), ENTER}, typed("8000"), {ENTER, alt('1')}}));
    EXPECT_EQ(attr_at(15, 13), 0x1F) << "the cursor stayed on line 2";
    look(keys({{DOWN, DOWN, alt('4'), ENTER}, typed("8001"), {ENTER, alt('1')}}));
    EXPECT_EQ(cpu.pc, 0x8001u);
    EXPECT_EQ(cells(13, 14, 4), "8001");
    EXPECT_EQ(attr_at(13, 13), 0x1F);
}

TEST_F(Session, MemoryWindowEntersBytes) {
    program({0x00});
    // A digit opens the box with "#" and the digit.
    look({alt('3'), {'2'}});
    EXPECT_EQ(cells(5, 25, 3), "#2 ");
    look({alt('3'), {'2'}, {'A'}});
    EXPECT_EQ(cells(5, 25, 3), "#2A");
    look({alt('3'), {'2'}, {'A'}, ENTER});
    EXPECT_EQ(read_byte(0x0000), 0x2A) << "the poke patches ROM";
    EXPECT_EQ(attr_at(3, 29), 0x1F) << "the cursor moved one byte right";
    EXPECT_EQ(attr_at(3, 26), 0x20);
    EXPECT_EQ(cells(3, 19, 10), " 0000  2A ");

    look(keys({{alt('3'), ctrl('G')}, typed("8000"), {ENTER, {'7'}, ESC}}));
    EXPECT_EQ(read_byte(0x8000), 0x00) << "Esc writes nothing";
    EXPECT_EQ(attr_at(3, 29), 0x1F) << "and still moves on";
    look(keys({{alt('3'), ctrl('G')}, typed("8000"), {ENTER}, typed("'A"), {ENTER}, typed("\" "), {ENTER}}));
    EXPECT_EQ(read_byte(0x8000), 65);
    EXPECT_EQ(read_byte(0x8001), 32);

    // The last byte of the window scrolls it by one row.
    look(keys({{alt('3'), ctrl('G')}, typed("8000"), {ENTER, PGDN, END}, typed("55"), {ENTER}}));
    EXPECT_EQ(read_byte(0x8038 + 7), 0x55);
    EXPECT_EQ(cells(3, 19, 7), " 8008  ");
    EXPECT_EQ(attr_at(10, 26), 0x1F) << "row 7, column 0";
    EXPECT_EQ(attr_at(10, 51), 0x1F);

    // In decimal the addresses change, the bytes stay hexadecimal.
    put(0x8000, {0xAB});
    look(keys({{alt('3'), ctrl('G')}, typed("8000"), {ENTER, F(4)}}));
    EXPECT_EQ(cells(3, 19, 10), "32768  AB ");
}

TEST_F(Session, MemoryCursorKeys) {
    program({0x00});
    const struct {
        std::vector<KeyChord> keys;
        uint16_t top;
        uint8_t row, column;
    } cases[] = {
        {{RIGHT, RIGHT, LEFT}, 0x8000, 0, 1},      {{END, HOME}, 0x8000, 0, 0},
        {{LEFT}, 0x8000, 0, 0},                    {{END, RIGHT}, 0x8000, 0, 7},
        {{UP}, 0x7FF8, 0, 0},                      {{DOWN, DOWN, PGUP}, 0x8000, 0, 0},
        {{PGUP}, 0x7FC8, 0, 0},                    {{PGDN}, 0x8000, 7, 0},
        {{PGDN, PGDN}, 0x8038, 7, 0},              {{PGDN, DOWN}, 0x8008, 7, 0},
    };
    for (const auto& c : cases) {
        look(keys({{alt('3'), ctrl('G')}, typed("8000"), {ENTER}, c.keys}));
        SCOPED_TRACE(c.keys.size());
        EXPECT_EQ(monitor_view.memory_top, c.top);
        EXPECT_EQ(monitor_cursors.memory_row, c.row);
        EXPECT_EQ(monitor_cursors.memory_column, c.column);
        // Exactly one byte is marked.
        int marked = 0;
        for (uint8_t r = 3; r <= 10; r++)
            for (uint8_t col = 19; col <= 59; col++) marked += attr_at(r, col) == 0x1F;
        EXPECT_EQ(marked, 3);
    }
}

TEST_F(Session, StackWindow) {
    program({0x00});
    put(0x9000, {0x34, 0x12});
    // Enter on the SP line writes through the write map.
    look(keys({{alt('2'), ENTER}, typed("BEEF"), {ENTER}}));
    EXPECT_EQ(read_word(0x9000), 0xBEEFu);
    EXPECT_EQ(cells(15, 49, 11), " 9000" + PC_MARK + " BEEF");
    // Ctrl+G puts the entered address on line 2.
    look(keys({{alt('2'), ctrl('G')}, typed("A000"), {ENTER}}));
    EXPECT_EQ(cells(15, 50, 4), "A000");
    EXPECT_EQ(attr_at(15, 49), 0x1F);
    const struct {
        std::vector<KeyChord> keys;
        uint16_t top;
        uint8_t line;
    } cases[] = {
        {{UP, UP, UP}, 0x8FFA, 0}, {{PGUP, PGUP}, 0x8FE8, 0}, {{DOWN}, 0x8FFC, 3},
        {{PGDN, DOWN}, 0x8FFE, 11}, {{PGDN, PGDN}, 0x9012, 11},
    };
    for (const auto& c : cases) {
        look(keys({{alt('2')}, c.keys}));
        EXPECT_EQ(monitor_view.stack_top, c.top) << c.keys.size();
        EXPECT_EQ(monitor_cursors.stack_line, c.line);
    }
    // A write to ROM goes to the sink: the line keeps its word.
    look(keys({{alt('2'), ctrl('G')}, typed("0004"), {ENTER, ENTER}, typed("FFFF"), {ENTER}}));
    EXPECT_EQ(read_word(0x0004), 0u);
}

TEST_F(Session, DisassemblyScrolling) {
    // Twelve two-byte loads and then one-byte NOPs.
    std::vector<uint8_t> code;
    for (int i = 0; i < 20; i++) code.insert(code.end(), {0x3E, uint8_t(i)});
    program(code);
    const struct {
        std::vector<KeyChord> keys;
        uint16_t top;
        uint8_t line;
    } cases[] = {
        {{DOWN}, 0x8000, 1},
        {{PGDN, DOWN}, 0x8002, 11},   // one instruction on
        {{PGDN, PGDN}, 0x8016, 11},   // line 11 becomes line 0
        {{PGDN, PGUP}, 0x8000, 0},
        {{PGDN, PGDN, PGUP, PGUP}, 0x8002, 0},
        {{shift(VK_OEM_PLUS)}, 0x8001, 0},
        {{{VK_OEM_MINUS}, {VK_OEM_MINUS}}, 0x7FFE, 0},
        {{PGDN, PGDN, HOME}, 0x8000, 0},
    };
    for (const auto& c : cases) {
        look(c.keys);
        EXPECT_EQ(monitor_view.disasm_top, c.top) << c.keys.size();
        EXPECT_EQ(monitor_cursors.disasm_line, c.line);
    }
    // Up on line 0 goes back one instruction as the backwards search finds it.
    look({PGDN, PGDN, PGUP, UP});
    EXPECT_EQ(monitor_view.disasm_top, 0x8014u);
    look(keys({{ctrl('G')}, typed("1234"), {ENTER}}));
    EXPECT_EQ(cells(13, 14, 4), "1234");
}

TEST_F(Session, AssemblingALine) {
    program({0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    look(keys({{DOWN}, typed("LD A,(IX+5)"), {ENTER}}));
    EXPECT_EQ(read_byte(0x8001), 0xDD);
    EXPECT_EQ(read_byte(0x8002), 0x7E);
    EXPECT_EQ(read_byte(0x8003), 0x05);
    EXPECT_EQ(line_text(1), "LD A,(IX+05)");
    EXPECT_EQ(monitor_cursors.disasm_line, 2);
    EXPECT_EQ(cells(15, 14, 4), "8004");

    // A line the assembler refuses writes nothing.
    look(keys({typed("LD A,256"), {ENTER}}));
    EXPECT_EQ(cells(10, 29, 12), "BAD MNEMONIC");
    session(keys({typed("LD A,256"), {ENTER, {'X'}, ESC}}));
    EXPECT_EQ(read_byte(0x8000), 0x00);
    // Backspace over the first letter and Enter: nothing to assemble.
    session({{'N'}, BACKSPACE, ENTER, ESC});
    EXPECT_EQ(read_byte(0x8000), 0x00);

    // On line 11 the window scrolls by one line.
    look(keys({{PGDN}, typed("NEG"), {ENTER}}));
    EXPECT_EQ(read_word(0x800D), 0x44EDu);  // the twelfth line
    EXPECT_EQ(monitor_view.disasm_top, 0x8001u);
    EXPECT_EQ(monitor_cursors.disasm_line, 11);
}

TEST_F(Session, DecimalEverywhereButTheBytes) {
    program({0x21, 0x00, 0xC0}, 0x0005);  // LD HL,C000 at 0005
    cpu.bc = 0xFFFF;
    look({F(4)});
    EXPECT_EQ(cells(13, 13, 5), "    5");
    EXPECT_EQ(cells(13, 20, 6), "2100C0") << "instruction bytes stay hexadecimal";
    EXPECT_EQ(line_text(0), "LD HL,49152");
    EXPECT_EQ(register_row(6), "BC =65535");
    EXPECT_EQ(cells(15, 49, 11), "36864" + PC_MARK + "    0");
    EXPECT_EQ(cells(3, 63, 9), "7FFD=0   ");
    EXPECT_EQ(cells(9, 70, 10), "COMAND:  0");
    EXPECT_EQ(number_base, 1) << "kept for the next run";
    look({F(4)});
    EXPECT_EQ(register_row(6), "BC =FFFF ");
    EXPECT_EQ(number_base, 0);
}

TEST_F(Session, WindowSelection) {
    program({0x00});
    // Which frame is yellow: disassembly, stack, memory, registers.
    auto selected = [] {
        const uint8_t corners[4][2] = {{12, 12}, {12, 48}, {2, 18}, {2, 1}};
        int found = -1;
        for (int w = 0; w < 4; w++)
            if (attr_at(corners[w][0], corners[w][1]) == 0x2E) found = found < 0 ? w : 9;
        return found;
    };
    const struct {
        std::vector<KeyChord> keys;
        int window;
    } cases[] = {
        {{}, 0},          {{TAB}, 1},           {{TAB, TAB}, 2},  {{TAB, TAB, TAB}, 3}, {{TAB, TAB, TAB, TAB}, 0},
        {{F(6)}, 1},      {{alt('3')}, 2},      {{alt('4')}, 3},  {{alt('2')}, 1},      {{alt('4'), alt('1')}, 0},
    };
    for (const auto& c : cases) {
        monitor_window = 0;
        look(c.keys);
        EXPECT_EQ(monitor_window, c.window);
        EXPECT_EQ(selected(), c.window) << c.keys.size();
    }
    // The window stays selected from one run to the next.
    look({TAB});
    look({});
    EXPECT_EQ(selected(), 1);
}

TEST_F(Session, NmiItems) {
    program({0x00});
    const struct {
        uint8_t model;
        std::vector<KeyChord> keys;
        uint8_t request, kind;
    } cases[] = {
        {MODEL_PENTAGON, {F(1), DOWN, DOWN, DOWN, ENTER, ESC}, 1, NMI_MAGIC},
        {MODEL_PENTAGON, {F(1), END, ENTER, ESC}, 1, NMI_SIMPLE},
        {MODEL_PENTAGON, {F(1), {'P'}, {'P'}, {'P'}, {'P'}, ENTER, ESC}, 1, NMI_SIMPLE},  // P is Down's code
        {MODEL_SCORPION, {F(1), PGDN, ENTER, ESC}, 0, 0},
        {MODEL_SCORPION, {F(1), PGDN, UP, ENTER, ESC}, 1, NMI_MAGIC},
        {MODEL_PENTAGON, {F(1), END, ESC, ESC}, 0, 0},
    };
    for (const auto& c : cases) {
        machine_model = c.model;
        nmi_request = nmi_kind = 0;
        nmi_request_age = 2;
        session(c.keys);
        EXPECT_EQ(nmi_request, c.request) << c.keys.size();
        EXPECT_EQ(nmi_kind, c.kind);
        if (c.request) {
            EXPECT_EQ(nmi_request_age, 0);
        }
    }
    machine_model = MODEL_PENTAGON;
    // The menu starts on its first item every time.
    look({F(1), DOWN, DOWN, ESC, F(1)});
    EXPECT_EQ(attr_at(10, 20), 0x1F);
    EXPECT_EQ(attr_at(12, 20), 0x70);
    EXPECT_EQ(cells(13, 30, 20), "Generate NMI (Magic)");
}

// The NMI asked for in the menu is taken after the next step.
TEST_F(Session, NmiFromTheMenuOnAHalt) {
    program({0x76});
    look({F(1), END, ENTER, F(7)});
    EXPECT_EQ(cpu.pc, 0x0066u);
    EXPECT_EQ(read_word(0x8FFE), 0x8001u);
}

// A step whose frame end meets a breakpoint at PC does not open a second
// monitor inside this one.
TEST_F(Session, StepAtTheFrameEndDoesNotReenter) {
    for (uint8_t model : {MODEL_PENTAGON, MODEL_KAY}) {
        use_model(model);
        program({0x00});
        cpu.tstates = int32_t(frame_length);
        breakpoint_map[0x8000] = 1;
        session({F(7), ESC});
        EXPECT_EQ(cpu.pc, 0x8000u);
        EXPECT_EQ(monitor_active, 0);
        breakpoint_map[0x8000] = 0;
    }
}

// A step whose frame end opened a menu leaves the panels whole again.
TEST_F(Session, PanelsAreWholeAfterAStepThatDrewAMenu) {
    program({0x00});
    put(0x0000, {'H', 'E', 'L', 'L', 'O'});
    cpu.tstates = int32_t(frame_length);
    psg_menu_request = 1;
    look({F(7), ESC});  // the PSG menu opens in the step's frame end
    EXPECT_EQ(psg_menu_request, 0);
    EXPECT_EQ(cells(3, 19, 41), " 0000  48 45 4C 4C 4F 00 00 00  HELLO" + std::string(3, '\0') + " ");
    for (uint8_t r = 3; r <= 10; r++) EXPECT_EQ(cells(r, 19, 7), " " + format_hex_word(uint16_t(8 * (r - 3))) + "  ");
    for (uint8_t r = 13; r <= 24; r++) EXPECT_EQ(cells(r, 50, 4), format_hex_word(uint16_t(0x8FFC + 2 * (r - 13))));
    EXPECT_EQ(cells(2, 13, 4), "Flag");
}

// Both monitors nest: only the outermost exit ends the request.
TEST_F(Session, NestedMonitorKeepsTheOuterOneActive) {
    monitor_active = 1;
    monitor_request = 1;
    card_session({ESC});
    EXPECT_EQ(monitor_active, 1);
    EXPECT_EQ(monitor_request, 1);
    monitor_active = 0;
    session({ESC});
    EXPECT_EQ(monitor_active, 0);
    EXPECT_EQ(monitor_request, 0);
}

// A PC slot with its upper half set (a loaded snapshot's) indexes nothing
// beyond the breakpoint map.
TEST_F(Session, AddressesAreSixteenBits) {
    program({0x00}, 0x2345);
    cpu.pc = 0x12345;
    cpu.sp = 0x1FFFE;
    session({F(2), ESC});
    EXPECT_EQ(breakpoint_map[0x2345], 1);
    EXPECT_EQ(cells(13, 14, 4), "2345");
    EXPECT_EQ(cells(13, 19, 1), PC_MARK);
    EXPECT_EQ(cells(15, 50, 4), "FFFE");
}

}  // namespace
