/*
 * Emulates peripherals on top of the host: the CMOS clock, the serial port, the IDE disk, the
 * Pentagon cache, the turbo modes and the keyboard LEDs. The serial port and the disk are pairs of
 * register handlers over global state, so the order of accesses counts: a disk read command fills
 * the sector buffer, and later data reads walk through it with a latch for the high byte. The disk
 * image has to be opened and the serial port prepared before that. The turbo switches rescale the
 * running frame's counters and show their state on the Scroll Lock LED.
 */
#include "machine/devices.h"

#include "cpu/memory.h"
#include "cpu/registers.h"
#include "frontend/fatal_error.h"
#include "frontend/host_hardware.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "machine/main_loop.h"
#include "machine/paging.h"
#include "platform/host_clock.h"
#include "sound/gs/gs_timebase.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

uint8_t cmos_ram[64];
std::string cmos_file_path;
uint8_t cmos_index = 63;

SerialRing serial_rx_ring;
uint8_t uart_dlab;

IdeDisk ide;
DataFile hdd_file;
uint8_t ide_identify[512];

uint8_t cache_paged;
uint8_t turbo_active;
uint8_t keyboard_led_state;
std::string keyboard_led_root = "/sys/class/leds";

// ---- CMOS clock ----

uint8_t to_cmos_bcd(uint8_t value) {
    // Bit 2 of register 11 selects binary values; otherwise 37 becomes 3 * 16 + 7 = 0x37.
    if (cmos_ram[11] & 4) return value;
    return uint8_t(((value / 10) % 10) * 16 + value % 10);
}

uint8_t read_cmos_data() {
    // The time and date registers are taken from the host on every read, so what cmos_ram holds at
    // those indexes never shows; other indexes, the alarms among them, do come from cmos_ram.
    HostLocalTime now = host_local_time();
    switch (cmos_index) {
    case 0: return to_cmos_bcd(uint8_t(now.second));
    case 2: return to_cmos_bcd(uint8_t(now.minute));
    case 4: return to_cmos_bcd(uint8_t(now.hour));
    case 6: return uint8_t(now.day_of_week + 1);
    case 7: return to_cmos_bcd(uint8_t(now.day));
    case 8: return to_cmos_bcd(uint8_t(now.month));
    case 9: return to_cmos_bcd(uint8_t(now.year % 100));
    case 10: return uint8_t((cmos_ram[10] & 0x0F) | 0x20);
    case 11: return uint8_t((cmos_ram[11] & 0x04) | 0x02);
    case 12: return 0;
    case 13: return 0x80;
    default: return cmos_ram[cmos_index & 63];
    }
}

// ---- Serial port ----

namespace {

bool serial_ring_empty() { return serial_rx_ring.read_position == serial_rx_ring.write_position; }

// Moves what the host UART has received into the ring. The divisor latch
// hides the receive register while DLAB is set.
void poll_host_uart() {
    if (uart_dlab) return;
    for (int i = 0; i < 16; ++i) {
        if (!(in_host_port_byte(uint16_t(com_base + 5)) & 1)) return;
        // One slot stays unused, because equal positions already mean an empty ring.
        uint16_t next = uint16_t((serial_rx_ring.write_position + 1) % SERIAL_RING_SIZE);
        if (next == serial_rx_ring.read_position) return;  // full: the rest waits in the UART
        serial_rx_ring.data[serial_rx_ring.write_position] = in_host_port_byte(com_base);
        serial_rx_ring.write_position = next;
    }
}

}  // namespace

void write_serial_port(uint8_t reg, uint8_t value) {
    reg &= 7;
    uint16_t port = uint16_t(com_base + reg);
    if (!uart_buffered) return out_host_port_byte(port, value);
    if (reg == 3) {
        uart_dlab = value > 0x7F;
    } else if (reg == 1 && !uart_dlab) {
        // Only the received-data interrupt stays on in the low four bits: 0x0F becomes 0x01. With
        // DLAB set this register holds the divisor's high byte and has to pass unchanged.
        value = uint8_t((value & 0xF0) + 1);
    } else if (reg == 4) {
        value |= 8;
    }
    out_host_port_byte(port, value);
}

