#include "sound/real_ay.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "frontend/host_hardware.h"
#include "platform/host_clock.h"

uint32_t real_ay_delay = 500;
uint32_t real_ay_frame_tstates = 71680;
std::string stereo_layout_text = "ACB";
uint8_t emulated_chip_type = 1;

uint8_t real_ay_line_shadow[3];
uint8_t real_ay_latched_register;
uint8_t real_ay_mixer_latched;
uint8_t real_ay_shadow[16];
uint8_t real_ay_queued[16];
uint8_t real_ay_register_map[256];
uint8_t real_ay_mixer_map[256];
uint8_t real_ay_mixer_unmap[256];
RealAyQueueEntry real_ay_queue[REAL_AY_QUEUE_ENTRIES];
uint32_t real_ay_queue_count;

namespace {

constexpr uint32_t MAX_DELAY = 32767;

// Set once start-up holds the ports: a port instruction without the
// kernel's grant would kill the process instead of reporting anything.
bool ports_granted = false;

void out_port(uint16_t port, uint8_t value) {
    if (ports_granted) out_host_port_byte(port, value);
}

const RealAyLine& line_wiring(uint8_t line) {
    if (line == REAL_AY_LINE_BDIR) return real_ay_bdir_line;
    if (line == REAL_AY_LINE_BC1) return real_ay_bc1_line;
    return real_ay_reset_line;
}

// The lines sharing a port keep their bits as last written.
void drive_line(uint8_t line, bool asserted) {
    const RealAyLine& own = line_wiring(line);
    uint8_t byte = uint8_t((asserted ? own.level : own.level ^ own.mask) & own.mask);
    for (uint8_t other = 0; other < 3; ++other) {
        const RealAyLine& wiring = line_wiring(other);
        if (other != line && wiring.port == own.port) byte |= real_ay_line_shadow[other] & wiring.mask;
    }
    out_port(own.port, byte);
    real_ay_line_shadow[line] = byte;
}

// Bits of a level outside its mask never reach the port, so here and in
// the first shadows they do not count.
bool reset_asserted() {
    const RealAyLine& reset = real_ay_reset_line;
    return (real_ay_line_shadow[REAL_AY_LINE_RESET] & reset.mask) == (reset.level & reset.mask);
}

void pulse_bdir() {
    assert_ay_bdir();
    wait_real_ay();
    release_ay_bdir();
}

void empty_queue() {
    real_ay_queue[0].reg = 0xFF;
    real_ay_queue_count = 0;
}

// A full queue goes out early, keeping the last entry for the end mark.
void append_to_queue(uint8_t reg, uint8_t value) {
    if (real_ay_queue_count >= REAL_AY_QUEUE_ENTRIES - 1) flush_real_ay_queue();
    real_ay_queue[real_ay_queue_count] = {reg, value};
    real_ay_queue[++real_ay_queue_count].reg = 0xFF;
}

// A layout's channel at stereo position i: A, B, C as 0, 1, 2.
uint8_t layout_channel(const std::string& layout, size_t i) {
    char c = i < layout.size() ? layout[i] : char('A' + i);
    return uint8_t(((uint8_t(c) & 0xDF) - 0x41) & 3);
}

}  // namespace

void init_real_ay_unit() {
    real_ay_delay = 500;
    real_ay_frame_tstates = 71680;
    stereo_layout_text = "ACB";
    emulated_chip_type = 1;
    real_ay_latched_register = 0;
    real_ay_mixer_latched = 0;
    std::memset(real_ay_shadow, 0, sizeof real_ay_shadow);
    std::memset(real_ay_queued, 0, sizeof real_ay_queued);
    init_real_ay_buffer();
}

void init_real_ay_buffer() {
    set_ay_layouts(stereo_layout_text);
    bool reset_low = (real_ay_reset_line.level & real_ay_reset_line.mask) == 0;
    std::memset(real_ay_line_shadow, reset_low ? 0xFF : 0x00, sizeof real_ay_line_shadow);
    for (RealAyQueueEntry& e : real_ay_queue) e.reg = 0xFF;
    real_ay_queue_count = 0;
}

void prepare_real_ay_ports() {
    ports_granted = false;
    if (!real_ay_enabled) return;
    const uint16_t ports[] = {real_ay_data_port, real_ay_reset_line.port, real_ay_bdir_line.port,
                              real_ay_bc1_line.port};
    for (size_t i = 0; i < 4; ++i)
        if (std::find(ports, ports + i, ports[i]) == ports + i) require_host_ports(ports[i], 1, "REAL_AY");
    ports_granted = true;
}

void set_real_ay_delay(uint32_t count) { real_ay_delay = std::clamp<uint32_t>(count, 1, MAX_DELAY); }

void set_emulated_chip_type(uint8_t type) { emulated_chip_type = type; }

void set_ay_layouts(const std::string& layout) {
    stereo_layout_text = layout;
    uint8_t e[3], r[3];
    for (size_t i = 0; i < 3; ++i) {
        e[i] = layout_channel(stereo_layout_text, i);
        r[i] = layout_channel(real_ay_layout, i);
    }
    // By emulated channel: r[c] is the real channel at c's stereo position.
    for (int i = 0; i < 2; ++i)
        for (int j = i + 1; j < 3; ++j)
            if (e[i] > e[j]) {
                std::swap(e[i], e[j]);
                std::swap(r[i], r[j]);
            }
    int shift[3];
    for (int i = 0; i < 3; ++i) shift[i] = int(r[i]) - int(e[i]);

    for (int reg = 0; reg < 256; ++reg) {
        int n = reg & 0x0F, to = reg;
        if (n <= 5) to = reg + 2 * shift[(reg >> 1) & 3];
        else if (n >= 8 && n <= 10) to = reg + shift[reg & 3];
        real_ay_register_map[reg] = uint8_t(to);
    }
    for (int i = 0; i < 256; ++i) real_ay_mixer_unmap[i] = uint8_t(i);
    for (int v = 0; v < 256; ++v) {
        int to = ((v & 9) << r[0]) + (v & 0xC0) + (((v >> 1) & 9) << r[1]) + (((v >> 2) & 9) << r[2]);
        real_ay_mixer_map[v] = uint8_t(to);
        real_ay_mixer_unmap[uint8_t(to)] = uint8_t(v);
    }
}

