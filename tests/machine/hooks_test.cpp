/*
 * Checks the hooks that swap the ROM at 0x0000 according to where PC is, the acceptance of NMIs
 * per model, and a single step that meets the frame end. Tests set PC, the paging flags and the
 * bottom mapping, call a hook or take_nmi, and then read the page tables and CPU state.
 * trdos_active and the bottom mapping together form the state that the hooks carry from one call
 * to the next, so both are set up to agree before a call and checked after it.
 */
#include "cpu/dispatch.h"
#include "cpu/memory.h"
#include "cpu/registers.h"
#include "machine/devices.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "machine/main_loop.h"
#include "machine/main_loop_body.h"
#include "machine/paging.h"
#include "machine/startup.h"
#include "machine_fixture.h"
#include "monitor/monitor_state.h"

namespace {

// Turns a page number into the byte offset that the page tables store and map_read_bank0 takes.
constexpr uint32_t at(uint32_t page) { return page * PAGE_SIZE; }

class Hooks : public MachineTest {
protected:
    Hooks() { reset_memory_map_128k(); }
};

// Sinclair with Beta 128 and the Pentagon share the plain rule.
TEST_F(Hooks, TrdosRomFollowsPcOnSinclairAndPentagon) {
    struct Case {
        uint32_t bank0, pc;
        // TR-DOS enters when PC is in 0x3D00 to 0x3DFF with the 48K ROM mapped, and leaves once PC
        // reaches 0x4000. Within the ROM area it stays, as the 0x3FFF row shows.
        uint32_t want_bank0;
        uint8_t want_active;
    } cases[] = {
        {PAGE_ROM_48, 0x3D00, PAGE_ROM_TRDOS, 1},
        {PAGE_ROM_48, 0x3DFF, PAGE_ROM_TRDOS, 1},
        {PAGE_ROM_48, 0x3C00, PAGE_ROM_48, 0},
        {PAGE_ROM_128, 0x3D00, PAGE_ROM_128, 0},  // only from 48K BASIC
        {PAGE_ROM_TRDOS, 0x3FFF, PAGE_ROM_TRDOS, 1},
        {PAGE_ROM_TRDOS, 0x4000, PAGE_ROM_48, 0},
        {PAGE_ROM_TRDOS, 0xC000, PAGE_ROM_48, 0},
    };
    for (void (*hook)() : {switch_trdos_rom_sinclair, switch_trdos_rom_pentagon}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.pc);
            map_read_bank0(at(c.bank0));
            trdos_active = c.bank0 == PAGE_ROM_TRDOS;
            cpu.pc = c.pc;
            hook();
            EXPECT_EQ(read_page_table[0], at(c.want_bank0));
            // Entry 7 is the last 2 KB of the bottom 16 KB, at offset 7 * 0x800 = 0x3800, so this
            // proves the whole bank moved and not just its first entry.
            EXPECT_EQ(read_page_table[7], at(c.want_bank0) + 7 * 0x800);
            EXPECT_EQ(trdos_active, c.want_active);
            EXPECT_EQ(write_page_table[0], at(PAGE_ROM_SINK));  // only reads switch
        }
    }
}

// While the cache is paged in, the hook still follows PC in trdos_active but must not replace the
// mapping, since the page at 0x0000 is then not a ROM for it to swap.
TEST_F(Hooks, PentagonCacheOnlyMovesTheFlag) {
    cache_paged = 1;
    map_read_bank0(at(36));
    cpu.pc = 0x3D10;
    switch_trdos_rom_pentagon();
    EXPECT_EQ(trdos_active, 1);
    EXPECT_EQ(read_page_table[0], at(36));
    cpu.pc = 0x8000;
    switch_trdos_rom_pentagon();
    EXPECT_EQ(trdos_active, 0);
    EXPECT_EQ(read_page_table[0], at(36));
    cache_paged = 0;
}

