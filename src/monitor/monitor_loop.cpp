// The command loop of both monitors: entry, the keys of the four windows,
// stepping, step over, the F1 menu's actions, and the exit.
#include <cstring>

#include "cpu/memory.h"
#include "frontend/menus.h"
#include "frontend/settings.h"
#include "frontend/tui.h"
#include "machine/devices.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "machine/video.h"
#include "monitor/assembler.h"
#include "monitor/gs_card_access.h"
#include "monitor/monitor.h"
#include "monitor/monitor_dialogs.h"
#include "monitor/monitor_memory.h"
#include "monitor/monitor_panels.h"
#include "monitor/step_executors.h"
#include "platform/host_files.h"
#include "sound/gs/gs.h"
#include "sound/real_ay.h"

namespace {

void write_main_stack_word(uint16_t address, uint16_t value) { write_word(address, value); }
// The card's word is stored as two byte writes, low byte first, and the second address wraps from
// 0xFFFF to 0. Each byte picks its own write window, so a word across a page border may be stored
// in part.
void write_card_stack_word(uint16_t address, uint16_t value) {
    gs_write_byte(address, uint8_t(value));
    gs_write_byte(uint16_t(address + 1), uint8_t(value >> 8));
}
// The executor is fetched anew for each step and not kept, so a different choice takes effect on
// the next step.
void step_main() { main_step_executor()(); }

}  // namespace

// Ties the command loop to one CPU; the code below reaches registers, memory, view and breakpoints
// through such a target. The entries are positional, and several functions take and return
// nothing, so two swapped ones could compile unnoticed.
const MonitorTarget main_monitor_target{
    cpu, monitor_view, monitor_cursors, disasm_address, breakpoint_map, step_over_planted,
    read_main_memory, poke_byte, write_main_stack_word, update_r_register, find_prev_instruction,
    set_up_monitor_view, step_main, main_page_name,
};
const MonitorTarget card_monitor_target{
    gs_cpu, gs_monitor_view, gs_monitor_cursors, gs_disasm_address, gs_breakpoint_map, gs_step_over_planted,
    read_gs_memory, gs_poke_byte, write_card_stack_word, gs_update_r_register, gs_find_prev_instruction,
    gs_set_up_monitor_view, step_card, card_page_name,
};

