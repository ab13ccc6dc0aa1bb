// The General Sound board around the card's CPU: its memory seen through
// four 16 KB windows, the DAC latches that capture what the CPU reads from
// 0x6000-0x7FFF, the card-side ports 0-15, reset and unit initialisation.
#pragma once
#include <cstdint>

constexpr uint32_t GS_PAGE_BYTES = 0x4000;
constexpr uint32_t GS_PAGE_SINK = 128;    // receives the writes of ROM and absent windows
constexpr uint32_t GS_PAGE_ABSENT = 129;  // what a 128 KB card shows for pages 5-15
constexpr uint8_t GS_IDLE_BUS = 0x40;

// 130 pages of 16 KB: the ROM (pages 0-1), RAM, the sink and the absent page.
extern uint8_t gs_memory[130 * GS_PAGE_BYTES];
// Offset in gs_memory of the page each window shows, for reads (and
// fetches) and for writes.
extern uint32_t gs_read_windows[4];
extern uint32_t gs_write_windows[4];
// The last sample latched for DAC channels 1-4 (0x80 is the middle level).
extern uint8_t gs_dac[4];
extern uint32_t gs_int_period;  // card T-states per interrupt (320)

// Every address is taken modulo 65,536: the window is bits 14-15, so a
// register slot whose upper half is not 0 still indexes inside the page.
inline uint32_t gs_read_offset(uint32_t address) { return gs_read_windows[(address >> 14) & 3] + (address & 0x3FFF); }
inline uint32_t gs_write_offset(uint32_t address) { return gs_write_windows[(address >> 14) & 3] + (address & 0x3FFF); }

// 1-4 for the DAC channel whose block holds the address, 0 elsewhere: the
// four 256-byte blocks from 0x6000, repeated every 0x400 bytes to 0x7FFF.
inline uint32_t gs_dac_channel(uint32_t address) {
    return (address & 0xE000) == 0x6000 ? ((address >> 8) & 3) + 1 : 0;
}

// Plain reads: the monitor's, the disassembler's and the handlers' that
// latch nothing.
inline uint8_t gs_read_byte(uint32_t address) { return gs_memory[gs_read_offset(address)]; }
// A word whose bytes share a window is one lookup; at a window's last byte
// each byte goes through its own window.
inline bool gs_word_in_one_window(uint32_t address) { return (address & 0x3FFF) != 0x3FFF; }
inline uint16_t gs_read_word(uint32_t address) {
    if (gs_word_in_one_window(address)) {
        const uint8_t* p = gs_memory + gs_read_offset(address);
        return uint16_t(p[0] | p[1] << 8);
    }
    return uint16_t(gs_read_byte(address) | gs_read_byte(address + 1) << 8);
}
inline uint8_t gs_load_byte(uint32_t address) { return gs_read_byte(address); }
inline uint16_t gs_load_word(uint32_t address) { return gs_read_word(address); }
// The read that latches: a byte read in a DAC block becomes that channel's sample.
inline uint8_t gs_load_byte_dac(uint32_t address) {
    uint8_t v = gs_read_byte(address);
    if ((address & 0xE000) == 0x6000) gs_dac[(address >> 8) & 3] = v;
    return v;
}
// Words from 0x5FFF to 0x7FFF touch a DAC block and latch byte by byte.
inline uint16_t gs_load_word_dac(uint32_t address) {
    if (((address - 0x5FFF) & 0xFFFF) > 0x2000) return gs_read_word(address);
    uint32_t low = gs_load_byte_dac(address);
    return uint16_t(low | gs_load_byte_dac(address + 1) << 8);
}
// Writes never latch; a ROM or absent window sends them to the sink.
inline void gs_write_byte(uint32_t address, uint8_t value) { gs_memory[gs_write_offset(address)] = value; }
inline void gs_store_byte(uint32_t address, uint8_t value) { gs_write_byte(address, value); }
// Each byte through its own window when the word crosses a window end.
inline void gs_store_word(uint32_t address, uint16_t value) {
    if (gs_word_in_one_window(address)) {
        uint8_t* p = gs_memory + gs_write_offset(address);
        p[0] = uint8_t(value);
        p[1] = uint8_t(value >> 8);
        return;
    }
    gs_write_byte(address, uint8_t(value));
    gs_write_byte(address + 1, uint8_t(value >> 8));
}

void gs_map_read_window(uint32_t window, uint32_t page);
void gs_map_write_window(uint32_t window, uint32_t page);
// Windows 2 and 3 read the absent page and write to the sink.
void gs_map_absent_page();

// The card's ports, fast form: entry p for IN A,(n) / OUT (n),A and their
// (C) forms with the port's low byte p; OUT takes A, IN leaves its result
// in A. Filled by port AND 15.
using GsPortHandler = void (*)();
extern GsPortHandler gs_in_port_handlers[256];
extern GsPortHandler gs_out_port_handlers[256];
// 16 IN handlers, then 16 OUT handlers, in port order.
extern const GsPortHandler gs_port_handler_table[32];

// Switch form, for the (C) forms with other registers and the snapshot
// loader. The read decodes the low byte exactly.
uint8_t gs_read_port(uint8_t high, uint8_t low);

void reset_gs();
// Unit initialisation: runs before the configuration is read, which may
// then install another page handler for GSMEM.
void init_gs_board();
// Sum of the products of consecutive ROM bytes, kept by identify_gs_rom.
extern uint32_t gs_rom_signature;