// As long as reset_held is set, every hook puts PC back to 0, so the CPU cannot run on. The
// Scorpion hook takes an argument and so cannot share the function pointer list.
TEST_F(Hooks, HeldResetForcesPcToZero) {
    reset_held = 1;
    for (void (*hook)() : {switch_trdos_rom_pentagon, switch_trdos_rom_kay, switch_trdos_rom_profi}) {
        cpu.pc = 0x8000;
        hook();
        EXPECT_EQ(cpu.pc, 0u);
    }
    cpu.pc = 0x8000;
    switch_rom_scorpion(false);
    EXPECT_EQ(cpu.pc, 0u);
    reset_held = 0;
}

// The hook first updates trdos_active from PC and then picks the page from the three bits. With
// kay_rom_bit 2 and PC 0x3D00 the flag becomes 1 and 1 + 2 = 3 gives TR-DOS. In these rows
// kay_rom_select acts as if the active bit were inverted for the page choice: 2 + 4 gives TR-DOS
// and 1 + 2 + 4 gives the 48K ROM.
TEST_F(Hooks, KayRomPageFromItsThreeBits) {
    struct Case {
        uint8_t active, rom_bit, select;
        uint32_t pc;
        uint8_t want_active;
        uint32_t want_page;
    } cases[] = {
        {0, 0, 0, 0x3D00, 0, PAGE_ROM_128},  // without kay_rom_bit no TR-DOS
        {0, 2, 0, 0x3D00, 1, PAGE_ROM_TRDOS},
        {0, 2, 0, 0x1000, 0, PAGE_ROM_48},
        {1, 2, 0, 0x4000, 0, PAGE_ROM_48},
        {1, 0, 0, 0x2000, 1, PAGE_ROM_EXTRA},
        {0, 0, 4, 0x1000, 0, PAGE_ROM_EXTRA},
        {0, 2, 4, 0x1000, 0, PAGE_ROM_TRDOS},
        {1, 2, 4, 0x1000, 1, PAGE_ROM_48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.active) | c.rom_bit | c.select);
        trdos_active = c.active, kay_rom_bit = c.rom_bit, kay_rom_select = c.select;
        cpu.pc = c.pc;
        // Page 3 is none of the expected results, so the hook has to write the mapping even in
        // rows where trdos_active does not change.
        map_read_bank0(at(3));
        switch_trdos_rom_kay();
        EXPECT_EQ(trdos_active, c.want_active);
        EXPECT_EQ(read_page_table[0], at(c.want_page));
    }
    special_paging = 1;  // RAM at 0x0000: nothing moves
    map_read_bank0(at(3));
    switch_trdos_rom_kay();
    EXPECT_EQ(read_page_table[0], at(3));
    special_paging = kay_rom_bit = kay_rom_select = 0;
}

// On leaving TR-DOS, RAM at 0x0000 comes first, giving page 0. Otherwise bit 4 of port_7ffd
// chooses the 48K ROM over the 128K one.
TEST_F(Hooks, ProfiLeavesTrdosToTheRightBank) {
    struct Case {
        uint8_t ram_at_0000, p7ffd;
        uint32_t want;
    } cases[] = {{1, 0, 0}, {0, 0x10, PAGE_ROM_48}, {0, 0, PAGE_ROM_128}};
    for (const Case& c : cases) {
        profi_ram_at_0000 = c.ram_at_0000, port_7ffd = c.p7ffd;
        map_read_bank0(at(PAGE_ROM_TRDOS));
        trdos_active = 1;
        cpu.pc = 0x6000;
        switch_trdos_rom_profi();
        EXPECT_EQ(read_page_table[0], at(c.want));
        EXPECT_EQ(trdos_active, 0);
        // And back in from the page it left to, when that page allows it.
        cpu.pc = 0x3D00;
        switch_trdos_rom_profi();
        // TR-DOS can be entered from RAM at 0x0000 or from the 48K ROM. From the 128K ROM the same
        // PC changes nothing.
        bool enters = c.ram_at_0000 || c.want == PAGE_ROM_48;
        EXPECT_EQ(read_page_table[0], at(enters ? PAGE_ROM_TRDOS : c.want));
        EXPECT_EQ(trdos_active, enters ? 1 : 0);
    }
    profi_ram_at_0000 = port_7ffd = 0;
}

