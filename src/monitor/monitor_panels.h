// The monitor's nine panels on the 80 x 25 text screen. The disassembly,
// stack and memory panels start at disasm_address (gs_disasm_address),
// stack_panel_address and memory_panel_address, store that start as their
// window's top and record their scroll anchors while drawing.
#pragma once
#include <string>

#include "monitor/monitor_target.h"

// Attributes of the panels.
constexpr uint8_t ATTR_PANEL = 0x20;          // black on green
constexpr uint8_t ATTR_SELECTED_FRAME = 0x2E;  // the selected window's frame
constexpr uint8_t ATTR_TITLE = 0x0E;
constexpr uint8_t ATTR_CURSOR = 0x1F;
constexpr uint8_t ATTR_BREAKPOINT = 0x4F;
constexpr uint8_t ATTR_CURSOR_ON_BREAKPOINT = 0x14;
constexpr uint8_t ATTR_FOREIGN_PORT = 0x27;  // a port the model does not have

constexpr uint8_t MARKER = 0x10;  // the PC and SP markers

// The ports panel with the memory map.
void draw_ports_panel(const MonitorTarget& t);
void draw_disasm_panel(const MonitorTarget& t);
void draw_stack_panel(const MonitorTarget& t);
void draw_memory_panel(const MonitorTarget& t);
// WD1793, AY, the registers, and the flags when F changed.
void draw_cpu_panel(const MonitorTarget& t);
void draw_ay_panel();
void draw_wd1793_panel();

// The main CPU's panels by their own names, and the card's.
void draw_ports_panel();
void draw_disasm_panel();
void draw_stack_panel();
void draw_memory_panel();
void draw_cpu_panel();
void gs_draw_ports_panel();
void gs_draw_disasm_panel();
void gs_draw_stack_panel();
void gs_draw_memory_panel();
void gs_draw_cpu_panel();
void gs_draw_ay_panel();
void gs_draw_wd1793_panel();

// Numbers as the panels show them, by number_base: a word or a byte in hex
// or plain decimal, and a byte right-aligned in three in decimal.
std::string panel_word(uint16_t value);
std::string panel_byte(uint8_t value);
std::string panel_byte3(uint8_t value);

// Every cached line and the flags drawn afresh on the next draw.
void forget_drawn_panels(const MonitorTarget& t);
