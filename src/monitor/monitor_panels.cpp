/*
 * Draws the monitor's panels at fixed cells of the text screen, taking registers, memory access,
 * view and cursors from a MonitorTarget so that one body serves both the main CPU and the card.
 * The disassembly, registers and device panels repaint their boxes on each call, while the stack
 * and memory panels write just the lines that differ from the copy kept in the view. After
 * something else has painted over those two, forget_drawn_panels must run before the next draw.
 * Drawing also leaves results behind: window tops, line addresses and scroll anchors go into the
 * view and cursors, so these are current only once the panel has been drawn.
 */
#include "monitor/monitor_panels.h"

#include "cpu/helpers.h"
#include "frontend/tui.h"
#include "machine/machine_state.h"
#include "machine/paging.h"
#include "machine/video.h"
#include "media/wd1793.h"
#include "sound/psg.h"

namespace {

const Attr panel{ATTR_PANEL};
const Attr title{ATTR_TITLE};

void text(uint8_t row, uint8_t column, Attr attr, std::string_view s) { write_text(Row{row}, Col{column}, attr, s); }

// A number wider than the field is returned whole. The size test also keeps the unsigned
// subtraction from wrapping. 7 in width 3 becomes two blanks and a 7.
std::string right_aligned(uint32_t value, size_t width) {
    std::string s = std::to_string(value);
    return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

bool selected(uint8_t window) { return monitor_window == window; }

// The box of a panel: interior rows row ... row + height - 1 and columns
// column ... column + width - 1, the frame one cell outside.
struct Box {
    uint8_t row, column, height, width;
};
constexpr Box PORTS_BOX{3, 62, 4, 18}, MAP_BOX{21, 70, 4, 10}, WD_BOX{9, 70, 10, 10};
// The names box shares its top left corner and height with the AY box and covers its left three
// columns.
constexpr Box AY_BOX{9, 62, 16, 6}, AY_NAMES_BOX{9, 62, 16, 3}, FLAGS_BOX{3, 13, 8, 4};
constexpr Box CPU_BOX{3, 2, 22, 9}, DISASM_BOX{13, 13, DISASM_LINES, 34};
constexpr Box STACK_BOX{13, 49, STACK_LINES, 11}, MEMORY_BOX{3, 19, MEMORY_LINES, 41};

void draw_filled(const Box& b, LineStyle style = LineStyle::DOUBLE) {
    draw_box(Row{b.row}, Col{b.column}, Height{b.height}, Width{b.width}, panel, style, ' ');
}
void frame(const Box& b, uint8_t attr) {
    draw_frame(Row{b.row}, Col{b.column}, Height{b.height}, Width{b.width}, Attr{attr}, LineStyle::DOUBLE);
}

uint8_t window_frame_attr(uint8_t window) { return selected(window) ? ATTR_SELECTED_FRAME : ATTR_PANEL; }

// The stack and memory panels keep their frames and redraw them only when
// the selection changed them (or something painted over them).
void frame_unless_drawn(const Box& b, uint8_t window) {
    uint8_t wanted = window_frame_attr(window);
    // The cell left of the first interior column belongs to the frame, so the screen itself
    // records which colour the frame was last drawn in.
    if (get_cell_attr(Row{b.row}, Col{uint8_t(b.column - 1)}).value != wanted) {
        frame(b, wanted);
        // The frame's top edge runs through row 12 and overwrites the title, so the title is
        // written again after it.
        if (window == 1) text(12, 49, title, "   Stack   ");
    }
}

// A cached line written only when it changed since it was last written.
bool line_changed(const std::string& now, std::string& written) {
    if (now == written) return false;
    written = now;
    return true;
}

// The stack and memory panels start alike: the frame when needed, the
// window number, the top from the drawing cursor.
uint16_t start_cached_panel(const Box& b, uint8_t window, uint8_t number_row, uint32_t start, uint32_t& top) {
    frame_unless_drawn(b, window);
    // Written after the frame on each call, because a redrawn frame covers this cell. Windows
    // count from 0 inside and from 1 on screen.
    text(number_row, 58, title, std::string(1, char('1' + window)));
    top = start & 0xFFFF;
    return uint16_t(top);
}

std::string port_row(const char* name, uint8_t value) { return std::string(name) + panel_byte(value); }

}  // namespace

std::string panel_word(uint16_t value) { return number_base == 0 ? format_hex_word(value) : std::to_string(value); }
std::string panel_byte(uint8_t value) { return number_base == 0 ? format_hex_byte(value) : std::to_string(value); }
std::string panel_byte3(uint8_t value) { return number_base == 0 ? format_hex_byte(value) : right_aligned(value, 3); }

// Clearing the written copies is what forces the output, since a built line is never empty and so
// differs from them. F + 1 is taken in eight bits and differs from the present F even at 0xFF,
// where it wraps to 0.
void forget_drawn_panels(const MonitorTarget& t) {
    for (int i = 0; i < MEMORY_LINES; i++) t.view.memory_lines[i].clear(), t.view.memory_prev[i].clear();
    for (int i = 0; i < STACK_LINES; i++) t.view.stack_lines[i].clear(), t.view.stack_prev[i].clear();
    t.view.last_flags = uint8_t(flags_register(t.regs) + 1);
}

// The port values come from the machine's own latches whichever target is passed; only the page
// names go through t.
void draw_ports_panel(const MonitorTarget& t) {
    draw_filled(PORTS_BOX);
    text(2, 62, title, "  Port   D01234567");
    struct Latch {
        const char* name;
        uint8_t value;
        // A latch foreign to the model is still listed with its value, in a different colour.
        bool belongs;
    } latches[4] = {
        {"7FFD=", port_7ffd, true},
        {"1FFD=", port_1ffd, machine_model == MODEL_KAY || machine_model == MODEL_SCORPION},
        {"DFFD=", port_dffd, machine_model == MODEL_PROFI},
        {"EFF7=", port_eff7, true},
    };
    for (uint8_t i = 0; i < 4; i++) {
        Attr attr{latches[i].belongs ? ATTR_PANEL : ATTR_FOREIGN_PORT};
        text(uint8_t(3 + i), 63, attr, port_row(latches[i].name, latches[i].value));
        // Column 72 puts the eight binary digits under the 01234567 of the title.
        text(uint8_t(3 + i), 72, attr, format_binary_byte(latches[i].value));
    }

    draw_filled(MAP_BOX);
    text(20, 70, title, "  Memory  ");
    static const char* const window_starts[4] = {"0000", "4000", "8000", "C000"};
    for (uint8_t k = 0; k < 4; k++) {
        text(uint8_t(21 + k), 70, panel, window_starts[k]);
        text(uint8_t(21 + k), 75, panel, t.page_name(k));
    }
}

// Walks forward from the start address, each line beginning where the previous instruction ended.
// On the way it fills line_addr, the scroll anchors and the cursor line's record for step over, so
// a moved cursor or start address takes effect in them only after a redraw.
void draw_disasm_panel(const MonitorTarget& t) {
    prepare_video_for_panel();
    MonitorView& view = t.view;
    MonitorCursors& cursors = t.cursors;
    draw_filled(DISASM_BOX);
    if (selected(0)) frame(DISASM_BOX, ATTR_SELECTED_FRAME);
    text(25, 45, title, "1");
    view.disasm_top = t.disasm_address & 0xFFFF;
    uint16_t a = uint16_t(view.disasm_top);
    for (uint8_t line = 0; line < DISASM_LINES; line++) {
        uint8_t row = uint8_t(13 + line);
        view.line_addr[line] = a;
        // Four hex digits start one column further right than five decimal places, so both end in
        // column 17.
        if (number_base == 0) text(row, 14, panel, format_hex_word(a));
        else text(row, 13, panel, right_aligned(a, 5));
        DisasmLine d = disassemble(t.read, a);
        // The bytes stay hexadecimal in either base. At two columns each, a four-byte instruction
        // fills columns 20-27 and stays clear of the text at 29.
        for (uint8_t i = 0; i < d.length; i++) text(row, uint8_t(20 + 2 * i), panel, format_hex_byte(t.read(uint16_t(a + i))));
        if (a == (t.regs.pc & 0xFFFF)) text(row, 19, panel, std::string(1, char(MARKER)));
        text(row, 29, panel, d.text);
        bool breakpoint = t.breakpoints[a] != 0;
        // Colours the whole row after its texts, which were written in the panel colour and would
        // otherwise break up a breakpoint's bar.
        set_cells_attr(Row{row}, Col{13}, Height{1}, Width{34}, Attr{breakpoint ? ATTR_BREAKPOINT : ATTR_PANEL});
        if (line == cursors.disasm_line) record_cursor_line(view, a, d.length, t.read(a), t.read(uint16_t(a + 1)));
        // The 16-bit sum wraps, so the listing runs on from 0xFFFF to 0x0000.
        a = uint16_t(a + d.length);
        if (line == 0) cursors.disasm_next_top = a;
        if (line == 10) cursors.disasm_page_top = a;
    }
    // The cursor bar goes on last, because the loop has set the colour of every row. On a
    // breakpoint it takes a third colour, so both facts stay visible.
    if (selected(0)) {
        uint16_t cursor = view.line_addr[cursors.disasm_line % DISASM_LINES];
        uint8_t attr = t.breakpoints[cursor] ? ATTR_CURSOR_ON_BREAKPOINT : ATTR_CURSOR;
        set_cells_attr(Row{uint8_t(13 + cursors.disasm_line)}, Col{13}, Height{1}, Width{34}, Attr{attr});
    }
}

void draw_stack_panel(const MonitorTarget& t) {
    MonitorView& view = t.view;
    MonitorCursors& cursors = t.cursors;
    // The start address is shared by both monitors, while the top is stored in the target's own
    // view.
    uint16_t a = start_cached_panel(STACK_BOX, 1, 25, stack_panel_address, view.stack_top);
    for (uint8_t line = 0; line < STACK_LINES; line++) {
        uint8_t row = uint8_t(13 + line);
        uint16_t word = word_at(t, a);
        std::string s = number_base == 0 ? " " + format_hex_word(a) + "  " + format_hex_word(word)
                                         : right_aligned(a, 5) + " " + right_aligned(word, 5);
        // Both layouts are 11 characters long with a blank at index 5, so the marker never covers
        // a digit. The addresses go up by two, so an SP of the other parity matches no line and
        // gets no marker.
        s[5] = a == (t.regs.sp & 0xFFFF) ? char(MARKER) : ' ';
        view.stack_lines[line] = s;
        uint8_t attr = selected(1) && line == cursors.stack_line ? ATTR_CURSOR : ATTR_PANEL;
        if (line_changed(view.stack_lines[line], view.stack_prev[line])) text(row, 49, Attr{attr}, s);
        // Moving the cursor changes a row's colour but not its text, so the colour is checked
        // separately against the screen. A row just written already has the right colour and is
        // left alone.
        if (get_cell_attr(Row{row}, Col{49}).value != attr) set_cells_attr(Row{row}, Col{49}, Height{1}, Width{11}, Attr{attr});
        a = uint16_t(a + 2);
        if (line == 0) cursors.stack_next_top = a;
        if (line == 10) cursors.stack_page_top = a;
    }
}

void draw_memory_panel(const MonitorTarget& t) {
    MonitorView& view = t.view;
    MonitorCursors& cursors = t.cursors;
    uint16_t a = start_cached_panel(MEMORY_BOX, 2, 11, memory_panel_address, view.memory_top);
    for (uint8_t line = 0; line < MEMORY_LINES; line++) {
        // Seven characters in either base, which the column sums for the cursor below rely on.
        std::string s = number_base == 0 ? " " + format_hex_word(a) + "  " : right_aligned(a, 5) + "  ";
        std::string chars;
        for (uint16_t i = 0; i < 8; i++) {
            uint8_t b = t.read(uint16_t(a + i));
            s += format_hex_byte(b) + " ";
            if (b != 0x0A) chars += char(b);  // a line feed would not show as one cell
        }
        s += " " + chars + " ";
        view.memory_lines[line] = s;
        if (line_changed(view.memory_lines[line], view.memory_prev[line])) text(uint8_t(3 + line), 19, panel, s);
        a = uint16_t(a + 8);
        if (line == 0) cursors.memory_next_top = a;
        if (line == 6) cursors.memory_page_top = a;
    }
    // The cursor cells are coloured in both cases, so they return to the panel colour when the
    // window is no longer selected.
    Attr attr{selected(2) ? ATTR_CURSOR : ATTR_PANEL};
    Row row{uint8_t(3 + cursors.memory_row)};
    // The bytes begin at 19 + 7 = 26 and take three columns each. Eight of them and a blank put
    // the characters at 51, so memory_column 7 marks columns 47-48 and 58.
    set_cells_attr(row, Col{uint8_t(26 + 3 * cursors.memory_column)}, Height{1}, Width{2}, attr);
    set_cells_attr(row, Col{uint8_t(51 + cursors.memory_column)}, Height{1}, Width{1}, attr);
}

void draw_cpu_panel(const MonitorTarget& t) {
    prepare_video_for_panel();
    draw_wd1793_panel();
    draw_ay_panel();
    Z80Registers& r = t.regs;
    draw_filled(CPU_BOX);
    if (selected(3)) frame(CPU_BOX, ATTR_SELECTED_FRAME);
    text(25, 9, title, "4");
    text(2, 2, title, "   CPU   ");
    // Has to come before the table below, which turns r.r into text as soon as it is built.
    t.fold_r();
    auto word = [](uint32_t v) { return panel_word(uint16_t(v)); };
    // Narrowing to eight bits is what unpacks af: A is in bits 0-7, F in 8-15, A' in 16-23 and F'
    // in 24-31.
    auto byte = [](uint32_t v) { return panel_byte(uint8_t(v)); };
    // The order must match REGISTER_ROW_*, because the cursor bar is placed at 3 + register_row. T
    // and I2V come after the last of those rows and have no cursor position.
    const struct {
        uint8_t column;
        std::string s;
    } rows[] = {
        {2, "PC =" + word(r.pc)},
        {2, "SP =" + word(r.sp)},
        {2, "IY =" + word(r.iy)},
        {2, "IX =" + word(r.ix)},
        {2, "HL =" + word(r.hl)},
        {2, "DE =" + word(r.de)},
        {2, "BC =" + word(r.bc)},
        {3, "A =" + byte(r.af)},
        {3, "F =" + byte(r.af >> 8)},
        {3, "I =" + byte(r.i)},
        {3, "R =" + byte(r.r)},
        {2, "HL'=" + word(r.hl_alt)},
        {2, "DE'=" + word(r.de_alt)},
        {2, "BC'=" + word(r.bc_alt)},
        {3, "A'=" + byte(r.af >> 16)},
        {3, "F'=" + byte(r.af >> 24)},
        {2, "IntMode=" + std::to_string(r.im)},
        {2, std::string("iff1=") + ((r.iff1 & 1) ? "1" : "0")},
        {2, std::string("iff2=") + ((r.iff2 & 1) ? "1" : "0")},
        {2, "T=" + std::to_string(r.tstates)},
        // The IM 2 vector fetched with 0xFF on the data bus.
        {2, "I2V=" + word(word_at(t, uint16_t((r.i & 0xFF) << 8 | 0xFF)))},
    };
    for (uint8_t i = 0; i < std::size(rows); i++) text(uint8_t(3 + i), rows[i].column, panel, rows[i].s);

    uint8_t f = flags_register(r);
    // The flags box is touched only when F differs from what it last showed, so painting over it
    // requires last_flags to be spoiled, as forget_drawn_panels does.
    if (f != t.view.last_flags) {
        t.view.last_flags = f;
        draw_filled(FLAGS_BOX);
        text(2, 13, title, "Flag");
        static const char* const names[8] = {"S=", "Z=", "b5=", "H=", "b3=", "P=", "N=", "C="};
        for (uint8_t i = 0; i < 8; i++) {
            // Two-character names start one column earlier, so that the equals signs line up.
            uint8_t column = names[i][1] == '=' ? 14 : 13;
            // The names run from bit 7 down to bit 0. F = 0x41 has bits 6 and 0 set and shows Z=1
            // and C=1.
            text(uint8_t(3 + i), column, panel, names[i] + std::string((f >> (7 - i)) & 1 ? "1" : "0"));
        }
    }
    if (selected(3))
        set_cells_attr(Row{uint8_t(3 + t.cursors.register_row)}, Col{2}, Height{1}, Width{9}, Attr{ATTR_CURSOR});
}

void draw_ay_panel() {
    // The order matters: the double frame overdraws the left, top and bottom edges of this
    // single-line box and leaves its right edge in column 65 as the divider between names and
    // values.
    draw_filled(AY_NAMES_BOX, LineStyle::SINGLE);
    frame(AY_BOX, ATTR_PANEL);
    text(8, 62, title, "AY-8910 ");
    for (uint8_t i = 0; i < 16; i++) {
        // The added zero keeps all names three characters wide, the width of the names box.
        std::string name = i < 10 ? "R0" + std::to_string(i) : "R" + std::to_string(i);
        text(uint8_t(9 + i), 62, panel, name);
        text(uint8_t(9 + i), 66, panel, panel_byte3(psg_port_regs[i]));
    }
}

void draw_wd1793_panel() {
    draw_filled(WD_BOX);
    text(8, 69, title, " KP1818VG93");
    // Hexadecimal values leave a blank after the colon.
    auto value = [](uint8_t v) { return number_base == 0 ? " " + format_hex_byte(v) : right_aligned(v, 3); };
    // Masked to 0-3, which limits the letter to A-D; the same number picks the drive's entry in
    // side_select.
    const uint8_t drive = wd1793.drive & 3;
    const std::string rows[] = {
        "COMAND:" + value(wd1793.command),
        " STATE:" + value(wd1793.status),
        " TRACK:" + value(wd1793.track),
        "SECTOR:" + value(wd1793.sector),
        "  DATA:" + value(wd1793.data),
        "SYSTEM:" + value(wd1793.system),
        " DRIVE: " + std::string(1, char('A' + drive)),
        "  SIDE: " + std::string(1, char('0' + wd1793.side_select[drive])),
        "   DOS: " + std::string(1, char('0' + trdos_active)),
    };
    for (uint8_t i = 0; i < std::size(rows); i++) text(uint8_t(9 + i), 70, panel, rows[i]);
}

void draw_ports_panel() { draw_ports_panel(main_monitor_target); }
void draw_disasm_panel() { draw_disasm_panel(main_monitor_target); }
void draw_stack_panel() { draw_stack_panel(main_monitor_target); }
void draw_memory_panel() { draw_memory_panel(main_monitor_target); }
void draw_cpu_panel() { draw_cpu_panel(main_monitor_target); }
void gs_draw_ports_panel() { draw_ports_panel(card_monitor_target); }
void gs_draw_disasm_panel() { draw_disasm_panel(card_monitor_target); }
void gs_draw_stack_panel() { draw_stack_panel(card_monitor_target); }
void gs_draw_memory_panel() { draw_memory_panel(card_monitor_target); }
void gs_draw_cpu_panel() { draw_cpu_panel(card_monitor_target); }
// These two panels take no target, so the card's monitor shows the same AY and WD1793 registers as
// the main one.
void gs_draw_ay_panel() { draw_ay_panel(); }
void gs_draw_wd1793_panel() { draw_wd1793_panel(); }
