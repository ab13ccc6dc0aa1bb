// The monitor's single steps against the main loops' passes: the same
// instruction with the same cost, fetch, card charge, frame end, NMI and ROM
// switches; and what a step leaves out (the interrupt window, line drawing).
#include <cstring>

#include "cpu/contention.h"
#include "machine/frame.h"
#include "machine/main_loop_body.h"
#include "machine/paging.h"
#include "monitor/step_executors.h"
#include "monitor_fixture.h"

namespace {

constexpr uint32_t at(uint32_t page) { return page * PAGE_SIZE; }

struct Outcome {
    Z80Registers regs;
    uint32_t m1;
    int32_t budget;
    uint8_t trdos, nmi, kind;
    uint32_t read0, write0, frames;
    uint16_t pulse;
    std::vector<uint8_t> memory_pages;
    Z80Registers card;
};

Outcome outcome() {
    update_r_register();
    return {cpu,
            m1_count,
            gs_budget,
            trdos_active,
            nmi_request,
            nmi_kind,
            read_page_table[0],
            write_page_table[0],
            frame_counter,
            index_pulse_counter,
            std::vector<uint8_t>(memory, memory + 13 * PAGE_SIZE),
            gs_cpu};
}

void expect_same(const Outcome& step, const Outcome& pass) {
    const Z80Registers &a = step.regs, &b = pass.regs;
    EXPECT_EQ(a.pc, b.pc);
    EXPECT_EQ(a.sp, b.sp);
    EXPECT_EQ(a.af, b.af);
    EXPECT_EQ(a.bc, b.bc);
    EXPECT_EQ(a.de, b.de);
    EXPECT_EQ(a.hl, b.hl);
    EXPECT_EQ(a.r, b.r);
    EXPECT_EQ(a.tstates, b.tstates);
    EXPECT_EQ(a.iff1, b.iff1);
    EXPECT_EQ(a.iff2, b.iff2);
    EXPECT_EQ(step.budget, pass.budget);
    EXPECT_EQ(step.trdos, pass.trdos);
    EXPECT_EQ(step.nmi, pass.nmi);
    EXPECT_EQ(step.kind, pass.kind);
    EXPECT_EQ(step.read0, pass.read0);
    EXPECT_EQ(step.write0, pass.write0);
    EXPECT_EQ(step.frames, pass.frames);
    EXPECT_EQ(step.pulse, pass.pulse);
    EXPECT_TRUE(step.memory_pages == pass.memory_pages) << "memory differs";
    EXPECT_EQ(step.card.pc, pass.card.pc);
    EXPECT_EQ(step.card.tstates, pass.card.tstates);
}

struct Machine {
    uint8_t model, submodel;
    bool beta;
};
constexpr Machine SINCLAIR48{MODEL_SINCLAIR, SUBMODEL_48K, false};
constexpr Machine SINCLAIR48_BETA{MODEL_SINCLAIR, SUBMODEL_48K, true};
constexpr Machine PENTAGON{MODEL_PENTAGON, SUBMODEL_128K, false};
constexpr Machine PROFI{MODEL_PROFI, SUBMODEL_128K, false};
constexpr Machine KAY{MODEL_KAY, SUBMODEL_128K, false};
constexpr Machine SCORPION{MODEL_SCORPION, SUBMODEL_128K, false};

struct Executor {
    const char* name;
    void (*step)();
    bool (*pass)();
    Machine machine;
    bool with_card;
};
const Executor executors[] = {
    {"sinclair", step_sinclair, run_pass<LoopModel::SINCLAIR, false, PassKind::RUN>, SINCLAIR48, false},
    {"sinclair_beta", step_sinclair_beta, run_pass<LoopModel::SINCLAIR_BETA, false, PassKind::RUN>, SINCLAIR48_BETA,
     false},
    {"pentagon", step_pentagon, run_pass<LoopModel::PENTAGON, false, PassKind::RUN>, PENTAGON, false},
    {"pentagon_gs", step_pentagon_gs, run_pass<LoopModel::PENTAGON, true, PassKind::RUN>, PENTAGON, true},
    {"profi", step_profi, run_pass<LoopModel::PROFI, false, PassKind::RUN>, PROFI, false},
    {"profi_gs", step_profi_gs, run_pass<LoopModel::PROFI, true, PassKind::RUN>, PROFI, true},
    {"kay", step_kay, run_pass<LoopModel::KAY, false, PassKind::RUN>, KAY, false},
    {"kay_gs", step_kay_gs, run_pass<LoopModel::KAY, true, PassKind::RUN>, KAY, true},
    {"scorpion", step_scorpion, run_pass<LoopModel::SCORPION, false, PassKind::RUN>, SCORPION, false},
    {"scorpion_gs", step_scorpion_gs, run_pass<LoopModel::SCORPION, true, PassKind::RUN>, SCORPION, true},
};

class Steps : public MonitorTest {
protected:
    // The same start twice: `steps` single steps, then one loop pass.
    void compare(const Executor& e, void (*setup)(), int steps = 1) {
        SCOPED_TRACE(e.name);
        use_model(e.machine.model, e.machine.submodel, e.machine.beta);
        setup();
        // A run pass leaves the card to catch up when it can be seen; a step
        // runs it first. Caught up, both must be at the same place.
        for (int i = 0; i < steps; i++) e.step();
        if (e.with_card) gs_catch_up();
        Outcome stepped = outcome();
        use_model(e.machine.model, e.machine.submodel, e.machine.beta);
        setup();
        e.pass();
        if (e.with_card) gs_catch_up();
        expect_same(stepped, outcome());
    }
};

// A card far ahead of the main CPU: no card instruction is due.
void card_ahead() { gs_budget = 1 << 30; }

void registers_at(uint16_t pc, int32_t tstates) {
    std::memset(memory, 0, 13 * PAGE_SIZE);
    cpu = {};
    m1_count = memptr = int_inhibit = 0;
    cpu.pc = pc;
    cpu.sp = 0x9000;
    cpu.tstates = tstates;
    cpu.iff1 = cpu.iff2 = 0;
    cpu.im = 1;
    card_ahead();
    nmi_request = 0;
    frame_counter = 0;
}

// LD A,(8100h): 13 T-states, an odd count for the Scorpion's alignment.
void odd_load_in_ram() {
    registers_at(0x8000, 1000);
    put(0x8000, {0x3A, 0x00, 0x81});
    put(0x8100, {0x5A});
}

TEST_F(Steps, OneInstructionAsTheLoopRunsIt) {
    for (const Executor& e : executors) {
        compare(e, odd_load_in_ram);
        EXPECT_EQ(cpu.pc, 0x8003u);
        EXPECT_EQ(cpu.af & 0xFF, 0x5Au);
        bool scorpion = e.machine.model == MODEL_SCORPION;
        EXPECT_EQ(cpu.tstates, 1000 + (scorpion ? 14 : 13)) << e.name;
        if (e.with_card) {
            // The Scorpion's alignment T-state is charged to the card as well.
            EXPECT_EQ(gs_budget, (1 << 30) - gs_cost_table[13] - (scorpion ? gs_cost_table[1] : 0)) << e.name;
        }
    }
}

// The Sinclair loops fetch through the ULA's contention; so do their steps.
TEST_F(Steps, SinclairStepsFetchContended) {
    auto nop_in_screen_memory = [] { registers_at(0x4000, 14335); };
    set_contention_delay(14335, 6);
    for (const Executor& e : executors) {
        if (e.machine.model != MODEL_SINCLAIR) continue;
        compare(e, nop_in_screen_memory);
        EXPECT_EQ(cpu.tstates, 14335 + 6 + 4) << e.name << ": the fetch was not held off";
    }
    init_contention_table();
}

// A step that meets the frame end runs only the frame end; the next one
// runs the instruction: the two together are one pass of the loop.
TEST_F(Steps, FrameEndAloneThenTheInstruction) {
    auto past_the_frame = [] {
        registers_at(0x8000, 0);
        cpu.tstates = int32_t(frame_length) + 3;
    };
    for (const Executor& e : executors) {
        if (e.with_card) continue;  // the frame end settles the card's account
        SCOPED_TRACE(e.name);
        use_model(e.machine.model, e.machine.submodel, e.machine.beta);
        past_the_frame();
        uint32_t frames = frame_counter;
        e.step();
        EXPECT_EQ(cpu.pc, 0x8000u);
        EXPECT_EQ(frame_counter, frames + 1);
        EXPECT_EQ(cpu.tstates, 3);
        compare(e, past_the_frame, 2);
    }
}

// On the KAY-1024 and Profi the frame end itself takes the interrupt.
TEST_F(Steps, FrameEndWithInterruptsOnWithoutExactTiming) {
    auto frame_end_with_ei = [] {
        registers_at(0x8000, 0);
        cpu.tstates = int32_t(frame_length);
        cpu.iff1 = cpu.iff2 = 1;
    };
    for (const Executor& e : executors) {
        if (e.with_card || (e.machine.model != MODEL_KAY && e.machine.model != MODEL_PROFI)) continue;
        use_model(e.machine.model, e.machine.submodel, e.machine.beta);
        frame_end_with_ei();
        e.step();
        EXPECT_EQ(cpu.pc, 0x0038u) << e.name;
        EXPECT_EQ(read_word(0x8FFE), 0x8000u) << e.name;
        compare(e, frame_end_with_ei, 2);
    }
}

// Unlike the loop, a step never enters the interrupt routine.
TEST_F(Steps, NoInterruptAtTheStartOfAFrame) {
    use_model(MODEL_PENTAGON);
    registers_at(0x8000, 0);
    cpu.iff1 = cpu.iff2 = 1;
    step_pentagon();
    EXPECT_EQ(cpu.pc, 0x8001u);
    EXPECT_EQ(cpu.iff1, 1);
    EXPECT_EQ(cpu.sp, 0x9000u);
}

// HALT with an NMI requested: the return address is the one after the HALT.
TEST_F(Steps, NmiOnAHalt) {
    static uint8_t kind;
    auto halt_with_nmi = [] {
        registers_at(0x8000, 1000);
        put(0x8000, {0x76});
        nmi_request = 1;
        nmi_kind = kind;
    };
    for (const Executor& e : executors) {
        if (e.machine.model == MODEL_SCORPION) continue;  // its own rules, below
        kind = e.machine.model == MODEL_SINCLAIR && !e.machine.beta ? NMI_SIMPLE : NMI_MAGIC;
        compare(e, halt_with_nmi);
        EXPECT_EQ(cpu.pc, 0x0066u) << e.name;
        EXPECT_EQ(read_word(0x8FFE), 0x8001u) << e.name;
        EXPECT_EQ(nmi_request, 0) << e.name;
        if (kind == NMI_MAGIC) {
            EXPECT_EQ(trdos_active, 1) << e.name;
        }
    }
}

TEST_F(Steps, MagicNmiWaitsOnASinclairWithoutBeta128) {
    use_model(MODEL_SINCLAIR, SUBMODEL_48K, false);
    registers_at(0x8000, 1000);
    nmi_request = 1;
    nmi_kind = NMI_MAGIC;
    step_sinclair();
    EXPECT_EQ(cpu.pc, 0x8001u);
    EXPECT_EQ(nmi_request, 1);
}

// The Scorpion takes an NMI in ROM only with #1FFD bit 0, and pages the
// service ROM (or TR-DOS) for one in RAM.
TEST_F(Steps, ScorpionNmiRules) {
    static uint8_t p1ffd;
    static uint16_t pc;
    auto scorpion_nmi = [] {
        registers_at(pc, 1000);
        port_1ffd = p1ffd;
        port_7ffd = 0;
        nmi_request = 1;
        nmi_kind = NMI_SIMPLE;
    };
    const struct {
        uint16_t pc;
        uint8_t p1ffd;
        bool taken;
        uint32_t bank0;
    } cases[] = {
        {0x1000, 0x00, false, 0},
        {0x1000, 0x01, true, 0},
        {0x8000, 0x00, true, PAGE_ROM_EXTRA},
        {0x8000, 0x02, true, PAGE_ROM_TRDOS},
    };
    const Executor& e = executors[8];
    for (const auto& c : cases) {
        pc = c.pc;
        p1ffd = c.p1ffd;
        SCOPED_TRACE(c.pc + c.p1ffd);
        compare(e, scorpion_nmi);
        EXPECT_EQ(nmi_request, c.taken ? 0 : 1);
        EXPECT_EQ(cpu.pc, c.taken ? 0x66u : c.pc + 1u);
        if (c.bank0) {
            EXPECT_EQ(read_page_table[0], at(c.bank0 + scorpion_rom_set));
        }
    }
}

// The Beta 128 interface pages TR-DOS in at 3Dxx from 48K BASIC and out at
// 4000; the plain Sinclair does not.
TEST_F(Steps, TrdosRomSwitches) {
    static uint32_t bank0;
    static uint16_t pc;
    auto nop_before = [] {
        registers_at(pc, 1000);
        map_read_bank0(at(bank0));
        trdos_active = bank0 == PAGE_ROM_TRDOS;
    };
    const struct {
        uint16_t pc;
        uint32_t bank0, after;
    } cases[] = {{0x3CFF, PAGE_ROM_48, PAGE_ROM_TRDOS}, {0x3FFF, PAGE_ROM_TRDOS, PAGE_ROM_48}};
    for (const Executor& e : executors) {
        if (e.machine.model != MODEL_SINCLAIR && e.machine.model != MODEL_PENTAGON) continue;
        for (const auto& c : cases) {
            pc = c.pc;
            bank0 = c.bank0;
            compare(e, nop_before);
            bool switches = e.machine.beta || e.machine.model == MODEL_PENTAGON;
            EXPECT_EQ(read_page_table[0], at(switches ? c.after : c.bank0)) << e.name << " " << c.pc;
            if (switches) {
                EXPECT_EQ(trdos_active, c.after == PAGE_ROM_TRDOS) << e.name;
            }
        }
    }
}

// A step ticks the disk's rotation where the loop draws a line, and leaves
// the line event where it was.
TEST_F(Steps, LineEventOnlyTicksTheDisk) {
    use_model(MODEL_PENTAGON);
    registers_at(0x8000, int32_t(line_event_times[0]));
    index_pulse_counter = 10;
    uint32_t event = next_line_event;
    step_pentagon();
    step_pentagon();
    EXPECT_EQ(index_pulse_counter, 8);
    EXPECT_EQ(next_line_event, event);
    EXPECT_EQ(line_index, 0u);
}

TEST_F(Steps, ExecutorByMachine) {
    const struct {
        Machine machine;
        uint8_t gs, hle;
        void (*want)();
    } cases[] = {
        {SINCLAIR48, 0, 0, step_sinclair},      {SINCLAIR48_BETA, 1, 0, step_sinclair_beta},
        {PENTAGON, 0, 0, step_pentagon},        {PENTAGON, 1, 0, step_pentagon_gs},
        {PENTAGON, 1, 1, step_pentagon},        {PROFI, 1, 0, step_profi_gs},
        {KAY, 0, 0, step_kay},                  {KAY, 1, 0, step_kay_gs},
        {SCORPION, 1, 1, step_scorpion},        {SCORPION, 1, 0, step_scorpion_gs},
    };
    for (const auto& c : cases) {
        machine_model = c.machine.model;
        beta128_enabled = c.machine.beta;
        gs_enabled = c.gs;
        gs_hle = c.hle;
        EXPECT_EQ(main_step_executor(), c.want) << int(c.machine.model) << " " << int(c.gs) << int(c.hle);
    }
}

// With the card's CPU behind, the step runs it first, as the loop does.
TEST_F(Steps, CardInterleaveAsTheLoop) {
    REQUIRE_CARD_CPU();
    auto card_behind = [] {
        odd_load_in_ram();
        gs_enabled = 1;
        reset_gs();
        std::memset(gs_memory, 0, 0x8000);  // NOPs
        gs_budget = -5000;
    };
    for (const Executor& e : executors) {
        if (!e.with_card) continue;
        compare(e, card_behind);
        EXPECT_GT(gs_cpu.pc, 0u) << e.name;
    }
}

// A card breakpoint met in a step's interleave opens the card's monitor
// before the main instruction runs.
TEST_F(Steps, CardBreakpointInTheInterleave) {
    REQUIRE_CARD_CPU();
    odd_load_in_ram();
    gs_enabled = 1;
    reset_gs();
    std::memset(gs_memory, 0, 0x8000);
    gs_breakpoint_map[0x0002] = 1;
    gs_budget = -100000;
    set_ui_key_script({ESC});
    step_pentagon_gs();
    EXPECT_EQ(ui_key_script_left(), 0u) << "the card's monitor did not open";
    EXPECT_EQ(cpu.pc, 0x8003u);
    EXPECT_EQ(monitor_active, 0);
}

}  // namespace