TEST_F(Hooks, ScorpionRomSwitchAndEvenTstates) {
    // The set number is added to each base page, so all the ROM pages expected below are the base
    // plus 63.
    scorpion_rom_set = 63;
    scorpion_rom_bit = 1;
    // Entering TR-DOS from ROM.
    cpu.pc = 0x3D2F;
    // An odd count shows whether alignment happens: it stays 101 while PC is in ROM and becomes
    // 102 on the first call with PC in RAM.
    cpu.tstates = 101;
    switch_rom_scorpion(false);
    EXPECT_EQ(trdos_active, 1);
    EXPECT_EQ(read_page_table[0], at(PAGE_ROM_TRDOS + 63));
    EXPECT_EQ(cpu.tstates, 101);  // no alignment in ROM
    // Leaving to RAM: odd counts are rounded up, the ROM chosen by the flags.
    cpu.pc = 0x8000;
    switch_rom_scorpion(false);
    EXPECT_EQ(cpu.tstates, 102);
    EXPECT_EQ(trdos_active, 0);
    EXPECT_EQ(read_page_table[0], at(PAGE_ROM_48 + 63));
    EXPECT_EQ(write_page_table[0], at(PAGE_ROM_SINK));
    // With the service ROM on only the flag moves in; leaving maps the service ROM.
    scorpion_service_rom = 1;
    cpu.pc = 0x3D00;
    switch_rom_scorpion(false);
    EXPECT_EQ(trdos_active, 1);
    EXPECT_EQ(read_page_table[0], at(PAGE_ROM_48 + 63));
    cpu.pc = 0x4000;
    switch_rom_scorpion(false);
    EXPECT_EQ(read_page_table[0], at(PAGE_ROM_EXTRA + 63));
    scorpion_service_rom = scorpion_rom_bit = scorpion_rom_set = 0;
}

// A Magic NMI maps the TR-DOS ROM and needs hardware for it, so a plain Sinclair refuses it and
// leaves the request pending. Scorpion keeps nmi_kind after taking the NMI, while the other models
// clear it. It also waits while PC is in ROM, unless bit 0 of port_1ffd is set.
TEST_F(Hooks, NmiKindsPerModel) {
    struct Case {
        LoopModel model;
        uint8_t kind;
        uint32_t pc;
        uint8_t p1ffd, p7ffd;
        bool taken;
        uint32_t bank0;  // after the NMI
        uint8_t kind_after;
    } cases[] = {
        {LoopModel::SINCLAIR, NMI_MAGIC, 0x8000, 0, 0, false, PAGE_ROM_48, NMI_MAGIC},
        {LoopModel::SINCLAIR, NMI_SIMPLE, 0x8000, 0, 0, true, PAGE_ROM_48, 0},
        {LoopModel::SINCLAIR_BETA, NMI_MAGIC, 0x8000, 0, 0, true, PAGE_ROM_TRDOS, 0},
        {LoopModel::SINCLAIR_BETA, NMI_SIMPLE, 0x8000, 0, 0, true, PAGE_ROM_48, 0},
        {LoopModel::PENTAGON, NMI_MAGIC, 0x8000, 0, 0, true, PAGE_ROM_TRDOS, 0},
        {LoopModel::KAY, NMI_SIMPLE, 0x8000, 0, 0, true, PAGE_ROM_48, 0},
        {LoopModel::PROFI, NMI_MAGIC, 0x1000, 0, 0, true, PAGE_ROM_TRDOS, 0},
        {LoopModel::SCORPION, NMI_SIMPLE, 0x1000, 0, 0, false, PAGE_ROM_48, NMI_SIMPLE},  // waits in ROM
        {LoopModel::SCORPION, NMI_SIMPLE, 0x1000, 1, 0, true, PAGE_ROM_48, NMI_SIMPLE},
        {LoopModel::SCORPION, NMI_SIMPLE, 0x8000, 0, 0, true, PAGE_ROM_EXTRA, NMI_SIMPLE},
        {LoopModel::SCORPION, NMI_MAGIC, 0x8000, 2, 0, true, PAGE_ROM_TRDOS, NMI_MAGIC},
        {LoopModel::SCORPION, NMI_MAGIC, 0x8000, 0, 0x10, true, PAGE_ROM_TRDOS, NMI_MAGIC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.model) * 1000 + c.kind * 100 + c.p1ffd);
        reset_memory_map_48k();
        port_1ffd = c.p1ffd, port_7ffd = c.p7ffd;
        trdos_active = 0;
        cpu.pc = c.pc;
        cpu.sp = 0x9000;
        // The two flip-flops start out different, so the checks can tell that the NMI copies iff1
        // into iff2 before clearing iff1. The zero written at 0x8000 is a NOP, which keeps the
        // HALT rule out of the pushed address.
        cpu.iff1 = 1, cpu.iff2 = 0;
        write_byte(0x8000, 0x00);
        nmi_request = 1;
        nmi_kind = c.kind;
        EXPECT_EQ(take_nmi(c.model), c.taken);
        EXPECT_EQ(nmi_request, c.taken ? 0 : 1);
        EXPECT_EQ(nmi_kind, c.kind_after);
        EXPECT_EQ(read_page_table[0], at(c.bank0));
        if (c.taken) {
            EXPECT_EQ(cpu.pc, 0x66u);
            EXPECT_EQ(cpu.sp, 0x8FFEu);
            EXPECT_EQ(read_word(0x8FFE), c.pc);
            EXPECT_EQ(cpu.iff1, 0);
            EXPECT_EQ(cpu.iff2, 1);
        } else {
            EXPECT_EQ(cpu.pc, c.pc);
        }
    }
    port_1ffd = port_7ffd = 0;
}

