/*
 * Models the card's memory windows and its port latches. Memory accesses add an offset from the
 * window tables, so selecting a page only rewrites the offsets of windows 2 and 3 and copies no
 * memory. Port effects are templates on the port number, reached either through the handler
 * tables, which exchange data with the card CPU's A, or through the switch functions, which take
 * and return plain values; both routes change the same gs_ports. init_gs_board must run before the
 * handler tables are used, because it fills them.
 */
#include "sound/gs/gs_board.h"

#include <cstring>

#include "frontend/settings.h"
#include "sound/gs/gs.h"
#include "sound/gs/gs_core.h"
#include "sound/gs/gs_run.h"
#include "sound/gs/gs_timebase.h"

uint8_t gs_memory[GS_MEMORY_PAGES * GS_PAGE_BYTES];
uint32_t gs_read_windows[4];
uint32_t gs_write_windows[4];
uint8_t gs_dac[4];
uint32_t gs_int_period = 320;
uint8_t gs_reset_request;
GsPorts gs_ports;
GsPortHandler gs_in_port_handlers[256];
GsPortHandler gs_out_port_handlers[256];
uint32_t gs_rom_signature;

static_assert(GS_MEMORY_PAGES == GS_PAGE_ABSENT + 1);

// The window number wraps to 0-3 but the page is not checked, so callers must pass one below
// GS_MEMORY_PAGES. Page 129 gives offset 0x204000.
void gs_map_read_window(uint32_t window, uint32_t page) { gs_read_windows[window & 3] = page * GS_PAGE_BYTES; }
void gs_map_write_window(uint32_t window, uint32_t page) { gs_write_windows[window & 3] = page * GS_PAGE_BYTES; }

void gs_map_absent_page() {
    for (uint32_t w = 2; w < 4; ++w) {
        gs_map_read_window(w, GS_PAGE_ABSENT);
        // A separate sink page keeps these writes from changing the fill that reads of the absent
        // page return.
        gs_map_write_window(w, GS_PAGE_SINK);
    }
}

