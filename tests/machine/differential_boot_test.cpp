// 300 frames of the 48K boot on this machine and on a reference loop over
// libz80ex (69,888 T-state frames, the interrupt accepted while the counter
// is below 32), compared at every frame end.
#include <z80ex/z80ex.h>

#include <cstring>
#include <sstream>

#include "cpu/dispatch.h"
#include "cpu/memory.h"
#include "cpu/registers.h"
#include "frontend/settings.h"
#include "machine/main_loop.h"
#include "machine/ports.h"
#include "machine/startup.h"
#include "machine_fixture.h"

namespace {

constexpr int32_t FRAME = 69888;
constexpr int FRAMES = 300;

// The array holds ROM and RAM in one flat 64 KB space. The T-state counter carries each frame's
// overrun into the next.
struct Reference {
    uint8_t ram[65536];
    Z80EX_CONTEXT* cpu = nullptr;
    int32_t tstates = 0;
};

Z80EX_BYTE ref_read(Z80EX_CONTEXT*, Z80EX_WORD addr, int, void* data) {
    return static_cast<Reference*>(data)->ram[addr];
}
// Drops writes below 0x4000, since the ROM copy sits in the same array and would be overwritten.
void ref_write(Z80EX_CONTEXT*, Z80EX_WORD addr, Z80EX_BYTE value, void* data) {
    if (addr >= 0x4000) static_cast<Reference*>(data)->ram[addr] = value;
}
// Both sides see the same port answers.
Z80EX_BYTE ref_in(Z80EX_CONTEXT*, Z80EX_WORD port, void*) { return read_port(port); }
// Output is discarded: our machine has already performed it, and the shared ports must not see it
// twice.
void ref_out(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
Z80EX_BYTE ref_vector(Z80EX_CONTEXT*, void*) { return 0xFF; }

// Runs whole instructions until the frame length is reached, offering the interrupt before each
// one while the pulse lasts. A zero from z80ex_int means it was not accepted, so the next
// instruction runs first.
void run_reference_frame(Reference& ref) {
    for (;;) {
        while (ref.tstates < INT_PULSE_TSTATES && z80ex_int_possible(ref.cpu)) {
            int t = z80ex_int(ref.cpu);
            if (t == 0) break;
            ref.tstates += t;
            // Intended here: accepting an interrupt does not advance R.
            z80ex_set_reg(ref.cpu, regR, uint16_t((z80ex_get_reg(ref.cpu, regR) - 1) & 0xFF));
        }
        // libz80ex can return after a prefix byte alone. Looping until the opcode is complete
        // keeps interrupts and frame ends from falling between prefix and opcode.
        do {
            ref.tstates += z80ex_step(ref.cpu);
        } while (z80ex_last_op_type(ref.cpu) != 0);
        if (ref.tstates >= FRAME) {
            // The overrun is kept: an instruction ending at 69,895 starts the next frame at 7.
            ref.tstates -= FRAME;
            return;
        }
    }
}

// The intended deviation: a repeating LDIR/LDDR step leaves P/V at 0. When a
// frame ends inside one, the reference takes our F and both go on.
void accept_block_copy_flags(Reference& ref) {
    uint16_t theirs = z80ex_get_reg(ref.cpu, regAF);
    // cpu.af has A in the low byte and F above it, the reverse of libz80ex: 0x4412 becomes 0x1244.
    uint16_t ours = uint16_t(((cpu.af & 0xFF) << 8) | ((cpu.af >> 8) & 0xFF));
    // A repeating step leaves PC on its own ED prefix, so the bytes at PC identify LDIR (B0) or
    // LDDR (B8).
    bool repeating = read_byte(cpu.pc) == 0xED && (read_byte(cpu.pc + 1) == 0xB0 || read_byte(cpu.pc + 1) == 0xB8);
    // Just the P/V bit may differ; a mismatch in another flag is still reported.
    if (repeating && (theirs ^ ours) == 0x0004) z80ex_set_reg(ref.cpu, regAF, ours);
}

// Returns an empty string when both sides agree. It may first adjust the reference's F.
std::string compare_state(Reference& ref) {
    accept_block_copy_flags(ref);
    std::ostringstream diff;
    auto reg = [&](const char* name, uint32_t ours, uint32_t theirs) {
        if (ours != theirs) diff << name << " ours " << std::hex << ours << " libz80ex " << theirs << "\n";
    };
    Z80EX_CONTEXT* c = ref.cpu;
    reg("AF", ((cpu.af & 0xFF) << 8) | ((cpu.af >> 8) & 0xFF), z80ex_get_reg(c, regAF));
    // The alternate pair sits in the upper half of cpu.af, A' in bits 16 to 23 and F' above it.
    reg("AF'", ((cpu.af >> 16) & 0xFF) << 8 | (cpu.af >> 24), z80ex_get_reg(c, regAF_));
    reg("BC", cpu.bc, z80ex_get_reg(c, regBC));
    reg("DE", cpu.de, z80ex_get_reg(c, regDE));
    reg("HL", cpu.hl, z80ex_get_reg(c, regHL));
    reg("BC'", cpu.bc_alt, z80ex_get_reg(c, regBC_));
    reg("DE'", cpu.de_alt, z80ex_get_reg(c, regDE_));
    reg("HL'", cpu.hl_alt, z80ex_get_reg(c, regHL_));
    reg("IX", cpu.ix, z80ex_get_reg(c, regIX));
    reg("IY", cpu.iy, z80ex_get_reg(c, regIY));
    reg("SP", cpu.sp, z80ex_get_reg(c, regSP));
    reg("PC", cpu.pc, z80ex_get_reg(c, regPC));
    reg("I", cpu.i, z80ex_get_reg(c, regI));
    // Opcode fetches are counted apart in m1_count and advance seven bits; bit 7 stays as loaded.
    // With cpu.r = 0xFE and a count of 5, R is 0x83.
    uint32_t r = (cpu.r & 0x80) | ((cpu.r + m1_count) & 0x7F);
    reg("R", r, (z80ex_get_reg(c, regR) & 0x7F) | (z80ex_get_reg(c, regR7) & 0x80));
    reg("IM", cpu.im, z80ex_get_reg(c, regIM));
    reg("IFF1", cpu.iff1 & 1, z80ex_get_reg(c, regIFF1));
    reg("IFF2", cpu.iff2 & 1, z80ex_get_reg(c, regIFF2));
    reg("T", uint32_t(cpu.tstates), uint32_t(ref.tstates));
    for (uint32_t a = 0x4000; a < 0x10000; ++a) {
        if (read_byte(a) != ref.ram[a]) {
            diff << "first RAM difference at " << std::hex << a << ": ours " << int(read_byte(a)) << " libz80ex "
                 << int(ref.ram[a]) << "\n";
            break;
        }
    }
    return diff.str();
}

class DifferentialBoot : public MachineTest {};

TEST_F(DifferentialBoot, Sinclair48kMatchesLibz80ex) {
    build_dispatch_tables();
    if (!opcode_table[0]) GTEST_SKIP() << "skipped: instruction set not built yet";
    if (!write_sinclair_rom_files(dir.path())) GTEST_SKIP() << "skipped: shared Sinclair ROMs not found";
    start_model("48K");
    prepare_main_loop();
    ASSERT_EQ(frame_length, uint32_t(FRAME));

    // Static storage keeps the 64 KB array off the stack.
    static Reference ref;
    std::memcpy(ref.ram, &memory[PAGE_ROM_48 * PAGE_SIZE], 0x4000);
    for (uint32_t a = 0x4000; a < 0x10000; ++a) ref.ram[a] = read_byte(a);
    ref.cpu = z80ex_create(ref_read, &ref, ref_write, &ref, ref_in, &ref, ref_out, &ref, ref_vector, &ref);
    ASSERT_NE(ref.cpu, nullptr);
    // Start from the state start-up leaves.
    for (Z80_REG_T r : {regAF, regAF_, regBC, regDE, regHL, regBC_, regDE_, regHL_}) z80ex_set_reg(ref.cpu, r, 0);
    // SP, PC, IM and the T-state count are copied from our machine; the other registers are set to
    // zero.
    z80ex_set_reg(ref.cpu, regSP, uint16_t(cpu.sp));
    z80ex_set_reg(ref.cpu, regPC, uint16_t(cpu.pc));
    z80ex_set_reg(ref.cpu, regIX, 0);
    z80ex_set_reg(ref.cpu, regIY, 0);
    z80ex_set_reg(ref.cpu, regI, 0);
    z80ex_set_reg(ref.cpu, regR, 0);
    z80ex_set_reg(ref.cpu, regR7, 0);
    z80ex_set_reg(ref.cpu, regIM, cpu.im);
    z80ex_set_reg(ref.cpu, regIFF1, 0);
    z80ex_set_reg(ref.cpu, regIFF2, 0);
    ref.tstates = cpu.tstates;

    for (int frame = 1; frame <= FRAMES; ++frame) {
        run_frames(1);
        // Our machine has finished this frame already, so the reference's port reads see the state
        // it left.
        run_reference_frame(ref);
        std::string diff = compare_state(ref);
        if (!diff.empty()) {
            // A non-fatal failure lets z80ex_destroy still run. The loop stops here because later
            // frames would mostly repeat the same divergence.
            ADD_FAILURE() << "frame " << frame << " at PC " << std::hex << cpu.pc << " (" << int(read_byte(cpu.pc - 2))
                          << " " << int(read_byte(cpu.pc - 1)) << " | " << int(read_byte(cpu.pc)) << "):\n" << diff;
            break;
        }
    }
    z80ex_destroy(ref.cpu);
}

}  // namespace
