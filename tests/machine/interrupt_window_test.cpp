// The maskable interrupt's window at the start of a frame, through the
// Pentagon's loop.
#include <vector>

#include "cpu/dispatch.h"
#include "cpu/memory.h"
#include "cpu/registers.h"
#include "frontend/settings.h"
#include "machine/machine_state.h"
#include "machine/main_loop.h"
#include "machine/startup.h"
#include "machine_fixture.h"

namespace {

class InterruptWindow : public MachineTest {
protected:
    void SetUp() override {
        build_dispatch_tables();
        if (!opcode_table[0]) GTEST_SKIP() << "skipped: instruction set not built yet";
        finish_start_up();
    }
};

TEST_F(InterruptWindow, Cases) {
    struct Case {
        const char* name;
        std::vector<uint8_t> program;  // at 0x8000
        int32_t start;                 // T-state counter at the first instruction
        uint8_t iff1, im;
        uint32_t handler;  // where the interrupt went (a HALT waits there)
        uint16_t pushed;
    } cases[] = {
        {"EI at the frame end", {0xFB, 0x00, 0x00}, 71680 - 4, 0, 1, 0x0038, 0x8002},
        {"DI; EI in the window", {0xF3, 0xFB, 0x00, 0x00}, 71680, 0, 1, 0x0038, 0x8003},
        {"EI; HALT", {0xFB, 0x76}, 71680, 0, 1, 0x0038, 0x8002},
        {"IM 2 vector", {0xED, 0x5E, 0xFB, 0x00, 0x00}, 71680, 0, 1, 0xA000, 0x8004},
        {"IM 0 acts as IM 1", {0xFB, 0x00, 0x00}, 71680, 0, 0, 0x0038, 0x8002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_memory_map_128k();
        for (uint32_t a = 0x8000; a < 0x8100; ++a) write_byte(a, 0);
        for (size_t k = 0; k < c.program.size(); ++k) write_byte(uint32_t(0x8000 + k), c.program[k]);
        memory[PAGE_ROM_128 * PAGE_SIZE + 0x38] = 0x76;
        write_byte(0xA000, 0x76);
        write_word(0x90FF, 0xA000);
        cpu.pc = 0x8000;
        cpu.sp = 0xC000;
        cpu.i = 0x90;
        cpu.im = c.im;
        cpu.iff1 = cpu.iff2 = c.iff1;
        cpu.tstates = c.start;
        int_inhibit = 0;
        run_frames(2);  // the frame end that starts the window, then the next one
        EXPECT_EQ(cpu.pc, c.handler);
        EXPECT_EQ(cpu.sp, 0xBFFEu);
        EXPECT_EQ(read_word(0xBFFE), c.pushed);
        EXPECT_EQ(cpu.iff1, 0);
    }
}

}  // namespace

namespace {

// KAY-1024 and Profi: the frame end's host work takes the interrupt, and a
// DI; HALT does not freeze the machine.
TEST_F(InterruptWindow, DiHaltIsLeftAtTheFrameEndWithoutExactTiming) {
    for (uint8_t model : {MODEL_KAY, MODEL_PROFI}) {
        SCOPED_TRACE(int(model));
        machine_model = model;
        finish_start_up();
        ASSERT_EQ(perfect_video, 0);
        prepare_main_loop();
        uint8_t rom_page = model == MODEL_PROFI ? PAGE_ROM_PROFI : PAGE_ROM_128;
        memory[rom_page * PAGE_SIZE + 0x38] = 0x76;
        write_byte(0x8000, 0xF3);  // DI
        write_byte(0x8001, 0x76);  // HALT
        cpu.pc = 0x8000;
        cpu.sp = 0xC000;
        cpu.im = 1;
        cpu.iff1 = cpu.iff2 = 1;
        cpu.tstates = 0;
        run_frames(1);
        EXPECT_EQ(cpu.pc, 0x0038u);
        EXPECT_EQ(read_word(0xBFFE), 0x8002);
        EXPECT_EQ(cpu.iff1, 0);
        EXPECT_LT(cpu.tstates, 100);
    }
}

}  // namespace
