// The card in the running machine, with stand-in card ROMs: the interleave
// and the catch-up, the protocol with a Spectrum program, the frame end,
// the reset and the card's state in the snapshot.
#include <array>

#include "cpu/memory.h"
#include "cpu/registers.h"
#include "frontend/settings.h"
#include "gs_fixture.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "machine/main_loop.h"
#include "machine/paging.h"
#include "machine/startup.h"
#include "machine_fixture.h"
#include "media/z80_snapshot.h"
#include "monitor/monitor_state.h"

namespace {

class CardMachine : public MachineTest {
protected:
    void SetUp() override {
        if (!write_sinclair_rom_files(dir.path())) GTEST_SKIP() << "skipped: shared Sinclair ROMs not found";
    }
    // The model with the card running the named stand-in ROM. The Sinclair
    // sets load no card ROM: the test puts it in place itself.
    void start(const std::string& keyword, const std::string& rom) {
        std::vector<uint8_t> image = read_file_bytes(fixture_file("gs/" + rom + ".bin"));
        ASSERT_EQ(image.size(), 0x8000u);
        write_file_bytes(dir.file("gs104.rom"), image);
        gs_enabled = 1;
        gs_hle = 0;
        start_model(keyword);
        if (keyword == "48K" || keyword == "128K") std::memcpy(gs_memory, image.data(), image.size());
    }
    // A Spectrum program at 0x8000, run with interrupts off for `frames`
    // frames; it writes 0x55 to 0x90FF when it has finished.
    void run_host_program(const std::string& name, int frames) {
        std::vector<uint8_t> program = read_file_bytes(fixture_file("gs/" + name + ".bin"));
        ASSERT_FALSE(program.empty());
        for (size_t i = 0; i < program.size(); ++i) write_byte(uint16_t(0x8000 + i), program[i]);
        cpu.pc = 0x8000;
        cpu.sp = 0x7FF0;
        cpu.iff1 = cpu.iff2 = 0;
        run_frames(frames);
        ASSERT_EQ(read_byte(0x90FF), 0x55) << "the program did not finish";
    }
    // The stand-in's own count of interrupts it served.
    static uint32_t served_interrupts() {
        return uint32_t(gs_read_word(0x4000)) | uint32_t(gs_read_word(0x4002)) << 16;
    }
};

TEST_F(CardMachine, StartUpInstallsThe128kPageHandlerWithoutGsmem) {
    for (uint32_t p = 0; p < 256; p += 0x10) EXPECT_EQ(gs_out_port_handlers[p], gs_out_page_128k);
}

// 71,680 main T-states buy 245,760 card T-states: 768 periods a frame.
TEST_F(CardMachine, PentagonInterleaveTakes768InterruptsAFrame) {
    start("PENT", "busy");
    run_frames(10);
    uint32_t before = served_interrupts();
    run_frames(200);
    uint32_t served = served_interrupts() - before;
    std::printf("Pentagon: %u card interrupts in 200 frames\n", served);
    // The frame end drops the part of an instruction the card ran ahead.
    EXPECT_GE(served, 200u * 768);
    EXPECT_LE(served, 200u * 768 + 10);
}

TEST_F(CardMachine, SinclairCatchUpTakesExactly750AFrame) {
    start("48K", "busy");
    run_frames(10);
    uint32_t before = served_interrupts();
    run_frames(200);
    EXPECT_EQ(served_interrupts() - before, 200u * 750);
}

TEST_F(CardMachine, FrameEndRunsNothingAfterASurplusAndStartsAfresh) {
    start("PENT", "busy");
    run_frames(3);
    gs_int_count = 770;
    Z80Registers card = gs_cpu;
    gs_budget = 12345;
    gs_ring_half = 1;
    std::memset(gs_ring + 2 * 882, 0x5A, 4 * 882);
    end_frame();
    EXPECT_EQ(std::memcmp(&card, &gs_cpu, sizeof card), 0) << "no card instruction ran";
    EXPECT_EQ(gs_int_count, 0u);
    EXPECT_EQ(gs_budget, 0);
    EXPECT_EQ(gs_sound_buffer16[0], 0x5A5A) << "the half was copied all the same";
    EXPECT_EQ(gs_sound_buffer16[2 * 882 - 1], 0x5A5A);
}

TEST_F(CardMachine, EchoThroughTheHostPortsFromASpectrumProgram) {
    start("PENT", "echo");
    ASSERT_NO_FATAL_FAILURE(run_host_program("echo_host", 5));
    const uint8_t want[] = {0x11, 0x80, 0x01, 0x00, 0x00, 0x7E};  // data + command, then #BB
    for (size_t k = 0; k < sizeof want; ++k) EXPECT_EQ(read_byte(uint16_t(0x9000 + k)), want[k]) << k;
}

// A card ROM built on the block instructions, IX, IY, the indexed bit
// operations, I/O through C and IM 2 serves an upload and a transform.
TEST_F(CardMachine, BlockProtocolThroughTheHostPorts) {
    start("PENT", "blocks");
    ASSERT_NO_FATAL_FAILURE(run_host_program("blocks_host", 10));

    // What the card should have answered, from the table the program sent.
    const uint8_t key = 0x5A;
    const uint32_t n = 40;
    std::vector<uint8_t> want;
    uint32_t bit7s = 0, sum = 0, position = 0xFF;
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t t = read_byte(uint16_t(0x8100 + i));
        uint8_t v = uint8_t(t ^ key);
        uint8_t r = uint8_t(v << 1 | v >> 7);
        want.push_back(r);
        bit7s += r >> 7;
        sum += r;
        if (t == key && position == 0xFF) position = i + 1;
    }
    ASSERT_NE(position, 0xFFu) << "the table holds the key";
    for (uint8_t b : {uint8_t(bit7s), uint8_t(position), uint8_t(sum), uint8_t(sum >> 8), uint8_t(0x03)})
        want.push_back(b);
    for (size_t k = 0; k < want.size(); ++k)
        EXPECT_EQ(read_byte(uint16_t(0x9000 + k)), want[k]) << "answer byte " << k;
    EXPECT_GT(gs_read_word(0x4000), 100) << "the card took its interrupts in IM 2";
    EXPECT_EQ(gs_cpu.im, 2);
}