uint8_t read_serial_port(uint8_t reg) {
    reg &= 7;
    uint16_t port = uint16_t(com_base + reg);
    if (!uart_buffered) return in_host_port_byte(port);
    poll_host_uart();
    // Polling has already moved received bytes out of the UART, so its own data-ready bit would
    // hide them; bit 0 tells of the ring instead, and the other bits are the host's.
    if (reg == 5) return uint8_t((in_host_port_byte(port) & 0xFE) | (serial_ring_empty() ? 0 : 1));
    if (reg == 0 && !serial_ring_empty() && !uart_dlab) {
        uint8_t v = serial_rx_ring.data[serial_rx_ring.read_position];
        serial_rx_ring.read_position = uint16_t((serial_rx_ring.read_position + 1) % SERIAL_RING_SIZE);
        return v;
    }
    return in_host_port_byte(port);
}

void prepare_host_serial_port() {
    if (!modem_enabled) return;
    require_host_ports(com_base, 8, "MODEM");
    if (!uart_buffered) return;
    // The interrupt-controller masks stay as the kernel keeps them: the ring
    // is filled by polling the line status instead of by the UART's interrupt.
    out_host_port_byte(uint16_t(com_base + 3), 0);
    // The line control write above has cleared DLAB, so the next write reaches the interrupt
    // enable register and not the divisor.
    uart_dlab = 0;
    out_host_port_byte(uint16_t(com_base + 1), 1);
    out_host_port_byte(uint16_t(com_base + 4), 8);
}

void restore_host_serial_port() {
    if (!(modem_enabled && uart_buffered)) return;
    out_host_port_byte(uint16_t(com_base + 1), 0);
    out_host_port_byte(uint16_t(com_base + 4), 0);
}

// ---- IDE disk ----

namespace {

// The image's length in 512-byte sectors; a block device has no file size,
// so the length is taken from the end position.
uint64_t image_sectors() {
    if (!hdd_file.is_open()) return 0;
    off_t here = ftello(hdd_file.handle);
    if (fseeko(hdd_file.handle, 0, SEEK_END) != 0) return 0;
    off_t end = ftello(hdd_file.handle);
    fseeko(hdd_file.handle, here, SEEK_SET);
    return end > 0 ? uint64_t(end) / 512 : 0;
}

bool ide_reading() { return ide.command == 0x20 || ide.command == 0x21; }
bool ide_transfer_open() { return ide.position < ide.transfer_words; }

// The buffer must hold count * 512 bytes, up to 131072 for 256 sectors. It is zeroed first, so
// sectors past the image's end or after a failed seek read as zeros.
void read_image_sectors(uint64_t lba, uint32_t count, uint64_t length) {
    std::memset(ide.buffer, 0, size_t(count) * 512);
    if (lba >= length) return;
    uint64_t available = length - lba;
    uint32_t n = available < count ? uint32_t(available) : count;
    if (fseeko(hdd_file.handle, off_t(lba * 512), SEEK_SET) != 0) return;
    size_t got = std::fread(ide.buffer, 512, n, hdd_file.handle);
    (void)got;  // a short read leaves zeros
}

void start_ide_read() {
    // A sector count of 0 stands for 256, the most one command can ask for.
    uint32_t count = ide.count[0] ? ide.count[0] : 256;
    ide.position = 0;
    ide.transfer_words = count * 256;
    ide.end_sector = uint8_t(ide.sector + count - 1);
    // Sectors count from 1. With 16 heads and 63 sectors, cylinder 1, head 2, sector 3 gives (1 *
    // 16 + 2) * 63 + 3 - 1 = 1136. Sector 0 of cylinder 0, head 0 gives -1, which sets the error
    // bit and reads as zeros.
    int64_t lba = (int64_t(ide.cylinder) * hdd_heads + ide.head) * hdd_sectors + int64_t(ide.sector) - 1;
    uint64_t length = image_sectors();
    ide.error = lba < 0 || uint64_t(lba) + count > length;
    if (lba >= 0)
        read_image_sectors(uint64_t(lba), count, length);
    else
        std::memset(ide.buffer, 0, size_t(count) * 512);
    ide.status = uint8_t(0x58 | ide.error);
}

// Each call hands out the low byte of the next 16-bit word and latches the high byte for port
// 0x11, so the guest has to read port 0x10 first. Past the last word it gives 0xFF and leaves the
// latch alone.
uint8_t next_ide_byte() {
    if (!ide_transfer_open()) return 0xFF;
    const uint8_t* source = ide.command == 0xEC ? ide_identify : ide.buffer;
    uint8_t low = source[2 * ide.position];
    ide.latch = source[2 * ide.position + 1];
    ide.latch_pending = 1;
    ++ide.position;
    if (ide.command != 0xEC) {
        int32_t total = ide.count[1] ? ide.count[1] : 256;
        // Counts the sectors left after the current one: for 3 sectors the register holds 2 from
        // the first word, 1 once 256 words are read, 0 after 512 and still 0 at the end.
        int32_t left = total - 1 - int32_t(ide.position / 256);
        ide.count[0] = uint8_t(left < 0 ? 0 : left);
    }
    if (ide.position == ide.transfer_words) {
        ide.status = uint8_t(0x50 | ide.error);
        if (ide.command != 0xEC) ide.sector = ide.end_sector;
    }
    return low;
}

}  // namespace

