// The card's board: its windows and paging for every memory size, the DAC
// latches, its ports on both sides.
#include "gs_fixture.h"
#include "ports_fixture.h"

namespace {

using Board = GsTest;

// Checks the card's memory windows, DAC latches and ports by setting the board's globals and
// reading them back. The window tables hold byte offsets into the card's memory, so dividing by
// the page size gives the 16 KB page a window shows; RAM page n of the page register is the pair
// 2n and 2n + 1. Ports are reached in two forms: the handler tables, which pass the value in A,
// and gs_write_port and gs_read_port, which take or return it directly. The state is global, so
// loops over cases set what they need again before an access.
uint32_t read_page(uint32_t window) { return gs_read_windows[window] / GS_PAGE_BYTES; }
uint32_t write_page(uint32_t window) { return gs_write_windows[window] / GS_PAGE_BYTES; }

// Windows 0 and 2 both read ROM page 0 and window 3 reads ROM page 1, while writes to these three
// go to the sink page. Window 1 alone reads and writes the same page: 3, the upper half of RAM
// page 1 (2 * 1 + 1).
TEST_F(Board, ResetMapShowsTheRomTwiceAndRamPageOneAt4000) {
    gs_rom_poke(0x0000, {0xA5});
    gs_rom_poke(0x4000, {0x5A});
    gs_map_read_window(2, 9);  // a mapping the reset replaces
    reset_gs();
    const uint32_t reads[4] = {0, 3, 0, 1}, writes[4] = {GS_PAGE_SINK, 3, GS_PAGE_SINK, GS_PAGE_SINK};
    for (uint32_t w = 0; w < 4; ++w) {
        EXPECT_EQ(read_page(w), reads[w]) << "window " << w;
        EXPECT_EQ(write_page(w), writes[w]) << "window " << w;
    }
    EXPECT_EQ(gs_read_byte(0x8000), 0xA5);
    EXPECT_EQ(gs_read_byte(0x0000), 0xA5);
    EXPECT_EQ(gs_read_byte(0xC000), 0x5A);
    gs_write_byte(0x0000, 0x11);
    gs_write_byte(0x8000, 0x22);
    EXPECT_EQ(gs_read_byte(0x0000), 0xA5) << "the ROM took a write";
    EXPECT_EQ(gs_read_byte(0x8000), 0xA5);
    // The writes to 0x0000 and 0x8000 both land at offset 0 of the one sink page, so the later
    // value, 0x22, is what remains.
    EXPECT_EQ(gs_page_byte(GS_PAGE_SINK, 0), 0x22) << "writes go to the sink";
    gs_write_byte(0x4000, 0x33);
    EXPECT_EQ(gs_page_byte(3, 0), 0x33);
}

// A reset must not make the sound output jump or lose track of time: the DAC samples, the time
// budget and the interrupt count survive it, while the registers, the M1 count and the port
// latches are cleared. IM is the exception, as it becomes 1 and not 0.
TEST_F(Board, ResetClearsCpuAndLatchesButNotTheDacsOrTheTime) {
    // AF gets all 32 bits set so that a reset which cleared just the low half of the register slot
    // would show.
    gs_cpu.pc = 0x1234, gs_cpu.sp = 0x5000, gs_cpu.af = 0xFFFFFFFF, gs_cpu.im = 2, gs_cpu.iff1 = 1;
    gs_cpu.tstates = 99;
    gs_m1_count = 7;
    gs_ports.gs_status = 0x81, gs_ports.gs_page = 3, gs_ports.gs_volumes[2] = 40;
    gs_dac[1] = 0x12;
    gs_budget = 777, gs_int_count = 5;
    reset_gs();
    EXPECT_EQ(gs_cpu.pc, 0u);
    EXPECT_EQ(gs_cpu.sp, 0u);
    EXPECT_EQ(gs_cpu.af, 0u);
    EXPECT_EQ(gs_cpu.tstates, 0);
    EXPECT_EQ(gs_cpu.im, 1);
    EXPECT_EQ(gs_cpu.iff1, 0);
    EXPECT_EQ(gs_m1_count, 0u);
    // Comparing the struct byte by byte also covers latches this test did not set and those added
    // to it later.
    const uint8_t* latches = reinterpret_cast<const uint8_t*>(&gs_ports);
    for (size_t k = 0; k < sizeof gs_ports; ++k) EXPECT_EQ(latches[k], 0) << "latch byte " << k;
    EXPECT_EQ(gs_dac[1], 0x12);
    EXPECT_EQ(gs_budget, 777);
    EXPECT_EQ(gs_int_count, 5u);
}

TEST_F(Board, InitialisationFillsTheAbsentPageAndCentresTheDacs) {
    // The step 0x1111 samples four offsets of the 16 KB page: 0x0000, 0x1111, 0x2222 and 0x3333.
    for (uint32_t k = 0; k < GS_PAGE_BYTES; k += 0x1111) EXPECT_EQ(gs_page_byte(GS_PAGE_ABSENT, k), GS_IDLE_BUS);
    for (uint8_t d : gs_dac) EXPECT_EQ(d, 0x80);
    EXPECT_EQ(gs_int_period, 320u);
    EXPECT_EQ(gs_reset_with_machine, 1);
    // Port 0 is decoded by the low nibble, so its handler sits at 0x00, 0x10 and so on up to 0xF0;
    // before a size is configured it is the 128 KB one.
    for (uint32_t p = 0; p < 256; p += 0x10) EXPECT_EQ(gs_out_port_handlers[p], gs_out_page_128k) << p;
}

enum class Shows { ROM, RAM, ABSENT };
// One page select: the memory size as config text, the value sent to port 0 and what windows 2 and
// 3 must show afterwards. ram_page counts for Shows::RAM and is 0 elsewhere.
struct PageCase {
    const char* config;
    uint8_t value;
    Shows shows;
    uint32_t ram_page;  // 32 KB page for RAM
};

// Windows 2 and 3 after a page select, seen through reads and writes.
void expect_paged(const PageCase& c) {
    SCOPED_TRACE(std::string(c.config) + " value " + std::to_string(c.value));
    // The latch keeps the value as sent, without the size's mask: 0x11 on a 128 KB card stays 0x11
    // although it shows RAM page 1.
    EXPECT_EQ(gs_ports.gs_page, c.value);
    switch (c.shows) {
    case Shows::ROM:
        EXPECT_EQ(read_page(2), 0u);
        EXPECT_EQ(read_page(3), 1u);
        EXPECT_EQ(write_page(2), GS_PAGE_SINK);
        EXPECT_EQ(write_page(3), GS_PAGE_SINK);
        // The second ROM page starts at offset 0x4000 of the card's memory, and window 3 must show
        // its first byte.
        EXPECT_EQ(gs_read_byte(0xC000), gs_memory[0x4000]);
        break;
    case Shows::RAM:
        // Marks go to both ends of the 32 KB area, the second one inverted so that the two halves
        // can't be confused. RAM page 4 puts 0x04 at the start of 16 KB page 8 and 0xFB at the end
        // of page 9.
        gs_write_byte(0x8000, uint8_t(c.ram_page));
        gs_write_byte(0xFFFF, uint8_t(~c.ram_page));
        EXPECT_EQ(gs_page_byte(2 * c.ram_page, 0), uint8_t(c.ram_page));
        EXPECT_EQ(gs_page_byte(2 * c.ram_page + 1, 0x3FFF), uint8_t(~c.ram_page));
        EXPECT_EQ(read_page(2), 2 * c.ram_page);
        EXPECT_EQ(read_page(3), 2 * c.ram_page + 1);
        break;
    case Shows::ABSENT:
        // The write must vanish into the sink; if it reached the page being read, the next line
        // would see 0x99 and the shared absent page would be spoilt for later selects.
        gs_write_byte(0x8000, 0x99);
        EXPECT_EQ(gs_read_byte(0x8000), GS_IDLE_BUS);
        EXPECT_EQ(gs_read_byte(0xFFFF), GS_IDLE_BUS);
        EXPECT_EQ(write_page(2), GS_PAGE_SINK);
        EXPECT_EQ(write_page(3), GS_PAGE_SINK);
        break;
    }
}

TEST_F(Board, PagingForEveryMemorySize) {
    // The value is masked by size before it selects a page: the low four bits for 128 and 512 KB,
    // five for 1024 and six for 2048. So 0x21 gives page 1 on 1024 KB and 0xFF gives page 63 on
    // 2048 KB. A masked 0 is the ROM. With 128 KB, pages 1 to 4 exist and 5 to 15 are absent.
    const PageCase cases[] = {
        {"GSMEM=128", 0, Shows::ROM, 0},       {"GSMEM=128", 1, Shows::RAM, 1},
        {"GSMEM=128", 4, Shows::RAM, 4},       {"GSMEM=128", 5, Shows::ABSENT, 0},
        {"GSMEM=128", 15, Shows::ABSENT, 0},   {"GSMEM=128", 0x11, Shows::RAM, 1},
        {"GSMEM=128", 0x10, Shows::ROM, 0},    {"GSMEM=512", 5, Shows::RAM, 5},
        {"GSMEM=512", 15, Shows::RAM, 15},     {"GSMEM=512", 0x10, Shows::ROM, 0},
        {"GSMEM=512", 0x1F, Shows::RAM, 15},   {"GSMEM=1024", 16, Shows::RAM, 16},
        {"GSMEM=1024", 31, Shows::RAM, 31},    {"GSMEM=1024", 0x20, Shows::ROM, 0},
        {"GSMEM=1024", 0x21, Shows::RAM, 1},   {"GSMEM=2048", 32, Shows::RAM, 32},
        {"GSMEM=2048", 63, Shows::RAM, 63},    {"GSMEM=2048", 0x40, Shows::ROM, 0},
        {"GSMEM=2048", 0xFF, Shows::RAM, 63},
    };
    for (const PageCase& c : cases) {
        // The board is initialised again for each case, before the config text picks the size and
        // with it the handler for port 0.
        init_gs_board();
        apply_config_text(c.config);
        // OUT (n),A through the fast table, on a mirror of port 0 ...
        gs_set_af(c.value, 0);
        gs_out_port_handlers[0x30]();
        expect_paged(c);
        // ... and the switch form the snapshot loader uses.
        reset_gs();
        // The reset above put the ROM back into windows 2 and 3, so the checks can't pass on the
        // mapping left by the table handler.
        gs_write_port(0, c.value);
        expect_paged(c);
    }
}

TEST_F(Board, ConfiguredSizeInstallsItsHandlerOnEveryMirrorOfPortZero) {
    apply_config_text("GSMEM=1024");
    for (uint32_t p = 0; p < 256; ++p) {
        if (p % 16 == 0) EXPECT_EQ(gs_out_port_handlers[p], gs_out_page_1m) << p;
        else EXPECT_NE(gs_out_port_handlers[p], gs_out_page_1m) << p;
    }
    // A size that no handler serves only stores the page register.
    gs_memory_size = 256;
    // On a size with a handler, 3 would bring 16 KB page 6 into window 2; it stays at page 0 here.
    gs_write_port(0, 3);
    EXPECT_EQ(gs_ports.gs_page, 3);
    EXPECT_EQ(read_page(2), 0u);
}

// RAM page 1 is the 16 KB pages 2 and 3, and window 1 holds page 3 as well. A store at 0xC000
// therefore appears at 0x4000 without any copying.
TEST_F(Board, RamPageOneSharesItsUpperHalfWithWindowOne) {
    gs_write_port(0, 1);
    gs_write_byte(0xC000, 0x77);
    EXPECT_EQ(gs_read_byte(0x4000), 0x77);
}

TEST_F(Board, WordStoresSplitAtWindowEnds) {
    // The two bytes need separate window lookups: 0xAA belongs to window 0 at offset 0x3FFF and
    // 0xBB to window 1 at offset 0.
    gs_store_word(0x3FFF, 0xBBAA);
    EXPECT_EQ(gs_page_byte(GS_PAGE_SINK, 0x3FFF), 0xAA) << "low byte into ROM window 0: the sink";
    EXPECT_EQ(gs_read_byte(0x4000), 0xBB);
    EXPECT_EQ(gs_read_byte(0x3FFF), 0x00);
    gs_write_port(0, 1);
    gs_store_word(0xFFFF, 0xDDCC);
    EXPECT_EQ(gs_page_byte(3, 0x3FFF), 0xCC);
    EXPECT_EQ(gs_page_byte(GS_PAGE_SINK, 0), 0xDD) << "the high byte wraps to 0x0000, ROM";
    EXPECT_EQ(gs_read_byte(0x0000), 0x00);
}

// Byte reads from 0x6000 to 0x7FFF latch, and bits 8 and 9 of the address pick the channel. For
// 0x7D80 the high byte 0x7D has low bits 01, which is channel 2. Addresses just outside the range
// and in the other windows leave the DACs alone.
TEST_F(Board, ReadsLatchTheDacBlockTheyFallIn) {
    // The byte at each address of window 1 names its address.
    for (uint32_t a = 0x4000; a < 0x8000; ++a) gs_write_byte(a, uint8_t(a ^ (a >> 8)));
    const struct {
        uint16_t address;
        int channel;  // 1-4, 0 none
    } cases[] = {{0x5FFF, 0}, {0x6000, 1}, {0x60FF, 1}, {0x6100, 2}, {0x6200, 3}, {0x63FF, 4},
                 {0x6400, 1}, {0x7D80, 2}, {0x7FFF, 4}, {0x4000, 0}, {0x8000, 0}, {0xE000, 0},
                 {0x2000, 0}, {0xFFFF, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // 0x11 is the filler for a channel that was not latched; none of the bytes latched in this
        // test has that value.
        std::memset(gs_dac, 0x11, sizeof gs_dac);
        uint8_t v = gs_load_byte_dac(c.address);
        EXPECT_EQ(v, gs_read_byte(c.address));
        for (int ch = 1; ch <= 4; ++ch) EXPECT_EQ(gs_dac[ch - 1], ch == c.channel ? v : 0x11) << "channel " << ch;
        // The plain reads and the writes latch nothing.
        std::memset(gs_dac, 0x11, sizeof gs_dac);
        gs_read_byte(c.address);
        gs_load_byte(c.address);
        gs_read_word(c.address);
        gs_load_word(c.address);
        gs_write_byte(c.address, v);
        gs_store_byte(c.address, v);
        // This also stores a 0 at the next address. After the case 0x5FFF, for example, 0x6000
        // holds 0, which is why the expected sample is the value read and not one worked out from
        // the address pattern.
        gs_store_word(c.address, v);
        for (uint8_t d : gs_dac) EXPECT_EQ(d, 0x11);
    }
    // A word read latches both bytes, each into its own channel.
    std::memset(gs_dac, 0x11, sizeof gs_dac);
    // The word crosses from channel 1's block into channel 2's. The low byte is still 0x9F (0xFF ^
    // 0x60); the byte at 0x6100 became 0 through the word stores above, so w is 0x009F.
    uint16_t w = gs_load_word_dac(0x60FF);
    EXPECT_EQ(gs_dac[0], uint8_t(w));
    EXPECT_EQ(gs_dac[1], uint8_t(w >> 8));
}

TEST_F(Board, ReadsAbove8000NeverLatchWhateverIsPaged) {
    gs_write_byte(0x6000, 0x42);
    // On a 128 KB card these values show the ROM, three RAM pages and an absent page.
    for (uint8_t page : {0, 1, 2, 4, 5}) {
        gs_write_port(0, page);
        std::memset(gs_dac, 0x11, sizeof gs_dac);
        // Steps of 0x100 visit each block once, so the low address bits run through the numbers of
        // all four channels.
        for (uint32_t a = 0x8000; a < 0x10000; a += 0x100) gs_load_byte_dac(a);
        for (uint8_t d : gs_dac) EXPECT_EQ(d, 0x11) << "page " << int(page);
    }
    // Page 1's upper half is window 1's page: 0xE000 reads the byte of 0x6000.
    gs_write_port(0, 1);
    EXPECT_EQ(gs_load_byte_dac(0xE000), 0x42);
    EXPECT_EQ(gs_dac[0], 0x11);
}

// The card's ports by number: the effect of OUT and IN and what IN delivers.
struct PortCase {
    uint8_t port;
    uint8_t status, page, volume0;  // before
    uint8_t value;                  // OUT value; A before an IN
    int in_result;                  // -1: A unchanged
    uint8_t status_after_out, status_after_in;
};

TEST_F(Board, CardPortsZeroToFifteenBothWays) {
    // In the status, bit 7 is the data flag and bit 0 the command flag. Ports 2, 3 and 5 change
    // their flag on OUT and IN alike. Port 4 reads the flags with 0x40 added, so 0x81 gives 0xC1.
    // Port 10 sets bit 7 to the inverse of page bit 0, and port 11 copies bit 5 of volume 0 into
    // bit 0: 0x20 sets it, 0x1F clears it.
    const PortCase cases[] = {
        // port status page vol0 value  IN     after OUT  after IN
        {0, 0x81, 0, 0, 0x00, 0x40, 0x81, 0x81},
        {1, 0x81, 0, 0, 0x12, 0x5C, 0x81, 0x81},  // IN: the command
        {2, 0x81, 0, 0, 0x12, 0x3D, 0x01, 0x01},  // IN: the data, clears the data flag
        {3, 0x01, 0, 0, 0x66, 0x40, 0x81, 0x81},
        {4, 0x81, 0, 0, 0x00, 0xC1, 0x81, 0x81},
        {4, 0x00, 0, 0, 0x00, 0x40, 0x00, 0x00},
        {5, 0x81, 0, 0, 0x00, 0x40, 0x80, 0x80},
        {10, 0x80, 3, 0, 0x00, 0x40, 0x00, 0x00},  // bit 0 of the page set: flag clear
        {10, 0x00, 2, 0, 0x00, 0x40, 0x80, 0x80},
        {11, 0x00, 0, 0x20, 0x00, 0x40, 0x01, 0x01},
        {11, 0x01, 0, 0x1F, 0x00, 0x40, 0x00, 0x00},
        {12, 0x81, 0, 0, 0x9A, -1, 0x81, 0x81},
        {15, 0x81, 0, 0, 0x9A, -1, 0x81, 0x81},
    };
    for (const PortCase& c : cases) {
        for (uint8_t mirror : {uint8_t(0x00), uint8_t(0xF0)}) {
            uint8_t p = uint8_t(c.port | mirror);
            SCOPED_TRACE("port " + std::to_string(p));
            // Runs before each access, because the access before it may have changed the flags or
            // A. 0x5C and 0x3D are the command and data bytes the table expects from ports 1 and
            // 2.
            auto prepare = [&] {
                gs_ports = GsPorts{};
                gs_ports.gs_status = c.status;
                gs_ports.gs_page = c.page;
                gs_ports.gs_volumes[0] = c.volume0;
                gs_ports.gs_command = 0x5C;
                gs_ports.gs_input_data = 0x3D;
                gs_set_af(c.value, 0);
            };
            prepare();
            gs_out_port_handlers[p]();
            EXPECT_EQ(gs_ports.gs_status, c.status_after_out) << "OUT";
            if (c.port == 3) {
                EXPECT_EQ(gs_ports.gs_output_data, c.value);
            }
            prepare();
            gs_write_port(p, c.value);
            EXPECT_EQ(gs_ports.gs_status, c.status_after_out) << "switch OUT";
            prepare();
            gs_in_port_handlers[p]();
            EXPECT_EQ(gs_a(), c.in_result < 0 ? c.value : c.in_result) << "IN";
            EXPECT_EQ(gs_ports.gs_status, c.status_after_in) << "IN";
            // The switch form of IN decodes the full low byte, so the mirror 0xF0 would not name
            // the port there. OUT accepts mirrors in both forms.
            if (mirror == 0) {
                prepare();
                // The function has no A to leave alone, so where the table handler keeps A it
                // returns the idle bus.
                EXPECT_EQ(gs_read_port(0xAB, p), c.in_result < 0 ? GS_IDLE_BUS : c.in_result) << "switch IN";
                EXPECT_EQ(gs_ports.gs_status, c.in_result < 0 ? c.status : c.status_after_in) << "switch IN";
            }
        }
    }
}

TEST_F(Board, VolumePortsSixToNine) {
    for (uint8_t port = 6; port <= 9; ++port) {
        SCOPED_TRACE(int(port));
        gs_ports = GsPorts{};
        gs_set_af(0xFF, 0);
        gs_out_port_handlers[port]();
        EXPECT_EQ(gs_ports.gs_volumes[port - 6], 0x3F) << "masked to six bits";
        gs_write_port(port, 0x21);
        EXPECT_EQ(gs_ports.gs_volumes[port - 6], 0x21);
        // IN stores the idle bus, masked: the channel is silenced.
        gs_in_port_handlers[port | 0x10]();
        EXPECT_EQ(gs_a(), GS_IDLE_BUS);
        EXPECT_EQ(gs_ports.gs_volumes[port - 6], 0);
        // A value other than 0 is needed again, or the clearing by the switch form of IN would not
        // show.
        gs_ports.gs_volumes[port - 6] = 9;
        EXPECT_EQ(gs_read_port(0, port), GS_IDLE_BUS);
        EXPECT_EQ(gs_ports.gs_volumes[port - 6], 0);
    }
}

// Low bytes 12-255 through the switch form: the idle bus, nothing changed,
// even where the fast form's low nibble would name a port with an effect.
TEST_F(Board, SwitchFormReadAbovePortElevenIsTheIdleBus) {
    for (uint32_t low = 12; low < 256; ++low) {
        gs_ports = GsPorts{};
        gs_ports.gs_status = 0x81;
        gs_ports.gs_volumes[0] = 33;
        gs_ports.gs_input_data = 0x3D;
        // The latches set above give a wrong decode something to change: 0x12 taken as port 2
        // would clear bit 7 of the status, and 0x16 taken as port 6 would clear volume 0.
        GsPorts before = gs_ports;
        EXPECT_EQ(gs_read_port(0, uint8_t(low)), GS_IDLE_BUS) << low;
        EXPECT_EQ(std::memcmp(&before, &gs_ports, sizeof gs_ports), 0) << low;
    }
}

// Both sides of the protocol: the Spectrum's #BB and #B3 on a Pentagon and
// the card's ports 1-5.
TEST_F(Board, HostAndCardShareTheTwoFlags) {
    set_up_machine(MODEL_PENTAGON);
    gs_enabled = 1;
    gs_hle = 0;
    // An IN on the card's side through its handler table; the byte arrives in A.
    auto card_in = [](uint8_t port) {
        gs_in_port_handlers[port]();
        return gs_a();
    };
    // The host sees bits 1 to 6 set, with the data flag in bit 7 and the command flag in bit 0:
    // 0x7E for none, 0xFF for both.
    EXPECT_EQ(read_port(0x00BB), 0x7E) << "both flags clear";
    write_port(0x12B3, 0x44);  // decoded by the low byte alone
    write_port(0x34BB, 0x21);
    EXPECT_EQ(read_port(0xFFBB), 0xFF) << "both flags set";
    EXPECT_EQ(card_in(4), 0xC1);
    EXPECT_EQ(card_in(1), 0x21);
    EXPECT_EQ(card_in(2), 0x44);
    EXPECT_EQ(read_port(0x00BB), 0x7F) << "port 2 took the data flag";
    card_in(5);
    EXPECT_EQ(read_port(0x00BB), 0x7E) << "port 5 took the command flag";
    gs_set_af(0x65, 0);
    // The data flag serves both directions: the card's OUT to port 3 sets the same bit 7 that the
    // host's write to #B3 set before, and here the host's read clears it.
    gs_out_port_handlers[3]();
    EXPECT_EQ(read_port(0x00BB), 0xFE);
    EXPECT_EQ(card_in(4), 0xC0);
    EXPECT_EQ(read_port(0x00B3), 0x65);
    EXPECT_EQ(read_port(0x00BB), 0x7E) << "reading #B3 clears the data flag";
    // Again with the flag clear: the same byte, the flag stays clear.
    EXPECT_EQ(read_port(0x00B3), 0x65);
    EXPECT_EQ(gs_ports.gs_status, 0x00);
}

// Even with the card enabled, this model must not decode #BB and #B3, so both writes leave the
// latches at 0.
TEST_F(Board, SinclairModelsHaveNoCardPorts) {
    set_up_machine(MODEL_SINCLAIR, SUBMODEL_128K);
    gs_enabled = 1;
    write_port(0x00BB, 0x21);
    write_port(0x00B3, 0x44);
    EXPECT_EQ(gs_ports.gs_command, 0);
    EXPECT_EQ(gs_ports.gs_status, 0);
}

// A main T-state is worth 1440 units, divided by the factor while turbo is active: 1440 / 3 = 480.
// The factor is ignored while it is off, as the case {0, 4} shows.
TEST(GsCostTable, UnitsPerMainTStateByTurbo) {
    const struct {
        uint8_t active, factor;
        int32_t per_tstate;
    } cases[] = {{0, 2, 1440}, {0, 4, 1440}, {1, 2, 720}, {1, 3, 480}, {1, 4, 360}};
    for (const auto& c : cases) {
        turbo_active = c.active;
        turbo_factor = c.factor;
        build_gs_cost_table();
        for (int t : {0, 1, 4, 23, 255}) EXPECT_EQ(gs_cost_table[t], t * c.per_tstate) << int(c.factor) << " " << t;
    }
    // The turbo settings and the table are globals outside a fixture, so they are put back for the
    // tests that follow.
    turbo_active = 0;
    turbo_factor = 2;
    build_gs_cost_table();
    EXPECT_EQ(gs_cost_table[4], 5760);
    EXPECT_EQ(gs_cost_table[23], 33120);
}

// The signature is the sum of each ROM byte times the next one: 6 + 15 + 77 = 98. The second poke
// sits at the last two bytes of the 32 KB ROM, so the last pair must be included. The sum holds as
// long as the rest of the ROM is 0.
TEST_F(Board, RomSignatureSumsProductsOfNeighbours) {
    gs_rom_poke(0x0000, {2, 3, 5});
    gs_rom_poke(0x7FFE, {7, 11});
    identify_gs_rom();
    EXPECT_EQ(gs_rom_signature, 2u * 3 + 3 * 5 + 7 * 11);
}

}  // namespace
