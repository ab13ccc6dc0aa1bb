/*
 * Ends the emulator in two ways: shut_down_emulator releases host resources, writes the CMOS
 * memory back, prints the banner and returns, while quit_emulator only writes the CMOS memory back
 * and leaves through fatal_error.
 */
#include "frontend/shutdown.h"

#include "frontend/fatal_error.h"
#include "frontend/files.h"
#include "frontend/host_hardware.h"
#include "machine/devices.h"
#include "machine/startup.h"
#include "media/tape.h"
#include "platform/host_console.h"
#include "sound/psg_log.h"
#include "sound/real_ay.h"

// Half the length is taken from column 40: the 6 characters of "Bench!" give 40 - 3 = 37 blanks.
// From 80 characters on no blanks are added, since a negative count turned into size_t would ask
// for a huge string.
void write_centered_line(const std::string& text) {
    int blanks = 40 - int(text.size() / 2);
    std::string line = blanks >= 1 ? std::string(size_t(blanks), ' ') : std::string();
    host_write_line(line + text);
}

namespace {

// Only the models whose ROM set loaded cmos.dat write it back.
void write_cmos_back() {
    if (cmos_file_path.empty()) return;
    DataFile cmos;
    cmos.path = cmos_file_path;
    create_file(cmos, 64);
    write_block(cmos, cmos_ram, 1);
    close_file(cmos);
}

}  // namespace

void quit_emulator(const std::string& message) {
    write_cmos_back();
    fatal_error(message);
}

void shut_down_emulator() {
    release_tape_data();
    if (kill_windows) end_host_critical_section();
    set_keyboard_leds(0);
    write_cmos_back();
    if (psg_log_active) close_file(psg_log_file);
    release_work_buffer();
    if (uart_buffered && modem_enabled) restore_host_serial_port();
    if (real_ay_enabled) reset_real_ay();

    write_centered_line("Ferroglyph 1.0 - ZX Spectrum family emulator");
    write_centered_line("Bench!");
    write_centered_line("Z80 core, machines, media and sound by the Ferroglyph developers");
    write_centered_line("General Sound, monitor and assembler by the Ferroglyph developers");
    write_centered_line("Bug reports: the Ferroglyph issue tracker");
    write_centered_line("Source and documentation: README.md beside the program");
}
