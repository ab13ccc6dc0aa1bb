// The run loops against the plain pass at every boundary: the loops skip
// the boundary work between events and add HALTs in bulk, which must give
// the state the passes give, at every line event and every frame end.
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "cpu/contention.h"
#include "cpu/dispatch.h"
#include "cpu/exact.h"
#include "cpu/memory.h"
#include "cpu/registers.h"
#include "frontend/settings.h"
#include "frontend/tui.h"
#include "machine/devices.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "machine/main_loop.h"
#include "machine/main_loop_body.h"
#include "machine/paging.h"
#include "machine/startup.h"
#include "machine_fixture.h"
#include "media/disk_images.h"
#include "monitor/monitor_state.h"
#include "platform/host_keyboard.h"
#include "sound/gs/gs.h"

namespace {

constexpr uint32_t at(uint32_t page) { return page * PAGE_SIZE; }
constexpr uint32_t FRAMES = 3;

// What the program and the card can tell apart, taken at a line event or
// (with the RAM) at a frame end.
using Point = std::vector<uint64_t>;

Point take_point(bool with_ram) {
    Point p = {cpu.bc, cpu.de, cpu.hl, cpu.af, cpu.sp, cpu.ix, cpu.iy, cpu.pc, cpu.i, cpu.r,
               uint32_t(cpu.tstates), cpu.iff1, cpu.iff2, cpu.im, m1_count, memptr, int_inhibit,
               uint32_t(gs_budget), gs_cpu.pc, uint32_t(gs_cpu.tstates), gs_int_count, frame_counter,
               trdos_active, nmi_request, line_index, ui_key_script_left()};
    p.insert(p.end(), read_page_table, read_page_table + 32);
    if (!with_ram) return p;
    uint64_t h = 1469598103934665603ull;  // FNV-1a over RAM pages 0-7
    for (uint32_t k = 0; k < 8 * PAGE_SIZE; ++k) h = (h ^ memory[k]) * 1099511628211ull;
    p.push_back(h);
    return p;
}

std::vector<Point> trace;
void record_line() { trace.push_back(take_point(false)); }

template <LoopModel M, bool WITH_GS>
void pass_by_pass() {
    while (run_pass<M, WITH_GS, PassKind::RUN>()) {
    }
}

struct Case {
    const char* name;
    uint8_t model, submodel, beta, gs;
    void (*loop)();       // the loop the configuration selects
    void (*reference)();  // the same loop, one full pass per boundary
    uint32_t origin;      // where the program goes
    std::vector<uint8_t> program;
    uint32_t pc;
    int32_t start;
    std::function<void()> extra = {};
};

// ISR at 0x0038 of the ROM page at 0x0000: count frames at 0x9000, EI, RET.
// NMI at 0x0066: RETN.
void write_handlers() {
    static const uint8_t isr[] = {0xF5, 0x3A, 0x00, 0x90, 0x3C, 0x32, 0x00, 0x90, 0xF1, 0xFB, 0xC9};
    uint32_t rom = read_page_table[0];
    std::memcpy(memory + rom + 0x38, isr, sizeof isr);
    memory[rom + 0x66] = 0xED;
    memory[rom + 0x67] = 0x45;
}

void start(const Case& c) {
    set_start_up_defaults();
    no_sound = 1;
    machine_model = c.model;
    machine_submodel = c.submodel;
    beta128_enabled = c.beta;
    gs_enabled = c.gs;
    gs_hle = 0;
    finish_start_up();
    prepare_main_loop();
    if (c.gs) reset_gs();
    std::memset(memory, 0, MEMORY_PAGES * PAGE_SIZE);
    write_handlers();
    for (size_t k = 0; k < c.program.size(); ++k) write_byte(uint32_t(c.origin + k), c.program[k]);
    cpu.pc = c.pc;
    cpu.sp = 0xBF00;
    cpu.im = 1;
    cpu.iff1 = cpu.iff2 = 0;
    cpu.tstates = c.start;
    m1_count = 0;
    gs_budget = 0;
    frame_counter = 0;
    line_renderer = record_line;
    if (c.extra) c.extra();
    // The line events the frame has passed already are done.
    uint32_t scale = turbo_active ? turbo_factor : 1;
    while (line_index < OUTPUT_LINES_FULL && line_event_times[line_index] * scale <= uint32_t(cpu.tstates)) ++line_index;
    next_line_event = (line_index < OUTPUT_LINES_FULL ? line_event_times[line_index] : LINE_EVENT_NONE) * scale;
}

// Line events of the first frame whose boundary changes what may be
// skipped after it: a breakpoint set at `act_breakpoint` and taken away
// again, a simple NMI, a TR-DOS boot of a disk with a boot file (TR-DOS
// jumps back to where the program was), and a monitor request, served at
// the next line event. Every monitor opened sets pc to #3D00 (where the
// ROMs jump back to the program, TR-DOS after LD A,#55, so that a hook run
// before that instruction shows) and asks for a Magic NMI from its menu.
uint32_t act_breakpoint;
// Left pending at the line event after the NMI's and after the boot's.
uint8_t nmi_left, boot_left;
const std::vector<KeyChord> MONITOR_KEYS = [] {
    std::vector<KeyChord> keys;
    for (int k = 0; k < 12; ++k)
        keys.insert(keys.end(), {{VK_MENU, '4'}, {VK_RETURN}, {'3'}, {'D'}, {'0'}, {'0'}, {VK_RETURN},  // PC
                                 {VK_F1}, {VK_DOWN}, {VK_DOWN}, {VK_DOWN}, {VK_RETURN},                  // NMI
                                 {VK_ESCAPE}});
    return keys;
}();
constexpr size_t KEYS_PER_MONITOR = 13;

void record_line_and_act() {
    record_line();
    if (frame_counter != 0) return;
    switch (line_index) {
    case 60:
    case 90:
        breakpoint_map[act_breakpoint] = line_index == 60;
        check_breakpoints_armed();
        break;
    case 120:
        nmi_request = 1;
        nmi_kind = NMI_SIMPLE;
        break;
    case 121: nmi_left = nmi_request; break;
    case 151: boot_left = trdos_boot_pending; break;
    case 150: {
        uint8_t jump[] = {0xC3, uint8_t(cpu.pc), uint8_t(cpu.pc >> 8)};
        std::memcpy(memory + at(PAGE_ROM_TRDOS), jump, sizeof jump);
        scl_boot_length = 1;
        trdos_boot_pending = 1;
        break;
    }
    case 200: monitor_request = 1; break;
    default: break;
    }
}

// One frame through the loop, or through the pass at every boundary.
void run_one_frame(const Case& c, bool by_pass) {
    if (!by_pass) return run_frames(1);
    stop_at_frame = frame_counter + 1;
    c.reference();
    stop_at_frame = 0;
}

std::vector<Point> run_case(const Case& c, bool by_pass) {
    start(c);
    EXPECT_EQ(select_main_loop(), c.loop);
    trace.clear();
    for (uint32_t f = 0; f < FRAMES; ++f) {
        run_one_frame(c, by_pass);
        trace.push_back(take_point(true));
    }
    return trace;
}

// A delay pattern for the contended pages, put back to zeros afterwards.
struct ContentionPattern {
    ContentionPattern() {
        for (uint32_t t = 0; t < CONTENTION_TABLE_SIZE; ++t) set_contention_delay(t, uint8_t(t % 8 < 6 ? 6 - t % 8 : 0));
    }
    ~ContentionPattern() { init_contention_table(); }
};

class RunAhead : public MachineTest {
protected:
    void SetUp() override {
        build_dispatch_tables();
        if (!opcode_table[0]) GTEST_SKIP() << "skipped: instruction set not built yet";
    }
    ~RunAhead() override {
        std::memset(breakpoint_map, 0, sizeof breakpoint_map);
        clear_ui_key_script();
        scl_boot_length = 0;
    }