void open_hdd_image() {
    if (real_hdd)
        fatal_error("REALHDD is not available: the kernel owns the IDE controller. "
                    "Name the disk in HDDFILE instead (an image file or a block device such as /dev/sdb)");
    if (!hdd_enabled || machine_model != MODEL_KAY) return;
    close_hdd_image();
    struct stat info {};
    if (::stat(hdd_file_name.c_str(), &info) == 0 && S_ISBLK(info.st_mode)) {
        hdd_file.path = hdd_file_name;
        hdd_file.handle = std::fopen(hdd_file_name.c_str(), "rb");
        if (!hdd_file.handle) fatal_error(" Can't load " + hdd_file_name);
        hdd_file.record_size = 512;
    } else {
        hdd_file.path = hdd_file_name;
        open_file_or_fail(hdd_file, 512, hdd_file_name);
    }
    DataFile id;
    id.path = hdd_id_file_name;
    open_file_or_fail(id, 512, hdd_id_file_name);
    std::memset(ide_identify, 0, sizeof ide_identify);
    read_block(id, ide_identify, 1);
    close_file(id);
}

void close_hdd_image() { close_file(hdd_file); }

void write_ide_register(uint8_t low, uint8_t value) {
    switch (low) {
    // count[0] counts down during a transfer, while count[1] keeps the number asked for.
    case 0x50: ide.count[0] = ide.count[1] = value; break;
    case 0x70: ide.sector = value; break;
    // Any cylinder is taken (drive probes write 0xAA and 0x55 here); a read
    // beyond the image reports the error bit.
    case 0x90: ide.cylinder = uint16_t((ide.cylinder & 0xFF00) | value); break;
    case 0xB0: ide.cylinder = uint16_t(value * 256 + (ide.cylinder & 0xFF)); break;
    case 0xD0: ide.head = value & 0x0F; break;
    case 0xF0:
        // Commands other than the two reads and 0xEC are stored without starting a transfer; the
        // data ports then give 0xFF and the status stays as it was.
        ide.command = value;
        if (ide_reading()) {
            start_ide_read();
        } else if (value == 0xEC) {
            ide.position = 0;
            ide.transfer_words = 256;
            ide.error = 0;
            ide.status = 0x58;
        }
        break;
    default: break;  // the data ports: the disk cannot be written
    }
}

