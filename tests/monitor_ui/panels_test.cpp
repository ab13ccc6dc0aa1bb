// The monitor's panels drawn on their own: markers, number forms, the
// memory map's names by model, the flags, the sound chip and the disk
// controller.
#include "cpu/dispatch.h"
#include "machine/paging.h"
#include "media/wd1793.h"
#include "monitor/monitor_panels.h"
#include "monitor_fixture.h"
#include "sound/psg.h"

namespace {

// Draws the monitor's panels one at a time into the text screen and reads cells and attributes
// back. Each test loads the globals that a panel reads, such as cpu, memory or the port values,
// calls the draw function and compares what stands at fixed places, rows and columns counted from
// 1. The globals outlive a test, so the fixture and several test ends put values back. Some panels
// remember what they drew last, which is why those tests draw twice or enter the view again.
const std::string MARK = "\u25BA";

class Panels : public MonitorTest {
protected:
    Panels() {
        cpu = {};
        set_up_monitor_view();
    }
    // Some tests switch to decimal with number_base = 1; going back to 0 here gives the next test
    // hexadecimal even when an expectation failed.
    ~Panels() override { number_base = 0; }
};

int pc_markers() {
    int n = 0;
    for (uint8_t r = 13; r <= 24; r++) n += cells(r, 19, 1) == MARK;
    return n;
}

TEST_F(Panels, PcMarkerOnlyOnTheLineThatStartsAtPc) {
    put(0x8000, {0x21, 0x00, 0x40, 0x00, 0x00});  // LD HL,4000; NOP; NOP
    disasm_address = 0x8000;
    cpu.pc = 0x8003;
    draw_disasm_panel();
    EXPECT_EQ(pc_markers(), 1);
    EXPECT_EQ(cells(14, 19, 1), MARK);
    cpu.pc = 0x8001;  // inside LD HL,4000
    draw_disasm_panel();
    EXPECT_EQ(pc_markers(), 0);
}

TEST_F(Panels, StackLineWithTheSpMarker) {
    put(0x8000, {0xCD, 0xAB});
    cpu.sp = 0x8000;
    // Each row holds one word, so from 7FFC the rows 13, 14 and 15 show 7FFC, 7FFE and 8000. The
    // bytes CD AB read low byte first as ABCD.
    stack_panel_address = 0x7FFC;
    draw_stack_panel();
    EXPECT_EQ(cells(15, 49, 11), " 8000" + MARK + " ABCD");
    EXPECT_EQ(cells(13, 49, 11), " 7FFC  0000");
    number_base = 1;
    draw_stack_panel();
    // Decimal takes five digits, so address and value fill the blanks that padded the hex form:
    // ABCDh is 43981, and the line stays 11 cells wide.
    EXPECT_EQ(cells(15, 49, 11), "32768" + MARK + "43981");
}

TEST_F(Panels, MemoryLineLeavesLineFeedsOut) {
    put(0x8000, {0x41, 0x0A, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47});
    memory_panel_address = 0x8000;
    draw_memory_panel();
    // The 0A keeps its place among the hex bytes but gets no cell in the text column: B to G move
    // up one and a blank fills the eighth cell.
    EXPECT_EQ(cells(3, 19, 40), " 8000  41 0A 42 43 44 45 46 47  ABCDEFG ");
    EXPECT_EQ(monitor_cursors.memory_next_top, 0x8008);
    EXPECT_EQ(monitor_cursors.memory_page_top, 0x8038);
}

// A line that did not change is not written again.
TEST_F(Panels, UnchangedLinesAreNotRewritten) {
    memory_panel_address = 0x8000;
    draw_memory_panel();
    write_text(Row{3}, Col{20}, Attr{0x20}, "XXXX");
    draw_memory_panel();
    EXPECT_EQ(cells(3, 20, 4), "XXXX");
    put(0x8000, {0x99});
    draw_memory_panel();
    EXPECT_EQ(cells(3, 19, 10), " 8000  99 ");
}

TEST_F(Panels, MemoryMapNames) {
    const struct {
        uint8_t model;
        uint8_t slot, window, page;
        const char* name;
    } cases[] = {
        {MODEL_SINCLAIR, 3, 0, 9, "B48"},      {MODEL_SINCLAIR, 3, 3, 7, "RAM7"},    {MODEL_SINCLAIR, 3, 0, 4, "???"},
        {MODEL_SINCLAIR, 3, 1, 2, "???"},      {MODEL_PENTAGON, 3, 0, 10, "TRDOS"},  {MODEL_PENTAGON, 3, 0, 36, "CACHE"},
        {MODEL_PENTAGON, 3, 0, 52, "CACHE"},   {MODEL_PENTAGON, 3, 0, 37, "ROMDSK"}, {MODEL_PENTAGON, 3, 3, 12, "RAM8"},
        {MODEL_PENTAGON, 3, 3, 35, "RAM31"},   {MODEL_PENTAGON, 3, 3, 36, "???"},    {MODEL_PROFI, 1, 1, 20, "RAM15"},
        {MODEL_PROFI, 1, 1, 69, "NoBANK"},     {MODEL_PROFI, 3, 1, 20, "???"},       {MODEL_PROFI, 3, 1, 5, "RAM5"},
        {MODEL_PROFI, 3, 3, 68, "RAM63"},      {MODEL_PROFI, 1, 3, 7, "RAM7"},       {MODEL_PROFI, 3, 2, 6, "RAM6"},
        {MODEL_PROFI, 3, 0, 70, "Test"},       {MODEL_PROFI, 3, 0, 0, "RAM0"},       {MODEL_KAY, 3, 0, 12, "KRAMIS"},
        {MODEL_KAY, 3, 3, 13, "RAM8"},         {MODEL_SCORPION, 3, 0, 80, "ROM10"},  {MODEL_SCORPION, 3, 0, 79, "???79"},
        {MODEL_SCORPION, 3, 0, 12, "MON"},     {MODEL_SCORPION, 3, 0, 85, "ROM14"},  {MODEL_SCORPION, 3, 3, 40, "RAM35"},
        {MODEL_SCORPION, 3, 1, 6, "???"},
    };
    for (const auto& c : cases) {
        machine_model = c.model;
        profi_bank_slot = c.slot;
        // Windows lie eight table entries apart, and only the first entry is changed here. For
        // window 3 and page 12, entry 24 becomes 12 * PAGE_SIZE, which the Pentagon shows as RAM8;
        // on the KAY that name belongs to page 13.
        read_page_table[8 * c.window] = uint32_t(c.page) * PAGE_SIZE;
        draw_ports_panel();
        // Five letters fill the panel; a sixth lies on its frame.
        uint8_t length = uint8_t(std::string(c.name).size());
        std::string shown = cells(uint8_t(21 + c.window), 75, length);
        // A short name is read with one cell more, so a letter left over from a longer name drawn
        // before would show.
        if (length < 5) shown += cells(uint8_t(21 + c.window), uint8_t(75 + length), 1);
        EXPECT_EQ(shown, c.name + std::string(length >= 5 ? "" : " "))
            << int(c.model) << " window " << int(c.window) << " page " << int(c.page);
        reset_memory_map_128k();
    }
    machine_model = MODEL_PENTAGON;
    profi_bank_slot = 3;
}

TEST_F(Panels, PortRowsByModel) {
    port_7ffd = 0x15;
    port_1ffd = 0x01;
    const struct {
        uint8_t model;
        uint8_t attr_1ffd, attr_dffd;
    } cases[] = {
        {MODEL_PENTAGON, 0x27, 0x27}, {MODEL_KAY, 0x20, 0x27}, {MODEL_SCORPION, 0x20, 0x27}, {MODEL_PROFI, 0x27, 0x20}};
    for (const auto& c : cases) {
        machine_model = c.model;
        draw_ports_panel();
        // The bits run from bit 0 on the left: 15h is 00010101 and shows as 10101000.
        EXPECT_EQ(cells(3, 63, 17), "7FFD=15  10101000");
        EXPECT_EQ(attr_at(3, 63), 0x20);
        EXPECT_EQ(attr_at(4, 63), c.attr_1ffd);
        EXPECT_EQ(attr_at(4, 79), c.attr_1ffd);
        EXPECT_EQ(attr_at(5, 63), c.attr_dffd);
        EXPECT_EQ(attr_at(6, 63), 0x20);
    }
    machine_model = MODEL_PENTAGON;
    port_7ffd = port_1ffd = 0;
}

// The flags are drawn when F changed, and once after every entry.
TEST_F(Panels, FlagsOnlyWhenFChanged) {
    // F lies in the second byte of af and A in the lowest, so 4100h means F = 41h: bit 6 is Z, bit
    // 0 is C.
    cpu.af = 0x4100;  // Z and C
    set_up_monitor_view();
    draw_cpu_panel();
    EXPECT_EQ(cells(4, 14, 3), "Z=1");
    EXPECT_EQ(cells(5, 13, 4), "b5=0");
    EXPECT_EQ(cells(10, 14, 3), "C=1");
    write_text(Row{4}, Col{14}, Attr{0x20}, "Q");
    draw_cpu_panel();
    EXPECT_EQ(cells(4, 14, 1), "Q") << "F did not change";
    cpu.af = 0x8000;
    draw_cpu_panel();
    EXPECT_EQ(cells(3, 14, 3), "S=1");
    EXPECT_EQ(cells(4, 14, 3), "Z=0");
    write_text(Row{4}, Col{14}, Attr{0x20}, "Q");
    // Entering again makes the panel forget the F it drew, so the Q goes although F is still 80h.
    set_up_monitor_view();
    draw_cpu_panel();
    EXPECT_EQ(cells(4, 14, 3), "Z=0") << "drawn again after an entry";
}

TEST_F(Panels, RegisterRows) {
    cpu.pc = 0x1234;
    cpu.af = 0x78563412;  // A 12, F 34, A' 56, F' 78
    cpu.i = 0x80;
    cpu.r = 0x7F;
    m1_count = 2;  // R shows folded: 0x01 with bit 7 clear
    cpu.im = 2;
    cpu.iff1 = 1;
    cpu.tstates = 71234;
    // The I2V word is read at I * 256 + 255 = 80FFh, low byte first: EF BE gives BEEF.
    put(0x80FF, {0xEF, 0xBE});
    draw_cpu_panel();
    const char* rows[] = {"PC =1234", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, " A =12", " F =34",
                          " I =80",   " R =01", nullptr,      nullptr,      nullptr,      " A'=56", " F'=78",
                          "IntMode=2", "iff1=1", "iff2=0", "T=71234", "I2V=BEEF"};
    for (int r = 0; r < int(std::size(rows)); r++)
        if (rows[r]) EXPECT_EQ(register_row(r).substr(0, std::string(rows[r]).size()), rows[r]) << r;
    // 7Fh + 2 = 81h: the low seven bits give 01, and bit 7 stays that of cpu.r. Drawing moves the
    // count into R, so it must end at zero or the same fetches would be added twice.
    EXPECT_EQ(m1_count, 0u);
}

TEST_F(Panels, SoundChipRegistersAsTheProgramReadsThem) {
    for (int i = 0; i < 256; i++) psg_port_regs[i] = uint8_t(i + 0xF0);
    draw_ay_panel();
    EXPECT_EQ(cells(9, 62, 6), "R00│F0");
    EXPECT_EQ(cells(24, 62, 6), "R15│FF");
    EXPECT_EQ(cells(8, 62, 8), "AY-8910 ");

    number_base = 1;
    psg_port_regs[1] = 7;
    draw_ay_panel();
    EXPECT_EQ(cells(9, 66, 3), "240");
    EXPECT_EQ(cells(10, 66, 3), "  7");
    for (int i = 0; i < 256; i++) psg_port_regs[i] = 0;
}

TEST_F(Panels, DiskController) {
    wd1793.command = 0x88;
    wd1793.status = 0x03;
    wd1793.track = 40;
    wd1793.drive = 2;
    // The side is looked up by drive number, so drive 2, shown as C, takes entry 2.
    wd1793.side_select[2] = 1;
    trdos_active = 1;
    draw_wd1793_panel();
    EXPECT_EQ(cells(9, 70, 10), "COMAND: 88");
    EXPECT_EQ(cells(11, 70, 10), " TRACK: 28");
    EXPECT_EQ(cells(15, 70, 9), " DRIVE: C");
    EXPECT_EQ(cells(16, 70, 9), "  SIDE: 1");
    EXPECT_EQ(cells(17, 70, 9), "   DOS: 1");
    number_base = 1;
    draw_wd1793_panel();
    EXPECT_EQ(cells(9, 70, 10), "COMAND:136");
    EXPECT_EQ(cells(11, 70, 10), " TRACK: 40");
    wd1793 = {};
    trdos_active = 0;
}

}  // namespace
