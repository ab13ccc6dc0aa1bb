// Raw host I/O ports for the options that drive real PC hardware, and the
// PCI detection that runs at program load (it finds nothing here).
#pragma once
#include <cstdint>
#include <string>

#include "frontend/settings.h"

void out_host_port_byte(uint16_t port, uint8_t value);
void out_host_port_word(uint16_t port, uint16_t value);
void out_host_port_dword(uint16_t port, uint32_t value);
uint8_t in_host_port_byte(uint16_t port);
uint16_t in_host_port_word(uint16_t port);

// Asks for ports first .. first + count - 1 on behalf of `option`; a refusal
// ends the program with a message that names the option and the reason.
void require_host_ports(uint16_t first, uint16_t count, const std::string& option);

// KILLWIN (kill_windows): the DOS multitasking hold-off has no counterpart here.
void begin_host_critical_section();
void end_host_critical_section();

// PCI detection: no PCI BIOS is reachable, so every result stays empty.
extern std::string pci_video_card_name;
extern std::string pci_sound_card_name;
extern uint8_t pci_sound_card_found;
bool detect_pci_bios();
void scan_pci_bus();
void identify_video_card();
void identify_sound_card();
void init_pci_detect();

// Sound-card driver options that nothing reads.
extern uint8_t ess_detect, ess_dma, ess_filter, ess_filter_on;
void set_ess_defaults();