TEST_F(CardMachine, MachineResetResetsTheCardWhenAsked) {
    start("PENT", "busy");
    run_frames(3);
    gs_ports.gs_volumes[1] = 17;
    gs_dac[2] = 0x42;
    reset_requested = 1;
    gs_reset_request = 1;
    run_frames(1);
    EXPECT_EQ(gs_reset_request, 0);
    EXPECT_EQ(gs_cpu.pc, 0u);
    EXPECT_EQ(gs_ports.gs_volumes[1], 0);
    EXPECT_EQ(gs_dac[2], 0x42) << "the DAC latches keep their samples";
    // Without the request the card runs on.
    run_frames(2);
    reset_requested = 1;
    run_frames(1);
    EXPECT_NE(gs_cpu.pc, 0u);
}

struct CardSnapshot {
    Z80Registers cpu;
    uint32_t m1;
    GsPorts ports;
    std::array<uint8_t, 4> dac;
    std::vector<uint8_t> memory;
};
CardSnapshot card_snapshot() {
    CardSnapshot s{gs_cpu, gs_m1_count, gs_ports, {gs_dac[0], gs_dac[1], gs_dac[2], gs_dac[3]}, {}};
    s.memory.assign(gs_memory, gs_memory + sizeof gs_memory);
    return s;
}
void expect_same_card(const CardSnapshot& a, const CardSnapshot& b) {
    EXPECT_EQ(std::memcmp(&a.cpu, &b.cpu, sizeof a.cpu), 0) << "registers";
    EXPECT_EQ(a.m1, b.m1);
    EXPECT_EQ(std::memcmp(&a.ports, &b.ports, sizeof a.ports), 0) << "latches";
    EXPECT_EQ(a.dac, b.dac);
    EXPECT_TRUE(a.memory == b.memory) << "memory";
}

// The card's registers (R folded), paging, latches, DAC samples and memory
// go into the snapshot, and a machine loaded from it plays on as the one
// that wrote it.
TEST_F(CardMachine, SnapshotKeepsTheCardAndTheRunGoesOnIdentically) {
    start("PENT", "busy");
    run_frames(20);
    gs_write_port(0, 3);  // windows 2 and 3 on RAM page 3
    gs_write_byte(0xC123, 0x77);
    gs_m1_count += 200;
    uint8_t folded = gs_current_r();
    std::string path = dir.file("card.z80");
    save_z80(path, false);
    EXPECT_EQ(gs_cpu.r, folded);
    EXPECT_EQ(gs_m1_count, 0u);
    CardSnapshot saved = card_snapshot();
    int32_t main_tstates = cpu.tstates;

    const int FRAMES = 12;
    std::vector<std::vector<uint16_t>> played_a, played_b;
    auto play = [&](std::vector<std::vector<uint16_t>>& played) {
        init_gs_sound_ring(882);  // both runs start their ring alike
        for (int f = 0; f < FRAMES; ++f) {
            run_frames(1);
            played.emplace_back(gs_sound_buffer16, gs_sound_buffer16 + 2 * 882);
        }
    };
    play(played_a);
    CardSnapshot after_a = card_snapshot();
    Z80Registers main_a = cpu;

    // A second machine from scratch, with the card somewhere else entirely.
    set_start_up_defaults();
    no_sound = 1;
    start("PENT", "echo");
    run_frames(2);
    std::memset(gs_dac, 0x80, sizeof gs_dac);
    load_z80(path);
    if (replay_ports_pending) {
        replay_paging_ports();
        replay_ports_pending = 0;
    }
    expect_same_card(saved, card_snapshot());
    EXPECT_EQ(gs_read_byte(0xC123), 0x77) << "paging rebuilt from the page register";
    // The main CPU's place in its frame is not part of the format.
    cpu.tstates = main_tstates;
    play(played_b);
    expect_same_card(after_a, card_snapshot());
    EXPECT_EQ(cpu.pc, main_a.pc);
    EXPECT_EQ(cpu.tstates, main_a.tstates);
    for (int f = 0; f < FRAMES; ++f) EXPECT_TRUE(played_a[f] == played_b[f]) << "frame " << f;
    EXPECT_NE(played_a[FRAMES - 1][0], 0) << "the card was heard";
}