namespace {

// A is the first byte of the af slot in memory, which is its low half on a little-endian host.
uint8_t& reg_a() { return reinterpret_cast<uint8_t*>(&gs_cpu.af)[0]; }

void set_data_flag(bool on) { gs_ports.gs_status = uint8_t(on ? gs_ports.gs_status | 0x80 : gs_ports.gs_status & 0x7F); }
void set_command_flag(bool on) { gs_ports.gs_status = uint8_t(on ? gs_ports.gs_status | 0x01 : gs_ports.gs_status & 0xFE); }

// 32 KB page 0 is the ROM in both windows; RAM page p is 16 KB pages 2p
// and 2p + 1; pages the card does not have show the absent page.
template <uint32_t MASK, uint32_t LAST_RAM_PAGE>
void select_page(uint8_t value) {
    // The latch keeps the unmasked value; only the window choice uses the mask. On a 128 KB card
    // 0x13 is latched whole and selects page 3, while 0x17 gives 7, above 4, and shows the absent
    // page.
    gs_ports.gs_page = value;
    uint32_t p = value & MASK;
    if (p == 0) {
        gs_map_read_window(2, 0);
        gs_map_read_window(3, 1);
        gs_map_write_window(2, GS_PAGE_SINK);
        gs_map_write_window(3, GS_PAGE_SINK);
    } else if (p <= LAST_RAM_PAGE) {
        for (uint32_t w = 2; w < 4; ++w) {
            // Page 3 puts 16 KB pages 6 and 7 in windows 2 and 3. The largest page, 63, gives 126
            // and 127, just below the sink.
            gs_map_read_window(w, 2 * p + w - 2);
            gs_map_write_window(w, 2 * p + w - 2);
        }
    } else {
        gs_map_absent_page();
    }
}

// The effects of each port, shared by the fast handlers and the switch form.
template <uint32_t PORT>
void out_effect(uint8_t v) {
    // Ports 2, 5, 10 and 11 ignore v. Port 10 sets the data flag to the inverse of page latch bit
    // 0, and port 11 copies bit 5 of the first volume to the command flag, so a volume of 0x20
    // sets it.
    if constexpr (PORT == 2) set_data_flag(false);
    else if constexpr (PORT == 3) {
        gs_ports.gs_output_data = v;
        set_data_flag(true);
    } else if constexpr (PORT == 5) set_command_flag(false);
    else if constexpr (PORT >= 6 && PORT <= 9) gs_ports.gs_volumes[PORT - 6] = v & 0x3F;
    else if constexpr (PORT == 10) set_data_flag(!(gs_ports.gs_page & 1));
    else if constexpr (PORT == 11) set_command_flag(gs_ports.gs_volumes[0] & 0x20);
}

template <uint32_t PORT>
uint8_t in_effect() {
    // Reading can change state too: port 2 clears the data flag as it hands over the input byte.
    // Port 4 fills the bits between the two flags from the idle bus, so with both flags set it
    // reads 0xC1.
    if constexpr (PORT == 1) return gs_ports.gs_command;
    else if constexpr (PORT == 2) {
        set_data_flag(false);
        return gs_ports.gs_input_data;
    } else if constexpr (PORT == 4) return uint8_t((gs_ports.gs_status & 0x81) | GS_IDLE_BUS);
    else {
        if constexpr (PORT == 3) set_data_flag(true);
        else if constexpr (PORT == 5 || PORT == 10 || PORT == 11) out_effect<PORT>(0);  // they ignore the value
        // The idle bus lands in the volume latch, masked to six bits.
        else if constexpr (PORT >= 6 && PORT <= 9) gs_ports.gs_volumes[PORT - 6] = GS_IDLE_BUS & 0x3F;
        return GS_IDLE_BUS;
    }
}

template <uint32_t PORT>
void gs_in_handler() {
    // The instance for port 12 compiles to nothing and leaves A as it was; the table uses it for
    // ports 12-15.
    if constexpr (PORT < 12) reg_a() = in_effect<PORT>();
}
template <uint32_t PORT>
void gs_out_handler() {
    out_effect<PORT>(reg_a());
}

}  // namespace

void gs_out_page_128k() { select_page<15, 4>(reg_a()); }
void gs_out_page_512k() { select_page<15, 15>(reg_a()); }
void gs_out_page_1m() { select_page<31, 31>(reg_a()); }
void gs_out_page_2m() { select_page<63, 63>(reg_a()); }

// gs_out_handler<1> has no effect, so it also fills the OUT slots of ports 4 and 12-15. Port 0
// starts with the 128 KB page handler.
const GsPortHandler gs_port_handler_table[32] = {
    gs_in_handler<0>,   gs_in_handler<1>,   gs_in_handler<2>,   gs_in_handler<3>,   gs_in_handler<4>,
    gs_in_handler<5>,   gs_in_handler<6>,   gs_in_handler<7>,   gs_in_handler<8>,   gs_in_handler<9>,
    gs_in_handler<10>,  gs_in_handler<11>,  gs_in_handler<12>,  gs_in_handler<12>,  gs_in_handler<12>,
    gs_in_handler<12>,  gs_out_page_128k,   gs_out_handler<1>,  gs_out_handler<2>,  gs_out_handler<3>,
    gs_out_handler<1>,  gs_out_handler<5>,  gs_out_handler<6>,  gs_out_handler<7>,  gs_out_handler<8>,
    gs_out_handler<9>,  gs_out_handler<10>, gs_out_handler<11>, gs_out_handler<1>,  gs_out_handler<1>,
    gs_out_handler<1>,  gs_out_handler<1>,
};

