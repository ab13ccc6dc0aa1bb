/*
 * Passes port reads and writes straight to the platform layer, with require_host_ports as the call
 * that asks for a range and ends the program when it is refused. The PCI and critical-section
 * routines are stubs that keep their callers working.
 */
#include "frontend/host_hardware.h"

#include "frontend/fatal_error.h"
#include "platform/host_ports.h"

#include <cstdio>

void out_host_port_byte(uint16_t port, uint8_t value) { host_port_out8(port, value); }
void out_host_port_word(uint16_t port, uint16_t value) { host_port_out16(port, value); }
void out_host_port_dword(uint16_t port, uint32_t value) { host_port_out32(port, value); }
uint8_t in_host_port_byte(uint16_t port) { return host_port_in8(port); }
uint16_t in_host_port_word(uint16_t port) { return host_port_in16(port); }

void require_host_ports(uint16_t first, uint16_t count, const std::string& option) {
    std::string error;
    if (host_ports_acquire(first, count, error)) return;
    char range[32];
    if (count == 1) std::snprintf(range, sizeof range, "port %04X", first);
    else std::snprintf(range, sizeof range, "ports %04X-%04X", first, unsigned(first + count - 1));
    fatal_error(option + " needs access to host I/O " + range + ": " + error +
                " (run as root, or switch " + option + " off)");
}


void begin_host_critical_section() {}
void end_host_critical_section() {}

std::string pci_video_card_name;
std::string pci_sound_card_name;
uint8_t pci_sound_card_found = 0;

bool detect_pci_bios() { return false; }
void scan_pci_bus() {}
void identify_video_card() { pci_video_card_name.clear(); }
void identify_sound_card() { pci_sound_card_name.clear(); }

void init_pci_detect() {
    pci_sound_card_found = 0;
    // detect_pci_bios answers false, so the steps below don't run and the card names keep their
    // values.
    if (!detect_pci_bios()) return;
    scan_pci_bus();
    identify_video_card();
    identify_sound_card();
}

uint8_t ess_detect = 1, ess_dma = 0, ess_filter = 0, ess_filter_on = 0;
void set_ess_defaults() {
    ess_detect = 1;  // ESSDETECT's action sets it, so the key table has no default for it
    // The result of find_config_key is dereferenced unchecked, so these three names must stay in
    // the key table.
    for (const char* key : {"ESSDMA", "ESSFILTER", "ESS_FILTER"}) apply_config_key_default(*find_config_key(key));
}