uint8_t read_ide_register(uint8_t low, uint8_t result) {
    switch (low) {
    case 0x10: return (ide_reading() || ide.command == 0xEC) ? next_ide_byte() : 0xFF;
    case 0x11:
        if (!(ide_reading() || ide.command == 0xEC)) return 0xFF;
        if (ide_transfer_open()) return ide.latch;
        // The high byte of the last word, once; then the transfer is over.
        if (!ide.latch_pending) return 0xFF;
        ide.latch_pending = 0;
        return ide.latch;
    case 0x50:
        // Before the first word is read both counts are still equal, and the register already
        // shows one less: 3 reads as 2, the value next_ide_byte keeps for the rest of that sector.
        if (ide.count[0] == ide.count[1] && ide_reading()) return uint8_t(ide.count[0] - 1);
        return ide.count[0];
    case 0x70: return ide.sector;
    case 0xF0: return ide.status;
    default: return result;
    }
}

// ---- Pentagon cache ----

void page_cache_in() {
    cache_paged = 1;
    const uint32_t base = 36 * PAGE_SIZE;
    switch (cache_size) {
    case 2:
    case 4:
    case 8: {
        // The cache repeats through all 16 KB: with 4 KB there are 2 blocks, so even entries point
        // to the first and odd entries to the second.
        uint32_t blocks = cache_size / 2;  // 2 KB blocks the cache holds
        for (uint32_t k = 0; k < 8; ++k) read_page_table[k] = write_page_table[k] = base + (k % blocks) * 0x800;
        break;
    }
    case 32: {
        uint8_t page = uint8_t(36 + (port_7ffd & 0x10));
        map_read_bank(0, page);
        map_write_bank(0, page);
        break;
    }
    default:
        map_read_bank(0, 36);
        map_write_bank(0, 36);
        break;
    }
}

void page_cache_out() {
    cache_paged = 0;
    map_read_bank(0, (port_7ffd & 0x10) ? PAGE_ROM_48 : PAGE_ROM_128);
    map_write_bank(0, PAGE_ROM_SINK);
}

// ---- Turbo ----

namespace {

void show_turbo_state() {
    if (turbo_active)
        keyboard_led_state |= 1;
    else
        keyboard_led_state &= 6;
    set_keyboard_leds(keyboard_led_state);
    build_gs_cost_table();
    // The counter, the frame and the line events have moved.
    recheck_at_next_boundary();
}

// The product is formed in 64 bits before dividing. A round_up of den - 1 rounds upwards: 7 at
// factor 2 becomes (7 + 1) / 2 = 4.
int32_t scale_time(int64_t t, uint32_t num, uint32_t den, uint32_t round_up) {
    return int32_t((t * num + round_up) / den);
}

}  // namespace

void switch_turbo(uint8_t factor) {
    // The Profi's high-resolution frame is the base while it is in force.
    uint32_t base = hires_frame_switched ? FRAME_TSTATES_PROFI_HIRES : FRAME_TSTATES_PENTAGON;
    int64_t t = cpu.tstates < 0 ? 0 : cpu.tstates;
    // Taken before turbo_factor is overwritten: a change between two factors rescales by the new
    // over the old, so from 2 to 4 a counter of 1000 becomes 2000. Calling again with the factor
    // in force scales nothing.
    uint32_t f = turbo_factor ? turbo_factor : 2;
    if (factor) {
        if (!turbo_active) {
            cpu.tstates = scale_time(t, factor, 1, 0);
            next_line_event = uint32_t(scale_time(next_line_event, factor, 1, 0));
        } else if (f != factor) {
            cpu.tstates = scale_time(t, factor, f, 0);
            next_line_event = uint32_t(scale_time(next_line_event, factor, f, 0));
        }
        turbo_factor = factor;
        turbo_active = 1;
        frame_length = base * factor;
    } else {
        if (turbo_active) {
            cpu.tstates = scale_time(t, 1, f, f - 1);
            next_line_event = uint32_t(scale_time(next_line_event, 1, f, f - 1));
        }
        turbo_factor = 2;
        turbo_active = 0;
        frame_length = base;
    }
    show_turbo_state();
}