// A busy wait in real time, so the bus timing holds on any host; it also
// ends after one clock reading per count, should the clock stand still.
void wait_real_ay() {
    uint64_t span = uint64_t(real_ay_delay) * REAL_AY_NANOS_PER_COUNT;
    uint64_t start = host_nanos();
    for (uint32_t polls = 0; polls < real_ay_delay; ++polls)
        if (host_nanos() - start >= span) return;
}

void assert_ay_bdir() { drive_line(REAL_AY_LINE_BDIR, true); }
void release_ay_bdir() { drive_line(REAL_AY_LINE_BDIR, false); }
void assert_ay_bc1() { drive_line(REAL_AY_LINE_BC1, true); }
void release_ay_bc1() { drive_line(REAL_AY_LINE_BC1, false); }
void assert_ay_reset() {
    drive_line(REAL_AY_LINE_RESET, true);
    real_ay_mixer_latched = 0;
}
void release_ay_reset() { drive_line(REAL_AY_LINE_RESET, false); }
void write_ay_data_port(uint8_t value) { out_port(real_ay_data_port, value); }

void select_real_ay_register(uint8_t reg) {
    if (!real_ay_soft_reset && reset_asserted()) {
        release_ay_reset();
        wait_real_ay();
    }
    for (uint8_t n = 0; n < real_ay_repeat; ++n) {
        assert_ay_bc1();
        write_ay_data_port(real_ay_register_map[reg]);
        pulse_bdir();
    }
    real_ay_mixer_latched = (reg & 0x0F) == 7;
    real_ay_latched_register = reg;
}

void write_real_ay_value(uint8_t value) {
    for (uint8_t n = 0; n < real_ay_repeat; ++n) {
        release_ay_bc1();
        write_ay_data_port(real_ay_mixer_latched ? real_ay_mixer_map[value] : value);
        pulse_bdir();
    }
    if (real_ay_latched_register < 16) real_ay_shadow[real_ay_latched_register] = value;
}

void write_real_ay_register(uint8_t reg, uint8_t value) {
    select_real_ay_register(reg);
    write_real_ay_value(value);
}

uint8_t read_real_ay_register() {
    uint8_t reg = real_ay_latched_register;
    if (real_ay_read_back && (reg < 16 || real_chip_type == emulated_chip_type)) {
        release_ay_bdir();
        assert_ay_bc1();
        wait_real_ay();
        uint8_t value = ports_granted ? in_host_port_byte(real_ay_data_port) : 0xFF;
        return real_ay_mixer_latched ? real_ay_mixer_unmap[value] : value;
    }
    if (!real_ay_read_back && reg < 16) return real_ay_shadow[reg];
    // What the emulated chip answers for a register it does not have.
    return emulated_chip_type ? 0xFF : 0x00;
}

void queue_real_ay_write(uint8_t reg, uint8_t value, uint32_t) {
    if (reg >= 16) return;
    append_to_queue(reg, value);
    real_ay_queued[reg] = value;
}

void flush_real_ay_queue() {
    for (uint32_t i = 0; i < REAL_AY_QUEUE_ENTRIES && real_ay_queue[i].reg != 0xFF; ++i) {
        select_real_ay_register(real_ay_queue[i].reg);
        write_real_ay_value(real_ay_queue[i].value);
    }
    empty_queue();
}

void mute_real_ay() {
    if (!real_ay_enabled) return;
    if (real_ay_buffered) {
        // Sent at once: a menu, the monitor or the end of the program may
        // come before the next frame's flush. The zeros are not the music,
        // so the shadow keeps what restore_real_ay brings back.
        flush_real_ay_queue();
        uint8_t music[16];
        std::memcpy(music, real_ay_shadow, sizeof music);
        for (uint8_t reg = 0; reg < 15; ++reg) append_to_queue(reg, 0);
        flush_real_ay_queue();
        std::memcpy(real_ay_shadow, music, sizeof music);
    } else if (real_ay_soft_reset) {
        for (uint8_t reg = 0; reg < 16; ++reg) {
            assert_ay_bc1();
            write_ay_data_port(reg);
            pulse_bdir();
            release_ay_bc1();
            write_ay_data_port(0);
            pulse_bdir();
        }
    } else {
        assert_ay_reset();
    }
}

void restore_real_ay() {
    if (!real_ay_enabled) return;
    static constexpr uint8_t order[16] = {1, 8, 0, 3, 9, 2, 5, 10, 4, 7, 12, 6, 11, 14, 15, 13};
    uint8_t program_register = real_ay_latched_register;
    if (!real_ay_soft_reset) {
        release_ay_reset();
        wait_real_ay();
    }
    for (uint8_t k = 0; k < 16; ++k) {
        if (real_ay_buffered) append_to_queue(k, real_ay_queued[k]);
        write_real_ay_register(order[k], real_ay_shadow[order[k]]);
    }
    // The program's data writes that follow must reach its own register,
    // not the envelope shape that was sent last.
    if (!real_ay_buffered) select_real_ay_register(program_register);
}

void reset_real_ay() {
    mute_real_ay();
    std::memset(real_ay_shadow, 0, sizeof real_ay_shadow);
}
