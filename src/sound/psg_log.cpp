// PSG and EPSG recordings of the data-port writes, flushed once per frame.
#include "sound/psg_log.h"

#include <cstring>

#include "cpu/dispatch.h"
#include "frontend/settings.h"
#include "machine/devices.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "machine/startup.h"

uint8_t psg_log_active = 0;
uint8_t psg_log_buffer[PSG_LOG_BUFFER_SIZE];
uint32_t psg_log_count = 0;
DataFile psg_log_file;

// The count is cleared even with nothing to write, so the buffer is empty afterwards in either
// case.
static void write_pending_records() {
    if (psg_log_count > 0) write_block(psg_log_file, psg_log_buffer, psg_log_count);
    psg_log_count = 0;
}

void finish_psg_log() {
    if (!psg_log_active) return;
    write_pending_records();
    close_file(psg_log_file);
    psg_log_active = 0;
}

void start_psg_log(const std::string& path, uint8_t header) {
    // A running recording still gets its pending records before its file is closed and replaced.
    finish_psg_log();
    uint8_t head[16] = {};
    if (header == PSG_HEADER_PSG) {
        std::memcpy(head, "PSG\x1A", 4);
    } else {
        std::memcpy(head, "EPSG\x1A", 5);
        if (header == PSG_HEADER_EPSG_MENU) {
            uint32_t frame = frame_length;
            // The turbo factor is divided out to give the frame length at normal speed.
            if (turbo_active && turbo_factor) frame /= turbo_factor;
            head[5] = 0xFF;
            // Lowest byte first: a frame of 71,680 T-states, 0x11800, is stored as 00 18 01 00.
            for (int i = 0; i < 4; ++i) head[6 + i] = uint8_t(frame >> (8 * i));
        } else {
            head[5] = machine_model == MODEL_SINCLAIR ? 0 : 1;
        }
    }
    psg_log_file = DataFile{};
    psg_log_file.path = path;
    create_file(psg_log_file, 1);
    write_block(psg_log_file, head, sizeof head);
    psg_log_active = 1;
    psg_log_count = 0;
}

void append_psg_log_record(uint8_t reg, uint8_t value, uint32_t tstate) {
    if (!psg_log_active) return;
    // Only the chip's registers: 0xFD in a plain PSG file is the format's
    // end-of-music code.
    if (!psg_log_extended && reg >= 16) return;
    // Plain records are register and value; extended ones add the T-state as 24 bits, low byte
    // first. The buffer holds 2,500 of the former or 1,000 of the latter.
    uint32_t size = psg_log_extended ? 5 : 2;
    // A busy frame goes to the file early; the bytes come out the same.
    if (psg_log_count + size > PSG_LOG_BUFFER_SIZE) write_pending_records();
    uint8_t* p = psg_log_buffer + psg_log_count;
    p[0] = reg;
    p[1] = value;
    if (psg_log_extended) {
        p[2] = uint8_t(tstate);
        p[3] = uint8_t(tstate >> 8);
        p[4] = uint8_t(tstate >> 16);
    }
    psg_log_count += size;
}

void flush_psg_log_frame() {
    if (!psg_log_active) return;
    write_pending_records();
    // The marker is as long as the fields it stands among, one byte in plain files and a whole
    // record in extended ones. It is written for frames without register writes too, which keeps
    // the timing.
    static const uint8_t marker[5] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    write_block(psg_log_file, marker, psg_log_extended ? 5 : 1);
}

void start_psg_log_trap() {
    start_psg_log(start_dir + "dump.psg", psg_log_extended ? PSG_HEADER_EPSG_TRAP : PSG_HEADER_PSG);
    exec_ed_nop();
}

void stop_psg_log_trap() {
    if (psg_log_active) {
        // The exit is requested only if a recording was running; otherwise the trap acts as the
        // no-op alone.
        finish_psg_log();
        exit_requested = 1;
    }
    exec_ed_nop();
}