namespace {

// One bit per panel, so a handler can name just those its change may affect. WINDOWS is the four
// that can hold the cursor; PORTS is redrawn only through ALL.
enum Panels : unsigned {
    PORTS = 1,
    DISASM = 2,
    CPU = 4,
    STACK = 8,
    MEMORY = 16,
    WINDOWS = DISASM | CPU | STACK | MEMORY,
    ALL = PORTS | WINDOWS,
};

void redraw(const MonitorTarget& t, unsigned panels) {
    // The drawing addresses are reloaded from the view on every call, even for panels that are not
    // drawn. Handlers therefore change only the view. The stack and memory addresses are shared by
    // both monitors, so values left by a nested one must be replaced here.
    t.disasm_address = t.view.disasm_top;
    stack_panel_address = t.view.stack_top;
    memory_panel_address = t.view.memory_top;
    if (panels & PORTS) draw_ports_panel(t);
    if (panels & DISASM) draw_disasm_panel(t);
    if (panels & CPU) draw_cpu_panel(t);
    if (panels & STACK) draw_stack_panel(t);
    if (panels & MEMORY) draw_memory_panel(t);
}

// The range tests also reject the -1 of a cancelled or malformed entry.
bool in_word_range(int32_t v) { return v >= 0 && v <= 0xFFFF; }
bool in_byte_range(int32_t v) { return v >= 0 && v <= 0xFF; }

// The line under the disassembly cursor, as last drawn.
uint16_t cursor_line_address(const MonitorTarget& t) { return t.view.line_addr[t.cursors.disasm_line % DISASM_LINES]; }

// Executes one instruction, then brings the view back to the CPU: the disassembly starts at the
// new PC with the cursor on its top line.
void step(const MonitorTarget& t) {
    t.step();
    t.view.disasm_top = t.regs.pc & 0xFFFF;
    t.cursors.disasm_line = 0;
    t.view.stack_top = uint16_t(t.regs.sp - 4);
    // The step may have drawn a menu or a nested monitor over the panels.
    forget_drawn_panels(t);
    redraw(t, ALL);
}

// Runs to the instruction after the cursor line's one: a breakpoint there,
// which the next entry takes away again.
void plant_step_over(const MonitorTarget& t) {
    MonitorView& v = t.view;
    t.step_over_planted = 1;
    // The old map byte is kept, so a breakpoint the user had already set there survives. The
    // caller must leave the monitor right after this, and run_monitor_on puts the byte back on the
    // next entry, whatever caused that entry.
    v.saved_byte = t.breakpoints[v.return_addr];
    if (v.saved_byte == 0) t.breakpoints[v.return_addr] = 1;
}

void run_snapshot_menu(const MonitorTarget& t) {
    // Cleared first, so that the load below sees only what is chosen in this menu and not an
    // earlier selection.
    selected_file.clear();
    selected_file_type.clear();
    host_change_directory(snap_dir);
    main_menu();
    // The load is made directly on the next statement, so a pending request for it is dropped.
    load_menu_request = 0;
    // Unlike the frame end's load, the frame's T-state count runs on.
    load_selected_file(true);
    // Keys pressed in the menu must not count as held on the emulated keyboard.
    std::memset(scancode_state, 0, sizeof scancode_state);
    // A load may replace the registers and memory, so the view is set up afresh instead of
    // restoring the old screen.
    t.set_up_view();
    redraw(t, ALL);
}

void request_nmi(uint8_t kind) {
    // Only records the request with its age starting at zero; the monitor stays open and nothing
    // here carries it out.
    nmi_request = 1;
    nmi_request_age = 0;
    nmi_kind = kind;
}

void run_menu_action(const MonitorTarget& t, uint8_t item) {
    // Used by the PSG and TR-DOS menus, which draw over the panels and need them put back. The
    // snapshot menu redraws everything instead, as its old picture may no longer be true.
    TextScreenCopy screen;
    switch (item) {
    case 1: run_snapshot_menu(t); break;
    case 2:
        save_text_screen(screen);
        psg_menu();
        if (real_ay_enabled) restore_real_ay();
        psg_menu_request = 0;
        restore_text_screen(screen);
        break;
    case 3:
        save_text_screen(screen);
        selected_file.clear();
        selected_file_type.clear();
        host_change_directory(trd_dir);
        disk_manager();
        if (real_ay_enabled) restore_real_ay();
        trdos_menu_request = 0;
        restore_text_screen(screen);
        draw_cpu_panel(t);
        break;
    case 4: request_nmi(NMI_MAGIC); break;
    case 5:
        // On the Scorpion model this item does nothing.
        if (machine_model != MODEL_SCORPION) request_nmi(NMI_SIMPLE);
        break;
    default: break;
    }
}

void assemble_at_cursor(const MonitorTarget& t, uint8_t first) {
    std::string line = input_asm_line(first);
    if (line.empty()) return;
    // Taken from the lines as last drawn, so the code goes to the address the user sees under the
    // cursor.
    uint16_t address = cursor_line_address(t);
    if (!assemble_line(line, address)) {
        show_bad_mnemonic();
        return;
    }
    // Memory is written only after the whole line has assembled, so a bad mnemonic changes
    // nothing. Addresses wrap at 0xFFFF.
    for (uint8_t i = 0; i < asm_output.count; i++) t.poke(uint16_t(address + i), asm_output.bytes[i]);
    // The cursor moves on so that successive lines can be typed in turn. On the last line the
    // window scrolls by one instead, with the former second line at the top.
    if (t.cursors.disasm_line < DISASM_LINES - 1) ++t.cursors.disasm_line;
    else t.view.disasm_top = t.view.line_addr[1];
    // The new bytes may also be visible in the stack and memory windows.
    redraw(t, WINDOWS);
}

void handle_disasm_key(const MonitorTarget& t, uint8_t code, bool x) {
    MonitorView& v = t.view;
    uint8_t& line = t.cursors.disasm_line;
    constexpr uint8_t LAST = DISASM_LINES - 1;
    // Extended keys are dealt with first and return, because their codes equal letters: 0x48 moves
    // up here, but as a plain key it is "H" and opens the assembler.
    if (x) {
        switch (code) {
        case 0x47: v.disasm_top = t.regs.pc & 0xFFFF, line = 0; break;
        case 0x48:
            if (line > 0) --line;
            else t.find_prev();
            break;
        case 0x49:
            if (line > 0) line = 0;
            else
                for (int i = 0; i < 10; i++) t.find_prev();
            break;
        case 0x50:
            if (line < LAST) ++line;
            else v.disasm_top = t.cursors.disasm_next_top;
            break;
        case 0x51:
            if (line < LAST) line = LAST;
            else v.disasm_top = t.cursors.disasm_page_top;
            break;
        default: return;
        }
        redraw(t, DISASM);
        return;
    }
    if (code == 0x07) {
        int32_t value = input_word_value(20, 20, 0x5F);
        if (!in_word_range(value)) return;
        v.disasm_top = uint32_t(value);
        line = 0;
    } else if (code == '+') {
        // Moves by one byte, not one instruction, which lets the user realign a listing that
        // starts in the middle of an instruction.
        v.disasm_top = uint16_t(v.disasm_top + 1);
    } else if (code == '-') {
        v.disasm_top = uint16_t(v.disasm_top - 1);
    } else if ((code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z')) {
        assemble_at_cursor(t, code);
        return;
    } else {
        return;
    }
    redraw(t, DISASM);
}

void handle_stack_key(const MonitorTarget& t, uint8_t code, bool x) {
    MonitorView& v = t.view;
    uint8_t& line = t.cursors.stack_line;
    constexpr uint8_t LAST = STACK_LINES - 1;
    if (code == 0x07) {
        int32_t value = input_word_value(49, 20, 0x5F);
        if (!in_word_range(value)) return;
        v.stack_top = uint16_t(value - 4);  // the entered address on line 2
        line = 2;
    } else if (code == 0x0D) {
        // The box opens level with the chosen line, as its row follows the cursor.
        int32_t value = input_word_value(49, uint8_t(11 + line), 0x3F);
        if (!in_word_range(value)) return;
        t.write_stack_word(uint16_t(v.stack_top + 2 * line), uint16_t(value));
        // The stack is ordinary memory, so the same bytes may show in the disassembly and memory
        // windows. No register has changed, so the CPU panel is left alone.
        redraw(t, DISASM | STACK | MEMORY);
        return;
    } else if (x && code == 0x48) {
        if (line > 0) --line;
        else v.stack_top = uint16_t(v.stack_top - 2);
    } else if (x && code == 0x49) {
        // Twenty bytes are ten words; a page up first takes the cursor to the top line and scrolls
        // only from there.
        if (line > 0) line = 0;
        else v.stack_top = uint16_t(v.stack_top - 20);
    } else if (x && code == 0x50) {
        if (line < LAST) ++line;
        else v.stack_top = t.cursors.stack_next_top;
    } else if (x && code == 0x51) {
        if (line < LAST) line = LAST;
        else v.stack_top = t.cursors.stack_page_top;
    } else {
        return;
    }
    redraw(t, STACK);
}

// Puts both marks of the cursor, the two hex digits and the character, back to the panel colour.
// It works from the current position, so it must run before the row or column changes. Column 7,
// for example, has its digits at 26 + 21 = 47 and its character at 58.
void unmark_memory_cursor(const MonitorCursors& c) {
    Row row{uint8_t(3 + c.memory_row)};
    set_cells_attr(row, Col{uint8_t(26 + 3 * c.memory_column)}, Height{1}, Width{2}, Attr{ATTR_PANEL});
    set_cells_attr(row, Col{uint8_t(51 + c.memory_column)}, Height{1}, Width{1}, Attr{ATTR_PANEL});
}

bool starts_byte_entry(uint8_t c) {
    return c == '"' || c == '\'' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

void enter_memory_byte(const MonitorTarget& t, uint8_t first) {
    MonitorCursors& c = t.cursors;
    int32_t value = input_memory_byte(uint8_t(24 + 3 * c.memory_column), uint8_t(5 + c.memory_row), 0x5F, first);
    // Eight bytes to a row: row 2, column 3 is the top address plus 19. A cancelled or
    // out-of-range entry writes nothing, yet the cursor still moves on below.
    if (in_byte_range(value)) t.poke(uint16_t(t.view.memory_top + 8 * c.memory_row + c.memory_column), uint8_t(value));
    unmark_memory_cursor(c);
    // The cursor runs on like text: past column 7 to the next row, and on the last row the window
    // scrolls by one row of eight bytes.
    if (c.memory_column < 7) {
        ++c.memory_column;
    } else {
        c.memory_column = 0;
        if (c.memory_row < MEMORY_LINES - 1) ++c.memory_row;
        else t.view.memory_top = uint16_t(t.view.memory_top + 8);
    }
    redraw(t, MEMORY | DISASM | STACK);
}

void handle_memory_key(const MonitorTarget& t, uint8_t code, bool x) {
    MonitorView& v = t.view;
    MonitorCursors& c = t.cursors;
    constexpr uint8_t LAST = MEMORY_LINES - 1;
    if (code == 0x07) {
        int32_t value = input_word_value(23, 4, 0x5F);
        if (!in_word_range(value)) return;
        // Comes after the range check, so a cancelled entry leaves the cursor marked where it was.
        unmark_memory_cursor(c);
        v.memory_top = uint32_t(value);
        c.memory_row = c.memory_column = 0;
        redraw(t, MEMORY);
        return;
    }
    if (!x) {
        if (starts_byte_entry(code)) enter_memory_byte(t, code);
        return;
    }
    // Sorts out unused keys before the mark is removed; otherwise such a key would return with the
    // cursor erased and nothing redrawn.
    switch (code) {
    case 0x47: case 0x48: case 0x49: case 0x4B: case 0x4D: case 0x4F: case 0x50: case 0x51: break;
    default: return;
    }
    unmark_memory_cursor(c);
    switch (code) {
    case 0x47: c.memory_column = 0; break;
    case 0x4F: c.memory_column = 7; break;
    case 0x4B:
        if (c.memory_column > 0) --c.memory_column;
        break;
    case 0x4D:
        if (c.memory_column < 7) ++c.memory_column;
        break;
    case 0x48:
        if (c.memory_row > 0) --c.memory_row;
        else v.memory_top = uint16_t(v.memory_top - 8);
        break;
    case 0x49:
        if (c.memory_row > 0) c.memory_row = 0;
        else v.memory_top = uint16_t(v.memory_top - 56);
        break;
    case 0x50:
        if (c.memory_row < LAST) ++c.memory_row;
        else v.memory_top = c.memory_next_top;
        break;
    case 0x51:
        if (c.memory_row < LAST) c.memory_row = LAST;
        else v.memory_top = c.memory_page_top;
        break;
    default: break;
    }
    redraw(t, MEMORY);
}

void edit_register(const MonitorTarget& t) {
    Z80Registers& r = t.regs;
    uint8_t row = t.cursors.register_row;
    uint8_t box_row = uint8_t(5 + row);
    // Both arrays are indexed by cursor row, so their order must match the REGISTER_ROW_
    // constants. A new register row needs its place in both.
    uint32_t* words[] = {&r.pc, &r.sp, &r.iy, &r.ix, &r.hl, &r.de, &r.bc};
    uint32_t* alt_words[] = {&r.hl_alt, &r.de_alt, &r.bc_alt};
    // The word rows are taken out here, so the next test, up to REGISTER_ROW_F_ALT, is left with
    // the byte rows between and after them.
    if (row <= REGISTER_ROW_BC || (row >= REGISTER_ROW_HL_ALT && row <= REGISTER_ROW_BC_ALT)) {
        int32_t value = input_word_value(3, box_row, 0x3F);
        if (!in_word_range(value)) return;
        uint32_t& reg = row <= REGISTER_ROW_BC ? *words[row] : *alt_words[row - REGISTER_ROW_HL_ALT];
        uint32_t old_pc = r.pc;
        reg = uint32_t(value);
        // A new PC takes the disassembly along; entering the same value leaves the listing where
        // the user scrolled it. Other registers move no window.
        if (row == REGISTER_ROW_PC && r.pc != old_pc) {
            t.view.disasm_top = r.pc;
            t.cursors.disasm_line = 0;
            redraw(t, DISASM);
        }
    } else if (row <= REGISTER_ROW_F_ALT) {
        int32_t value = input_byte_value(3, box_row, 0x3F);
        if (!in_byte_range(value)) return;
        // af holds four bytes: A lowest, then F, then the alternate A and F. The mask clears just
        // byte n: with af 0xAABBCCDD, value 0x12 and n 1 the result is 0xAABB12DD.
        auto set_af_byte = [&r, value](int n) { r.af = (r.af & ~(0xFFu << (8 * n))) | uint32_t(value) << (8 * n); };
        switch (row) {
        case REGISTER_ROW_A: set_af_byte(0); break;
        case REGISTER_ROW_F: set_af_byte(1); break;
        case REGISTER_ROW_I: r.i = uint32_t(value); break;
        case REGISTER_ROW_R:
            t.fold_r();  // no pending M1 cycles may change the entered value
            r.r = uint32_t(value);
            break;
        case REGISTER_ROW_A_ALT: set_af_byte(2); break;
        default: set_af_byte(3); break;
        }
    } else if (row == REGISTER_ROW_IM) {
        // Steps through 0, 1, 2 and back to 0; a value above 2 also returns to 0.
        r.im = r.im >= 2 ? 0 : uint8_t(r.im + 1);
    } else if (row == REGISTER_ROW_IFF1) {
        // Only bit 0 decides, and the result is exactly 0 or 1, whatever other bits were set.
        r.iff1 = (r.iff1 & 1) ? 0 : 1;
    } else {
        r.iff2 = (r.iff2 & 1) ? 0 : 1;
    }
}

// Enter edits or toggles the chosen row, and the panel is redrawn even if the entry was cancelled.
// Movement stops at the first and last rows.
void handle_register_key(const MonitorTarget& t, uint8_t code, bool x) {
    uint8_t& row = t.cursors.register_row;
    if (code == 0x0D) {
        edit_register(t);
    } else if (!x) {
        return;
    } else if (code == 0x47 || code == 0x49) {
        row = REGISTER_ROW_PC;
    } else if (code == 0x4F || code == 0x51) {
        row = REGISTER_ROW_IFF2;
    } else if (code == 0x48) {
        if (row > 0) --row;
    } else if (code == 0x50) {
        if (row < REGISTER_ROW_IFF2) ++row;
    } else {
        return;
    }
    redraw(t, CPU);
}

// One key; false when the monitor is left.
bool handle_key(const MonitorTarget& t, uint8_t code, bool x) {
    // Step over leaves the monitor only for a call, so that the called routine runs at full speed
    // to the planted breakpoint. Any other instruction is turned into the plain step's code and
    // handled further down.
    if (code == 0x42 && x) {
        if (t.view.is_call) {
            plant_step_over(t);
            return false;
        }
        code = 0x41;  // a plain step
    }
    if (code == 0x09 || (code == 0x40 && x)) {
        // The windows are 0 disassembly, 1 stack, 2 memory and 3 registers, and the key cycles
        // from 3 back to 0. The order must agree with the switch at the end.
        monitor_window = uint8_t((monitor_window + 1) % 4);
        redraw(t, WINDOWS);
    } else if (code >= 0x78 && code <= 0x7B && x) {
        // Codes 0x78 to 0x7B select windows 0 to 3 directly. Without the extended flag they are
        // the letters x to {, hence the test.
        monitor_window = uint8_t(code - 0x78);
        redraw(t, WINDOWS);
    } else if (code == 0x12) {
        // The size is that of the main map even when the card's is cleared, so both maps must be
        // equally large.
        if (confirm_remove_breakpoints()) std::memset(t.breakpoints, 0, sizeof breakpoint_map);
        redraw(t, DISASM);
    } else if (code == 0x1B) {
        return false;
    } else if (code == 0x3B) {  // also ";", which shares the code
        uint8_t item = run_monitor_menu();
        if (item != MONITOR_MENU_ESC) run_menu_action(t, item);
    } else if (code == 0x3C && x) {
        // Breakpoints are toggled only while the disassembly window is active, since its cursor
        // names the address.
        if (monitor_window == 0) {
            uint8_t& b = t.breakpoints[cursor_line_address(t)];
            b = b ? 0 : 1;
        }
        redraw(t, DISASM);
    } else if (code == 0x3E && x) {
        // Flips between 0, hexadecimal, and 1, decimal. Numbers appear throughout, so the ports
        // panel is redrawn too.
        number_base = uint8_t(1 - number_base);
        redraw(t, ALL);
    } else if (code == 0x41 && x) {
        step(t);
    }
    // The active window sees the key even after a command above has used it. This has no second
    // effect as long as no window handler takes a command's code with the same extended flag, so
    // check both places before assigning a new key.
    switch (monitor_window) {
    case 0: handle_disasm_key(t, code, x); break;
    case 1: handle_stack_key(t, code, x); break;
    case 2: handle_memory_key(t, code, x); break;
    default: handle_register_key(t, code, x); break;
    }
    return true;
}

// Both monitors nest: the card's opens from inside a step of the main
// one. Only the outermost exit ends the request and the active state.
void run_monitor_on(const MonitorTarget& t) {
    // When the card's monitor opens within a main step this is already 1, so leaving it keeps the
    // request and the active state for the main loop still running outside.
    uint8_t outer_active = monitor_active;
    monitor_active = 1;
    if (t.step_over_planted) {
        t.step_over_planted = 0;
        // Put back before the view is set up and drawn again, while return_addr still names the
        // planted address, and so that the temporary breakpoint is not shown as the user's.
        t.breakpoints[t.view.return_addr] = t.view.saved_byte;
    }
    // Keys held at entry are released, or the emulated keyboard could still see them down
    // afterwards.
    std::memset(scancode_state, 0, sizeof scancode_state);
    t.set_up_view();
    prepare_leds_for_menu();
    prepare_video_for_menu();
    set_cursor_shape(cursor_shape_hidden);
    draw_desktop();
    redraw(t, ALL);
    for (;;) {
        uint8_t code = poll_monitor_key();
        if (!handle_key(t, code, key_extended != 0)) break;
    }
    if (!outer_active) monitor_request = 0;
    monitor_active = outer_active;
    restore_screen_after_menu();
    // The loop may have set or removed breakpoints, so whether they are armed is checked once on
    // the way out.
    check_breakpoints_armed();
}

}  // namespace

void run_monitor() { run_monitor_on(main_monitor_target); }
void gs_run_monitor() { run_monitor_on(card_monitor_target); }
