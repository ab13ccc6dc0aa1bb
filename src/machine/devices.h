// Devices behind the machine's ports: CMOS clock, serial port, IDE disk,
// cache, turbo and keyboard LEDs.
#pragma once
#include <cstdint>
#include <string>

#include "frontend/files.h"
#include "frontend/settings.h"

// CMOS clock: 64 registers; 0-13 are the clock, 14-63 plain memory.
extern uint8_t cmos_ram[64];
// The cmos.dat the ROM-set loader read; empty when the model has none.
extern std::string cmos_file_path;
extern uint8_t cmos_index;  // register selected through #DFF7
// Clock registers 0-13 of cmos_index, from the host's local time now.
uint8_t read_cmos_data();
uint8_t to_cmos_bcd(uint8_t value);

// Serial port: the host UART at com_base.
constexpr uint16_t SERIAL_RING_SIZE = 1024;
struct SerialRing {
    uint8_t data[SERIAL_RING_SIZE];
    uint16_t read_position, write_position;  // empty when equal
};
extern SerialRing serial_rx_ring;
extern uint8_t uart_dlab;
void write_serial_port(uint8_t reg, uint8_t value);
uint8_t read_serial_port(uint8_t reg);
// Start-up: access to the host UART for MODEM (fatal when refused) and, with
// UART_BUF, its register set-up.
void prepare_host_serial_port();
// Gives the host UART back the state it had before start-up.
void restore_host_serial_port();

// The KAY-1024's IDE disk, emulated from an image of 512-byte sectors; its
// geometry is hdd_heads and hdd_sectors (HDDHEADS, HDDSECS).
constexpr uint32_t IDE_BUFFER_SECTORS = 256;
struct IdeDisk {
    uint8_t sector;
    uint8_t count[2];      // [0] live count, [1] as written
    uint16_t cylinder;
    uint8_t head;
    uint8_t command = 0xFF;
    uint8_t status = 0x50;
    uint8_t end_sector;
    uint32_t position;     // 16-bit words of the current transfer
    uint32_t transfer_words;  // words the current transfer holds
    uint8_t latch;
    uint8_t latch_pending;  // the last word's high byte is still to be read
    uint8_t error;         // the current read went beyond the image
    uint8_t buffer[IDE_BUFFER_SECTORS * 512];
};
extern IdeDisk ide;
// The disk image (open for the whole run, read only) and its identify block.
extern DataFile hdd_file;
extern uint8_t ide_identify[512];
// Start-up with HDD on the KAY-1024: opens HDDFILE (an image file or a block
// device, read only) and reads HDDIDFILE into ide_identify. REALHDD is
// refused, with HDDFILE named as the way to use a real drive.
void open_hdd_image();
void close_hdd_image();
void write_ide_register(uint8_t low, uint8_t value);
uint8_t read_ide_register(uint8_t low, uint8_t result);

// Pentagon cache RAM at 0000 (page 36, and 52 for a 32 KB cache).
extern uint8_t cache_paged;
void page_cache_in();
void page_cache_out();

// Turbo: the CPU clock times turbo_factor; turbo_active is 1 while it runs.
extern uint8_t turbo_active;
// What T-states of normal speed are multiplied by: the factor while turbo is on.
inline uint32_t turbo_scale() { return turbo_active ? turbo_factor : 1; }
// Pentagon, Profi and KAY-1024 (with turbo_port_switch): factor 2, 3 or 4, 0 = off.
void switch_turbo(uint8_t factor);
void switch_turbo_scorpion(bool on);

// Host keyboard LEDs (USELED): bit 0 Scroll Lock, 1 Num Lock, 2 Caps Lock.
extern uint8_t keyboard_led_state;
// Where the LED class devices live; tests point it elsewhere.
extern std::string keyboard_led_root;
void set_keyboard_leds(uint8_t leds);
// Puts the LEDs back as they were before the first change.
void restore_keyboard_leds();
// Called when a menu or the monitor opens; the LEDs keep their state.
void prepare_leds_for_menu();