// An NMI on a HALT must return to the instruction after it, or the program would halt again. The
// second address tests the wrap: 0xFFFF + 1 is pushed as 0x0000.
TEST_F(Hooks, NmiStepsPastAHalt) {
    reset_memory_map_48k();
    for (uint32_t pc : {0x8000u, 0xFFFFu}) {
        write_byte(pc, 0x76);
        cpu.pc = pc;
        cpu.sp = 0x9000;
        nmi_request = 1;
        nmi_kind = NMI_SIMPLE;
        ASSERT_TRUE(take_nmi(LoopModel::PENTAGON));
        EXPECT_EQ(read_word(0x8FFE), (pc + 1) & 0xFFFF);
    }
}

// A Magic NMI on a 48K without Beta 128 is never taken and gone after three frames.
TEST_F(Hooks, MagicNmiOnPlainSinclairExpires) {
    // This fixture only sets up the memory map, so start-up has to be run here before end_frame is
    // used. Each refusal leaves the request in place, and the frame ends age it away.
    finish_start_up();
    nmi_request = 1;
    nmi_kind = NMI_MAGIC;
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_FALSE(take_nmi(LoopModel::SINCLAIR));
        end_frame();
    }
    EXPECT_EQ(nmi_request, 0);
}

}  // namespace

namespace {

// A single step that meets the frame end runs only the frame end.
TEST_F(Hooks, StepAtTheFrameEndRunsOnlyTheFrameEnd) {
    // The two models reach the frame end differently: KAY goes without exact timing, Pentagon with
    // it. Both have to behave the same for a single step.
    for (uint8_t model : {MODEL_PENTAGON, MODEL_KAY}) {
        SCOPED_TRACE(int(model));
        machine_model = model;
        finish_start_up();
        // Five T-states past the end must be carried into the new frame. Interrupts are off
        // because an accepted one would add its own cost and move PC, hiding whether an
        // instruction had run.
        cpu.tstates = int32_t(frame_length) + 5;
        cpu.pc = 0x8000;
        cpu.iff1 = cpu.iff2 = 0;
        uint32_t frames = frame_counter;
        // The model is a template argument, so the choice at run time needs a branch with one
        // instantiation for each.
        bool executed = model == MODEL_KAY ? run_pass<LoopModel::KAY, false, PassKind::STEP>()
                                           : run_pass<LoopModel::PENTAGON, false, PassKind::STEP>();
        EXPECT_FALSE(executed);
        EXPECT_EQ(frame_counter, frames + 1);
        EXPECT_EQ(cpu.tstates, 5);
        EXPECT_EQ(cpu.pc, 0x8000u);
    }
}

}  // namespace