void switch_turbo_scorpion(bool on) {
    uint32_t base = perfect_video ? FRAME_TSTATES_48K : FRAME_TSTATES_SCORPION;
    uint32_t f = turbo_factor ? turbo_factor : 2;
    int64_t t = cpu.tstates < 0 ? 0 : cpu.tstates;
    if (on) {
        if (!turbo_active) {
            cpu.tstates = scale_time(t, f, 1, 0);
            next_line_event = next_line_event * f;
        }
        turbo_active = 1;
        frame_length = base * f;
    } else {
        if (turbo_active) {
            cpu.tstates = scale_time(t + 1, 1, f, 0);
            next_line_event = next_line_event / f;
        }
        turbo_active = 0;
        frame_length = base;
    }
    show_turbo_state();
}

// ---- Keyboard LEDs ----

namespace {

// An empty brightness_path marks an LED that was not found or cannot be written; saved holds the
// text to put back at the end.
struct LedDevice {
    std::string brightness_path;
    std::string saved;
};
LedDevice led_devices[3];  // Scroll Lock, Num Lock, Caps Lock
bool leds_looked_up = false;
bool leds_available = false;
bool leds_saved = false;

void look_up_leds() {
    leds_looked_up = true;
    static const char* suffixes[3] = {"::scrolllock", "::numlock", "::capslock"};
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(keyboard_led_root, ec)) {
        std::string name = entry.path().filename().string();
        for (int i = 0; i < 3; ++i) {
            size_t n = std::strlen(suffixes[i]);
            // The name must end in the suffix with something before it, as in input3::capslock,
            // and the first writable LED of each kind is kept.
            if (name.size() > n && name.compare(name.size() - n, n, suffixes[i]) == 0 &&
                led_devices[i].brightness_path.empty()) {
                std::string path = entry.path().string() + "/brightness";
                // Append mode tests for write access without truncating the file or writing to it.
                std::ofstream probe(path, std::ios::app);
                if (probe) led_devices[i].brightness_path = path;
            }
        }
    }
    for (const LedDevice& d : led_devices) leds_available = leds_available || !d.brightness_path.empty();
    if (!leds_available)
        std::fprintf(stderr, "warning: USELED: no writable keyboard LED under %s; the LEDs stay as they are\n",
                     keyboard_led_root.c_str());
}

void write_led(const LedDevice& d, const std::string& value) {
    if (d.brightness_path.empty()) return;
    std::ofstream out(d.brightness_path);
    out << value << '\n';
}

}  // namespace

void set_keyboard_leds(uint8_t leds) {
    if (!use_keyboard_leds) return;
    if (!leds_looked_up) look_up_leds();
    if (!leds_available) return;
    // The old brightness has to be read before the first write below, or restoring would bring
    // back the emulator's own setting.
    if (!leds_saved) {
        for (LedDevice& d : led_devices) {
            if (d.brightness_path.empty()) continue;
            std::ifstream in(d.brightness_path);
            std::getline(in, d.saved);
            if (d.saved.empty()) d.saved.push_back('0');
        }
        leds_saved = true;
        // Separate from leds_saved, which restore_keyboard_leds clears: the LEDs can be saved
        // several times, but the exit handler is registered once.
        static bool restore_registered = false;
        if (!restore_registered) restore_registered = std::atexit(restore_keyboard_leds) == 0;
    }
    for (int i = 0; i < 3; ++i) write_led(led_devices[i], (leds >> i) & 1 ? "1" : "0");
}

void restore_keyboard_leds() {
    if (leds_saved)
        for (const LedDevice& d : led_devices) write_led(d, d.saved);
    // Forgets the paths as well, so the next set_keyboard_leds searches keyboard_led_root again
    // and saves afresh.
    for (LedDevice& d : led_devices) d = LedDevice{};
    leds_looked_up = leds_available = leds_saved = false;
}

void prepare_leds_for_menu() {}
