// The CPU a monitor works on. The main CPU's monitor and the card's share
// their screen, keys, boxes and assembler; what differs is gathered here:
// the registers, the memory and how it is read and written, the breakpoint
// map, the view and cursors, the single step and the names of the pages.
#pragma once
#include <cstdint>
#include <string>

#include "cpu/registers.h"
#include "monitor/disassembler.h"
#include "monitor/monitor_state.h"

struct MonitorTarget {
    Z80Registers& regs;
    MonitorView& view;
    MonitorCursors& cursors;
    uint32_t& disasm_address;
    uint8_t* breakpoints;  // 65,536 entries
    uint8_t& step_over_planted;
    ByteReader read;
    void (*poke)(uint16_t address, uint8_t value);       // assembled and memory-window bytes
    void (*write_stack_word)(uint16_t address, uint16_t value);
    void (*fold_r)();                                   // pending M1 cycles into R
    void (*find_prev)();                                // disasm_top back one instruction
    void (*set_up_view)();
    void (*step)();  // F7
    // Name of the page that serves reads in 16 KB window 0-3.
    std::string (*page_name)(int window);
};

extern const MonitorTarget main_monitor_target;
extern const MonitorTarget card_monitor_target;

inline uint8_t flags_register(const Z80Registers& regs) { return uint8_t(regs.af >> 8); }
inline uint16_t word_at(const MonitorTarget& t, uint16_t address) {
    return uint16_t(t.read(address) | t.read(uint16_t(address + 1)) << 8);
}

// Names of the pages in the memory-map panel.
std::string main_page_name(int window);
std::string card_page_name(int window);