// The card runs behind the Spectrum and catches up at its port accesses,
// the frame end and the monitor; with a card breakpoint set it runs
// instruction by instruction instead. A program whose poll counts depend on
// exactly when each CPU ran sees no difference, nor does anything else.
TEST_F(CardMachine, CatchingUpLaterLeavesEveryResultAsTheExactInterleave) {
    std::vector<uint8_t> program = read_file_bytes(fixture_file("gs/chatter_host.bin"));
    ASSERT_FALSE(program.empty());
    struct Outcome {
        std::vector<uint8_t> ram;
        Z80Registers cpu;
        CardSnapshot card;
        std::vector<uint16_t> sound;
    };
    auto run = [&](bool exact) {
        set_start_up_defaults();
        no_sound = 1;
        start("PENT", "echo");
        if (exact) gs_breakpoint_map[0x7FFE] = 1;  // never reached: it only asks for the exact interleave
        gs_check_breakpoints();
        EXPECT_EQ(gs_exact_interleave, exact ? 1 : 0);
        for (size_t i = 0; i < program.size(); ++i) write_byte(uint16_t(0x8000 + i), program[i]);
        cpu.pc = 0x8000;
        cpu.sp = 0x7FF0;
        cpu.iff1 = cpu.iff2 = 0;
        Outcome o;
        for (int frame = 0; frame < 8; ++frame) {
            run_frames(1);
            o.sound.insert(o.sound.end(), gs_sound_buffer16, gs_sound_buffer16 + 2 * 882);
        }
        EXPECT_EQ(gs_exact_interleave, exact ? 1 : 0);
        o.ram.assign(memory, memory + 8 * PAGE_SIZE);
        o.cpu = cpu;
        o.card = card_snapshot();
        std::memset(gs_breakpoint_map, 0, sizeof gs_breakpoint_map);
        return o;
    };
    Outcome exact = run(true), lazy = run(false);
    // The program got far, with poll counts that vary.
    uint32_t answered = 0, distinct = 0;
    uint8_t seen[256] = {};
    for (uint32_t k = 0; k < 256; ++k) {
        uint8_t count = read_byte(uint16_t(0xA000 + 2 * k));
        answered += count != 0;
        distinct += !seen[count]++;
    }
    EXPECT_EQ(answered, 256u);
    EXPECT_GT(distinct, 10u);
    EXPECT_TRUE(exact.ram == lazy.ram) << "Spectrum memory";
    EXPECT_EQ(std::memcmp(&exact.cpu, &lazy.cpu, sizeof exact.cpu), 0) << "Spectrum registers";
    expect_same_card(exact.card, lazy.card);
    EXPECT_TRUE(exact.sound == lazy.sound) << "the card's sound";
}

// A file without the card's timing fields (written before they existed)
// leaves the DAC samples and the card's T-state alone.
TEST_F(CardMachine, SnapshotWithoutCardTimingLeavesTheDacsAlone) {
    start("PENT", "busy");
    run_frames(2);
    std::string path = dir.file("old.z80");
    save_z80(path, false);
    std::vector<uint8_t> bytes = read_file_bytes(path);
    // The machine-state block starts after the 30 + 2 + 23 header bytes.
    const size_t block = 30 + 2 + 23;
    ASSERT_GT(bytes.size(), block + 512);
    for (size_t k = 329; k < 512; ++k) bytes[block + k] = 0;
    write_file_bytes(path, bytes);
    std::memset(gs_dac, 0x24, sizeof gs_dac);
    gs_cpu.tstates = 123;
    load_z80(path);
    for (uint8_t d : gs_dac) EXPECT_EQ(d, 0x24);
    EXPECT_EQ(gs_cpu.tstates, 123);
    EXPECT_EQ(gs_m1_count, 0u);
}

}  // namespace