void gs_write_port(uint8_t port, uint8_t value) {
    switch (port & 15) {
    case 0:
        switch (gs_memory_size) {
        case 128: select_page<15, 4>(value); break;
        case 512: select_page<15, 15>(value); break;
        case 1024: select_page<31, 31>(value); break;
        case 2048: select_page<63, 63>(value); break;
        // With any other memory size only the latch changes and the windows stay where they are.
        default: gs_ports.gs_page = value; break;
        }
        break;
    case 2: out_effect<2>(value); break;
    case 3: out_effect<3>(value); break;
    case 5: out_effect<5>(value); break;
    case 6: out_effect<6>(value); break;
    case 7: out_effect<7>(value); break;
    case 8: out_effect<8>(value); break;
    case 9: out_effect<9>(value); break;
    case 10: out_effect<10>(value); break;
    case 11: out_effect<11>(value); break;
    default: break;
    }
}

// Ports above 11 answer with the idle bus and change nothing.
uint8_t gs_read_port(uint8_t, uint8_t low) {
    switch (low) {
    case 0: return in_effect<0>();
    case 1: return in_effect<1>();
    case 2: return in_effect<2>();
    case 3: return in_effect<3>();
    case 4: return in_effect<4>();
    case 5: return in_effect<5>();
    case 6: return in_effect<6>();
    case 7: return in_effect<7>();
    case 8: return in_effect<8>();
    case 9: return in_effect<9>();
    case 10: return in_effect<10>();
    case 11: return in_effect<11>();
    default: return GS_IDLE_BUS;
    }
}

void reset_gs() {
    gs_cpu = Z80Registers{};
    gs_cpu.im = 1;
    gs_map_read_window(0, 0);
    gs_map_write_window(0, GS_PAGE_SINK);
    // Window 1 stays on 16 KB page 3, the upper half of RAM page 1, so selecting page 1 shows the
    // same bytes in windows 1 and 3.
    gs_map_read_window(1, 3);
    gs_map_write_window(1, 3);
    gs_map_read_window(2, 0);
    gs_map_write_window(2, GS_PAGE_SINK);
    gs_map_read_window(3, 1);
    gs_map_write_window(3, GS_PAGE_SINK);
    gs_m1_count = 0;
    // A page latch of 0 agrees with the ROM just mapped into windows 2 and 3. Card memory, gs_dac
    // and the handler tables survive a reset.
    gs_ports = GsPorts{};
}

void init_gs_board() {
    gs_budget = 0;
    gs_reset_with_machine = 1;
    gs_reset_request = 0;
    std::memset(gs_ports.gs_volumes, 0, sizeof gs_ports.gs_volumes);
    std::memset(gs_dac, 0x80, sizeof gs_dac);
    reset_gs();
    gs_int_period = 320;
    std::memset(gs_memory + GS_PAGE_ABSENT * GS_PAGE_BYTES, GS_IDLE_BUS, GS_PAGE_BYTES);
    gs_hle = 0;
    gs_int_count = 0;
    gs_exact_interleave = 0;  // start-up clears the breakpoint maps
    // Each handler repeats every 16 entries, so replacing the page handler for all aliases of port
    // 0 means changing 16 entries: 0x00, 0x10 and on to 0xF0. Running this again restores the 128
    // KB one.
    for (uint32_t p = 0; p < 256; ++p) {
        gs_in_port_handlers[p] = gs_port_handler_table[p & 15];
        gs_out_port_handlers[p] = gs_port_handler_table[16 + (p & 15)];
    }
}

void identify_gs_rom() {
    uint32_t sum = 0;
    // The ROM must already be in pages 0-1. Bytes 2, 3, 4 would add 6 + 12 = 18, so order matters
    // as well as content. The bound stops at the last ROM byte, and the 32,767 products of at most
    // 65,025 fit in 32 bits.
    for (uint32_t a = 0; a + 1 < 2 * GS_PAGE_BYTES; ++a) sum += uint32_t(gs_memory[a]) * gs_memory[a + 1];
    gs_rom_signature = sum;
}