    // Each run as the machine has it (no delay in the contention table: the
    // loops run stretches), then with a delay pattern, which only tests
    // write (the loops run pass by pass and look the delays up).
    template <class F>
    static void with_and_without_delays(F each_run) {
        each_run();
        ContentionPattern pattern;
        each_run();
    }

    static void expect_same(const Case& c) {
        SCOPED_TRACE(c.name);
        std::vector<Point> fast = run_case(c, false);
        std::vector<Point> reference = run_case(c, true);
        ASSERT_EQ(fast.size(), reference.size());
        for (size_t k = 0; k < fast.size(); ++k) {
            SCOPED_TRACE(k);
            ASSERT_EQ(fast[k], reference[k]);
        }
    }
};

#define LOOP(M, GS) pass_by_pass<LoopModel::M, GS>

const std::vector<uint8_t> EI_HALT_LOOP = {0xFB, 0x76, 0x18, 0xFD};  // EI; HALT; JR to the HALT
const std::vector<uint8_t> DI_HALT = {0xF3, 0x76};

TEST_F(RunAhead, HaltLoopsMatchThePassAtEveryBoundary) {
    const Case cases[] = {
        {"48K, RAM", MODEL_SINCLAIR, SUBMODEL_48K, 0, 0, run_loop_sinclair, LOOP(SINCLAIR, false), 0x8000,
         EI_HALT_LOOP, 0x8000, 100},
        {"48K, contended RAM", MODEL_SINCLAIR, SUBMODEL_48K, 0, 0, run_loop_sinclair, LOOP(SINCLAIR, false), 0x6000,
         EI_HALT_LOOP, 0x6000, 101},
        {"48K with the card, whose CPU catches up at its ports", MODEL_SINCLAIR, SUBMODEL_48K, 0, 1,
         run_loop_sinclair, LOOP(SINCLAIR, false), 0x8000, EI_HALT_LOOP, 0x8000, 100},
        {"48K, DI; HALT across frame ends", MODEL_SINCLAIR, SUBMODEL_48K, 0, 0, run_loop_sinclair,
         LOOP(SINCLAIR, false), 0x6000, DI_HALT, 0x6000, 5},
        {"128K with Beta 128", MODEL_SINCLAIR, SUBMODEL_128K, 1, 0, run_loop_sinclair_beta,
         LOOP(SINCLAIR_BETA, false), 0x8000, EI_HALT_LOOP, 0x8000, 0},
        {"Pentagon", MODEL_PENTAGON, 0, 0, 0, run_loop_pentagon, LOOP(PENTAGON, false), 0x8000, EI_HALT_LOOP, 0x8000,
         40},
        {"Pentagon, DI; HALT", MODEL_PENTAGON, 0, 0, 0, run_loop_pentagon, LOOP(PENTAGON, false), 0x8000, DI_HALT,
         0x8000, 71000},
        {"Pentagon with the card's CPU", MODEL_PENTAGON, 0, 0, 1, run_loop_pentagon_gs, LOOP(PENTAGON, true), 0x8000,
         EI_HALT_LOOP, 0x8000, 40},
        {"Pentagon in turbo x2", MODEL_PENTAGON, 0, 0, 1, run_loop_pentagon_gs, LOOP(PENTAGON, true), 0x8000,
         EI_HALT_LOOP, 0x8000, 40, [] { switch_turbo(2); }},
        {"Scorpion, odd T-state", MODEL_SCORPION, 0, 0, 0, run_loop_scorpion, LOOP(SCORPION, false), 0x8000,
         EI_HALT_LOOP, 0x8000, 41},
        {"Scorpion with the card's CPU", MODEL_SCORPION, 0, 0, 1, run_loop_scorpion_gs, LOOP(SCORPION, true), 0x8000,
         EI_HALT_LOOP, 0x8000, 41},
        {"48K, EI in a loop without HALT", MODEL_SINCLAIR, SUBMODEL_48K, 0, 0, run_loop_sinclair,
         LOOP(SINCLAIR, false), 0x8000, {0xFB, 0x3E, 0x00, 0x18, 0xFB}, 0x8000, 100},
        {"Pentagon, EI in a loop without HALT", MODEL_PENTAGON, 0, 0, 0, run_loop_pentagon, LOOP(PENTAGON, false),
         0x8000, {0xFB, 0x3E, 0x00, 0x18, 0xFB}, 0x8000, 100},
        {"Scorpion, EI in a loop in RAM", MODEL_SCORPION, 0, 0, 0, run_loop_scorpion, LOOP(SCORPION, false), 0x8000,
         {0xFB, 0x3E, 0x00, 0x18, 0xFB}, 0x8000, 100},
        {"KAY-1024", MODEL_KAY, 0, 0, 0, run_loop_kay, LOOP(KAY, false), 0x8000, EI_HALT_LOOP, 0x8000, 40},
        {"Profi with the card's CPU", MODEL_PROFI, 0, 0, 1, run_loop_profi_gs, LOOP(PROFI, true), 0x8000,
         EI_HALT_LOOP, 0x8000, 40},
    };
    with_and_without_delays([&] {
        for (const Case& c : cases) expect_same(c);
    });
}

// What has to go one boundary at a time: pending NMIs, a held reset, a
// breakpoint set, a TR-DOS boot waiting, a HALT whose hook pages another ROM
// in, the counter moved back by turbo inside an instruction.
TEST_F(RunAhead, BoundaryWorkThatCannotBeSkipped) {
    const Case cases[] = {
        {"simple NMI during HALT", MODEL_SINCLAIR, SUBMODEL_128K, 0, 0, run_loop_sinclair, LOOP(SINCLAIR, false),
         0x8000, EI_HALT_LOOP, 0x8001, 5000,
         [] {
             nmi_request = 1;
             nmi_kind = NMI_SIMPLE;
         }},
        {"Magic NMI the plain 48K never takes", MODEL_SINCLAIR, SUBMODEL_48K, 0, 0, run_loop_sinclair,
         LOOP(SINCLAIR, false), 0x8000, EI_HALT_LOOP, 0x8001, 5000,
         [] {
             nmi_request = 1;
             nmi_kind = NMI_MAGIC;
         }},
        {"Magic NMI on the Pentagon", MODEL_PENTAGON, 0, 0, 0, run_loop_pentagon, LOOP(PENTAGON, false), 0x8000,
         EI_HALT_LOOP, 0x8001, 5000, [] { nmi_request = 1; }},
        {"Scorpion NMI waiting for the program to leave the ROM", MODEL_SCORPION, 0, 0, 0, run_loop_scorpion,
         LOOP(SCORPION, false), 0x8000, EI_HALT_LOOP, 0x0100, 5000,
         [] {
             uint32_t rom = read_page_table[0];
             static const uint8_t jump[] = {0x00, 0x00, 0xC3, 0x00, 0x80};  // NOP; NOP; JP #8000
             std::memcpy(memory + rom + 0x100, jump, sizeof jump);
             nmi_request = 1;
         }},
        {"held reset, 48K", MODEL_SINCLAIR, SUBMODEL_48K, 0, 0, run_loop_sinclair, LOOP(SINCLAIR, false), 0x8000,
         EI_HALT_LOOP, 0x8000, 40, [] { reset_held = 1; }},
        {"held reset, Pentagon", MODEL_PENTAGON, 0, 0, 0, run_loop_pentagon, LOOP(PENTAGON, false), 0x8000,
         EI_HALT_LOOP, 0x8000, 40, [] { reset_held = 1; }},
        {"breakpoint elsewhere", MODEL_PENTAGON, 0, 0, 0, run_loop_pentagon, LOOP(PENTAGON, false), 0x8000,
         EI_HALT_LOOP, 0x8000, 40, [] { breakpoint_map[0x1234] = 1; }},
        {"TR-DOS boot that cannot be served", MODEL_PENTAGON, 0, 0, 0, run_loop_pentagon, LOOP(PENTAGON, false),
         0x8000, EI_HALT_LOOP, 0x8000, 40, [] { trdos_boot_pending = 1; }},
        {"HALT at 0x3D2F of the 48K ROM", MODEL_PENTAGON, 0, 0, 0, run_loop_pentagon, LOOP(PENTAGON, false), 0x8000,
         {}, 0x3D2F, 5000,
         [] {
             map_read_bank0(at(PAGE_ROM_48));
             memory[at(PAGE_ROM_48) + 0x3D2F] = 0x76;
             memory[at(PAGE_ROM_TRDOS) + 0x3D30] = 0x76;  // TR-DOS runs a NOP, then halts
         }},
        {"HALT in RAM with TR-DOS paged", MODEL_SINCLAIR, SUBMODEL_48K, 1, 0, run_loop_sinclair_beta,
         LOOP(SINCLAIR_BETA, false), 0x8000, EI_HALT_LOOP, 0x8001, 5000,
         [] {
             map_read_bank0(at(PAGE_ROM_TRDOS));
             trdos_active = 1;
         }},
        {"turbo off moves the counter back into the window", MODEL_PENTAGON, 0, 0, 0, run_loop_pentagon,
         LOOP(PENTAGON, false), 0x8000,
         {0xFB, 0x01, 0xFD, 0x1F, 0xED, 0x78, 0x76, 0x18, 0xFD},  // EI; LD BC,#1FFD; IN A,(C); HALT
         0x8000, 20,
         [] {
             turbo_port_switch = 1;
             switch_turbo(2);
             cpu.tstates = 20;  // IN starts at 34, outside the window, and ends at 17 + 12
         }},
    };
    for (const Case& c : cases) expect_same(c);
}

// A program in RAM that calls into 0x3D00 of the 48K ROM and returns: the
// hook pages TR-DOS in and out inside the stretches between events.
TEST_F(RunAhead, TrdosRomCallsInsideAStretch) {
    auto basic_rom = [] {
        map_read_bank0(at(PAGE_ROM_48));
        write_handlers();
        memory[at(PAGE_ROM_TRDOS) + 0x3D00] = 0xC9;  // RET
    };
    const std::vector<uint8_t> calls = {0xFB, 0xCD, 0x00, 0x3D, 0x18, 0xFB};  // EI; CALL #3D00; JR
    const Case cases[] = {
        {"48K with Beta 128", MODEL_SINCLAIR, SUBMODEL_48K, 1, 0, run_loop_sinclair_beta, LOOP(SINCLAIR_BETA, false),
         0x8000, calls, 0x8000, 100, basic_rom},
        {"Pentagon", MODEL_PENTAGON, 0, 0, 0, run_loop_pentagon, LOOP(PENTAGON, false), 0x8000, calls, 0x8000, 100,
         basic_rom},
        {"Profi", MODEL_PROFI, 0, 0, 0, run_loop_profi, LOOP(PROFI, false), 0x8000, calls, 0x8000, 100, basic_rom},
        {"Scorpion", MODEL_SCORPION, 0, 0, 0, run_loop_scorpion, LOOP(SCORPION, false), 0x8000, calls, 0x8000, 100,
         [basic_rom] {
             basic_rom();
             scorpion_rom_bit = 1;
         }},
        // Left by TR-DOS code that paged the 128K ROM in: the program's #7FFD
        // write pages TR-DOS back in under it, which the next hook undoes.
        {"128K with Beta 128, TR-DOS paged in by #7FFD in RAM", MODEL_SINCLAIR, SUBMODEL_128K, 1, 0,
         run_loop_sinclair_beta, LOOP(SINCLAIR_BETA, false), 0x8000,
         {0x01, 0xFD, 0x7F, 0x3E, 0x10, 0xED, 0x79, 0x3A, 0x00, 0x00, 0x18, 0xFE},  // OUT (C),#10; LD A,(0); JR $
         0x8000, 100,
         [] {
             memory[at(PAGE_ROM_TRDOS)] = 0x55;
             trdos_active = 1;
         }},
    };
    for (const Case& c : cases) expect_same(c);
}

// A busy program whose stretches run through the threaded dispatch: plain
// bodies, the exact twins start-up patched in, the prefixed tables, a port
// write that pages bank 3, a border OUT, DD DD (which holds the interrupt
// off), LDIR, a HALT reached inside a stretch in odd frames, and turbo
// switched on and off by IN A,(#FD) inside a stretch where the models have
// the port (the limit moves from inside an instruction's body). The
// stretches run the line events' boundaries themselves; in the first frame
// some of those boundaries change the limit (record_line_and_act). In the
// third the program pages its own bank in at #C000 and overwrites itself.
TEST_F(RunAhead, BusyStretchesMatchThePassAtEveryBoundary) {
    const std::vector<uint8_t> busy = {
        0xFB,                    // start: EI
        0x21, 0x00, 0xC0,        // LD HL,#C000
        0x06, 0x10,              // LD B,16
        0x70,                    // inner: LD (HL),B
        0x34,                    // INC (HL)
        0x23,                    // INC HL
        0xC5, 0xD1,              // PUSH BC; POP DE
        0x80,                    // ADD A,B
        0x4E,                    // LD C,(HL)
        0x10, 0xF7,              // DJNZ inner
        0x3A, 0x00, 0x90,        // LD A,(#9000)   the frames the ISR counted
        0xE6, 0x07,              // AND 7
        0xF6, 0x10,              // OR #10
        0x01, 0xFD, 0x7F,        // LD BC,#7FFD
        0xED, 0x79,              // OUT (C),A      bank A at #C000, the 48K ROM
        0xD3, 0xFE,              // OUT (#FE),A
        0xDD, 0xDD, 0x23,        // DD DD INC IX
        0xDD, 0x21, 0x00, 0x91,  // LD IX,#9100
        0xDD, 0x77, 0x01,        // LD (IX+1),A
        0xCB, 0xCE,              // SET 1,(HL)
        0x11, 0x00, 0x92,        // LD DE,#9200
        0x21, 0x00, 0x90,        // LD HL,#9000
        0x01, 0x08, 0x00,        // LD BC,8
        0xED, 0xB0,              // LDIR
        0x3A, 0x00, 0x90,        // LD A,(#9000)
        0x0F,                    // RRCA
        0x30, 0x01,              // JR NC,+1
        0x76,                    // HALT           in odd frames
        0x3E, 0x7F, 0xDB, 0xFD,  // LD A,#7F; IN A,(#FD)   turbo x2
        0x3E, 0x1F, 0xDB, 0xFD,  // LD A,#1F; IN A,(#FD)   turbo off
        0x18, 0xBB,              // JR start
    };
    // The ISR and the code at #3D00 in every ROM page the paging may put
    // at 0x0000, the line events' actions with the breakpoint on the
    // LD A,(#9000) after DJNZ.
    auto roms = [](uint32_t origin) {
        return [origin] {
            uint32_t bank0 = read_page_table[0];
            const uint8_t rom_3d00[] = {0xC3, uint8_t(origin), uint8_t(origin >> 8)};  // JP origin
            const uint8_t trdos_3d00[] = {0x3E, 0x55, 0xC3, uint8_t(origin), uint8_t(origin >> 8)};
            for (uint32_t page = PAGE_ROM_128; page <= PAGE_ROM_EXTRA + 1; ++page) {
                read_page_table[0] = page > PAGE_ROM_EXTRA ? bank0 : at(page);
                write_handlers();
                if (page == PAGE_ROM_TRDOS) std::memcpy(memory + read_page_table[0] + 0x3D00, trdos_3d00, 5);
                else std::memcpy(memory + read_page_table[0] + 0x3D00, rom_3d00, 3);
            }
            read_page_table[0] = bank0;
            turbo_port_switch = 1;
            act_breakpoint = origin + 15;
            line_renderer = record_line_and_act;
            set_ui_key_script(MONITOR_KEYS);
        };
    };
    const Case cases[] = {
        {"48K, contended RAM", MODEL_SINCLAIR, SUBMODEL_48K, 0, 0, run_loop_sinclair, LOOP(SINCLAIR, false), 0x6000,
         busy, 0x6000, 100, roms(0x6000)},
        {"128K", MODEL_SINCLAIR, SUBMODEL_128K, 0, 0, run_loop_sinclair, LOOP(SINCLAIR, false), 0x8000, busy, 0x8000,
         100, roms(0x8000)},
        {"128K with Beta 128, contended RAM", MODEL_SINCLAIR, SUBMODEL_128K, 1, 0, run_loop_sinclair_beta,
         LOOP(SINCLAIR_BETA, false), 0x4000, busy, 0x4000, 100, roms(0x4000)},
        {"Pentagon", MODEL_PENTAGON, 0, 0, 0, run_loop_pentagon, LOOP(PENTAGON, false), 0x8000, busy, 0x8000, 100,
         roms(0x8000)},
        {"Pentagon with the card's CPU", MODEL_PENTAGON, 0, 0, 1, run_loop_pentagon_gs, LOOP(PENTAGON, true), 0x8000,
         busy, 0x8000, 100, roms(0x8000)},
        {"Scorpion", MODEL_SCORPION, 0, 0, 0, run_loop_scorpion, LOOP(SCORPION, false), 0x8000, busy, 0x8000, 100,
         roms(0x8000)},
        {"Scorpion with the card's CPU", MODEL_SCORPION, 0, 0, 1, run_loop_scorpion_gs, LOOP(SCORPION, true), 0x8000,
         busy, 0x8000, 100, roms(0x8000)},
        {"Profi", MODEL_PROFI, 0, 0, 0, run_loop_profi, LOOP(PROFI, false), 0x8000, busy, 0x8000, 100, roms(0x8000)},
        {"Profi with the card's CPU", MODEL_PROFI, 0, 0, 1, run_loop_profi_gs, LOOP(PROFI, true), 0x8000, busy,
         0x8000, 100, roms(0x8000)},
        {"KAY-1024", MODEL_KAY, 0, 0, 0, run_loop_kay, LOOP(KAY, false), 0x8000, busy, 0x8000, 100, roms(0x8000)},
    };
    with_and_without_delays([&] {
        for (const Case& c : cases) {
            expect_same(c);
            // The monitor opened at the request and at the breakpoint at least,
            // the NMI was taken, the boot served where there is a Beta 128.
            EXPECT_LE(ui_key_script_left(), MONITOR_KEYS.size() - 2 * KEYS_PER_MONITOR) << c.name;
            EXPECT_EQ(nmi_left, 0) << c.name;
            EXPECT_EQ(boot_left, c.model == MODEL_SINCLAIR && !c.beta) << c.name;
        }
    });
}

// DD CB / FD CB forms inside stretches, which run BIT, RES and SET in place
// and the rest through the tables: BIT on contended and plain RAM, RES and
// SET whose store waits in contended RAM, rotates and the forms that copy
// the result to a register, DD DD and FD FD before the CB form, LD IYH,n and
// LD (IY+d),E (plain on every model), the other (IX+d) forms. Then the same
// where the tables are not as start-up left them: the plain indexed set on
// a model that installs the twins, a DD CB slot or the FD CB slot of a
// test's own (each counts its runs in RAM, so a stretch that skipped it
// would differ).
TEST_F(RunAhead, IndexedBitFormsInStretchesMatchThePass) {
    const std::vector<uint8_t> indexed = {
        0xFB,                          // start: EI
        0xDD, 0x21, 0x00, 0x5B,        // LD IX,#5B00   contended on the Sinclair models
        0xFD, 0x21, 0x00, 0x94,        // LD IY,#9400
        0x06, 0x00,                    // LD B,0
        0xFD, 0xCB, 0x02, 0x5E,        // loop: BIT 3,(IY+2)
        0xDD, 0xCB, 0x01, 0x6E,        // BIT 5,(IX+1)
        0xDD, 0xCB, 0xFF, 0xC6,        // SET 0,(IX-1)
        0xDD, 0xCB, 0x03, 0x8E,        // RES 1,(IX+3)
        0xFD, 0xCB, 0x04, 0xFE,        // SET 7,(IY+4)
        0xFD, 0xCB, 0x04, 0xBE,        // RES 7,(IY+4)
        0xDD, 0xCB, 0x05, 0x16,        // RL (IX+5)
        0xDD, 0xCB, 0x06, 0x38,        // SRL (IX+6),B
        0xFD, 0xCB, 0x07, 0xC7,        // SET 0,(IY+7),A
        0xDD, 0xCB, 0x08, 0x81,        // RES 0,(IX+8),C
        0xDD, 0xCB, 0x09, 0x46,        // BIT 0,(IX+9)
        0xDD, 0xCB, 0x0A, 0x7A,        // BIT 7,(IX+10) in a column other than 6
        0xDD, 0xDD, 0xCB, 0x0B, 0x4E,  // DD DD; BIT 1,(IX+11)
        0xFD, 0xFD, 0xCB, 0x0C, 0xD6,  // FD FD; SET 2,(IY+12)
        0xFD, 0x26, 0x95,              // LD IYH,#95
        0xFD, 0x73, 0x0D,              // LD (IY+13),E
        0xDD, 0x36, 0x0E, 0x77,        // LD (IX+14),#77
        0xDD, 0x34, 0x0F,              // INC (IX+15)
        0xDD, 0x7E, 0x0F,              // LD A,(IX+15)
        0xFD, 0x77, 0x10,              // LD (IY+16),A
        0xFD, 0x21, 0x00, 0x94,        // LD IY,#9400
        0x1C,                          // INC E
        0x10, 0xAC,                    // DJNZ loop
        0x18, 0x9F,                    // JR start
    };
    static std::array<IndexedHandler, 256> plain_ddcb;
    std::copy(std::begin(ddcb_opcode_table), std::end(ddcb_opcode_table), plain_ddcb.begin());
    static IndexedHandler bit_3;
    static OpcodeHandler fdcb;
    auto plain_set = [] { std::copy(plain_ddcb.begin(), plain_ddcb.end(), ddcb_opcode_table); };
    auto own_bit_3 = [] {
        bit_3 = ddcb_opcode_table[0x5E];
        ddcb_opcode_table[0x5E] = [](uint32_t ea) {
            bit_3(ea);
            write_byte(0x9F00, uint8_t(read_byte(0x9F00) + 1));
        };
    };
    auto own_fdcb = [] {
        fdcb = fd_opcode_table[0xCB];
        fd_opcode_table[0xCB] = [] {
            fdcb();
            write_byte(0x9F01, uint8_t(read_byte(0x9F01) + 1));
        };
    };
    const Case cases[] = {
        {"48K, contended RAM", MODEL_SINCLAIR, SUBMODEL_48K, 0, 0, run_loop_sinclair, LOOP(SINCLAIR, false), 0x6000,
         indexed, 0x6000, 100},
        {"128K with Beta 128", MODEL_SINCLAIR, SUBMODEL_128K, 1, 0, run_loop_sinclair_beta,
         LOOP(SINCLAIR_BETA, false), 0x6000, indexed, 0x6000, 100},
        {"Pentagon", MODEL_PENTAGON, 0, 0, 0, run_loop_pentagon, LOOP(PENTAGON, false), 0x6000, indexed, 0x6000, 100},
        {"Pentagon with the card's CPU", MODEL_PENTAGON, 0, 0, 1, run_loop_pentagon_gs, LOOP(PENTAGON, true), 0x6000,
         indexed, 0x6000, 100},
        {"Scorpion", MODEL_SCORPION, 0, 0, 0, run_loop_scorpion, LOOP(SCORPION, false), 0x6000, indexed, 0x6000, 100},
        {"Profi, the plain indexed set", MODEL_PROFI, 0, 0, 0, run_loop_profi, LOOP(PROFI, false), 0x6000, indexed,
         0x6000, 100},
        {"KAY-1024", MODEL_KAY, 0, 0, 0, run_loop_kay, LOOP(KAY, false), 0x6000, indexed, 0x6000, 100},
        {"48K with the plain indexed set", MODEL_SINCLAIR, SUBMODEL_48K, 0, 0, run_loop_sinclair,
         LOOP(SINCLAIR, false), 0x6000, indexed, 0x6000, 100, plain_set},
        {"48K with a DD CB slot of its own", MODEL_SINCLAIR, SUBMODEL_48K, 0, 0, run_loop_sinclair,
         LOOP(SINCLAIR, false), 0x6000, indexed, 0x6000, 100, own_bit_3},
        {"Pentagon with a DD CB slot of its own", MODEL_PENTAGON, 0, 0, 0, run_loop_pentagon, LOOP(PENTAGON, false),
         0x6000, indexed, 0x6000, 100, own_bit_3},
        {"Pentagon with an FD CB of its own", MODEL_PENTAGON, 0, 0, 1, run_loop_pentagon_gs, LOOP(PENTAGON, true),
         0x6000, indexed, 0x6000, 100, own_fdcb},
    };
    with_and_without_delays([&] {
        for (const Case& c : cases) expect_same(c);
        EXPECT_NE(read_byte(0x9F01), 0);  // the last case's FD CB ran
    });
}

// A breakpoint on a HALT opens the monitor at every execution of it, and
// one reached from a stretch of plain instructions opens it too: the same
// keys are used on both ways.
TEST_F(RunAhead, BreakpointsStopWhereThePassStops) {
    const std::vector<uint8_t> nops_halt = {0x00, 0x00, 0x00, 0x00, 0x76};
    for (uint32_t breakpoint : {0x8004u, 0x8002u}) {
        SCOPED_TRACE(breakpoint);
        Case c = {"breakpoint", MODEL_PENTAGON, 0, 0, 0, run_loop_pentagon, LOOP(PENTAGON, false), 0x8000, nops_halt,
                  0x8000, int32_t(FRAME_TSTATES_PENTAGON) - 200,
                  [breakpoint] { breakpoint_map[breakpoint] = 1; }};
        size_t left[2];
        for (int by_pass = 0; by_pass < 2; ++by_pass) {
            start(c);
            set_ui_key_script(std::vector<KeyChord>(60, KeyChord{VK_ESCAPE}));
            run_one_frame(c, by_pass != 0);
            left[by_pass] = ui_key_script_left();
            clear_ui_key_script();
        }
        EXPECT_EQ(left[0], left[1]);
        EXPECT_LT(left[0], 60u);
    }
}

// The monitor's single step runs one HALT: 4 T-states and one M1 cycle.
TEST_F(RunAhead, SingleStepRunsOneHalt) {
    Case c = {"step", MODEL_PENTAGON, 0, 0, 0, run_loop_pentagon, LOOP(PENTAGON, false), 0x8000, DI_HALT, 0x8001,
              5000};
    start(c);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_TRUE((run_pass<LoopModel::PENTAGON, false, PassKind::STEP>()));
        EXPECT_EQ(cpu.tstates, 5000 + 4 * k);
        EXPECT_EQ(m1_count, uint32_t(k));
        EXPECT_EQ(cpu.pc, 0x8001u);
    }
}

}  // namespace
