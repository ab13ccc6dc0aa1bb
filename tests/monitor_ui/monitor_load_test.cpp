// Loading a file from the monitor's F1 menu ends as the same load from the
// frame end's main menu, except that the frame's T-state count runs on, and
// the monitor then shows the loaded machine.
#include <random>

#include "cpu/helpers.h"
#include "frontend/files.h"

#include "machine/frame.h"
#include "machine/paging.h"
#include "machine/ula.h"
#include "media/snapshots.h"
#include "media/tape.h"
#include "media/z80_snapshot.h"
#include "monitor_fixture.h"

namespace {

struct Loaded {
    Z80Registers regs;
    std::vector<uint8_t> ram;
    uint8_t port_7ffd, border, replay_pending, tap_open, paging;
    uint32_t tape_blocks;
    friend std::ostream& operator<<(std::ostream& os, const Loaded& l) {
        return os << std::hex << l.regs.pc << " " << l.regs.sp << " " << l.regs.af << " " << l.regs.r << " " << int(l.regs.im)
                  << int(l.regs.iff1) << int(l.regs.iff2) << " 7ffd " << int(l.port_7ffd) << " border " << int(l.border)
                  << " replay " << int(l.replay_pending) << " tap " << int(l.tap_open) << " paging " << int(l.paging)
                  << " blocks " << l.tape_blocks;
    }
    bool operator==(const Loaded& o) const {
        return same_registers(regs, o.regs) && ram == o.ram && port_7ffd == o.port_7ffd &&
               border == o.border && replay_pending == o.replay_pending && tap_open == o.tap_open &&
               paging == o.paging && tape_blocks == o.tape_blocks;
    }
};

Loaded loaded() {
    Z80Registers regs = cpu;
    regs.tstates = 0;  // compared on its own
    return {regs,          std::vector<uint8_t>(memory, memory + 8 * PAGE_SIZE),
            port_7ffd,     border_colour,
            replay_ports_pending, tap_open,
            paging_enabled, tape_block_count};
}

void randomise_machine(uint32_t seed) {
    std::mt19937 rng(seed);
    for (uint32_t i = 0; i < 8 * PAGE_SIZE; ++i) memory[i] = uint8_t(rng());
    cpu.af = uint32_t(rng());
    cpu.bc = rng() & 0xFFFF, cpu.de = rng() & 0xFFFF, cpu.hl = rng() & 0xFFFF;
    cpu.sp = 0x8000 + (rng() & 0x3FFE);
    cpu.pc = 0x6000 + (rng() & 0x0FFF);
    cpu.im = 1;
    cpu.tstates = 1234;
    port_7ffd = 0x13;
    border_colour = 5;
}

class MonitorLoad : public MonitorTest {
protected:
    void forget_tape() {
        if (tap_open) close_file(tap_file);
        tap_open = 0;
        release_tape_data();
    }
};

TEST_F(MonitorLoad, AsTheFrameEndLoads) {
    randomise_machine(1);
    save_z80(dir.file("s.z80"), false);
    save_sna(dir.file("s.sna"));
    write_file_bytes(dir.file("t.tap"), {19, 0, 0, 0, 'P', 'R', 'O', 'G', ' ', ' ', ' ', ' ', ' ', ' ', 4, 0, 0, 0, 4, 0, 0x55});
    write_file_bytes(dir.file("t.wav"), wav_file(64, 0xC0));
    for (const char* name : {"s.z80", "s.sna", "t.tap", "t.wav"}) {
        SCOPED_TRACE(name);
        randomise_machine(2);
        // The main menu's first item, the file found in the browser by typing its name.
        load_menu_request = 1;
        set_ui_key_script(keys({{ENTER}, typed(name), {ENTER}}));
        end_frame();
        int32_t frame_end_tstates = cpu.tstates;
        Loaded by_frame_end = loaded();
        forget_tape();

        randomise_machine(2);
        // F1, "Snapshot menu", the main menu's "Load Snapshot/Open Tape file".
        session(keys({{F(1), ENTER, ENTER}, typed(name), {ENTER, ESC}}));
        EXPECT_EQ(loaded(), by_frame_end);
        EXPECT_EQ(load_menu_request, 0);
        EXPECT_EQ(replay_ports_pending, 0) << "the paging ports were not replayed";
        if (name[0] == 't') {
            EXPECT_EQ(frame_end_tstates, 0);
            EXPECT_EQ(cpu.tstates, 1234) << "the monitor keeps the frame's count";
        }
        // The view is set up afresh at the loaded PC.
        EXPECT_EQ(register_row(0), "PC =" + format_hex_word(uint16_t(cpu.pc)) + " ");
        EXPECT_EQ(cells(13, 14, 4), format_hex_word(uint16_t(cpu.pc)));
        forget_tape();
    }
    EXPECT_EQ(tape_block_count, 0u);
}

// Nothing chosen: nothing loaded, the view still set up afresh.
TEST_F(MonitorLoad, NothingChosen) {
    randomise_machine(3);
    Loaded before = loaded();
    session({DOWN, F(1), ENTER, ESC, ESC});
    EXPECT_EQ(loaded(), before);
    EXPECT_EQ(monitor_cursors.disasm_line, 0) << "the cursor went home";
}

}  // namespace
