// Loading a TAP through the 48K ROM's own LD-BYTES with the CALL trap.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cpu/dispatch.h"
#include "cpu/memory.h"
#include "cpu/registers.h"
#include "media/media_io.h"
#include "frontend/files.h"
#include "media/tape.h"
#include "media_test_support.h"
#include "support/test_support.h"

namespace {

// Calls LD-BYTES (0x0556) and runs until it returns to 0xFE00.
bool call_ld_bytes(uint8_t flag, uint16_t count, uint16_t dest) {
    // The stack holds one word, the return address 0xFE00. Running until PC gets there needs no
    // code at that address.
    cpu.sp = 0xFEFE;
    write_word(0xFEFE, 0xFE00);
    cpu.ix = dest;
    cpu.de = count;
    set_a(flag);
    set_f(0x01);  // carry: LOAD
    cpu.pc = 0x0556;
    // Each pass runs the handler for the opcode at PC. The limit keeps a failed trap from hanging
    // the test.
    for (int steps = 0; steps < 2000000 && cpu.pc != 0xFE00; steps++) opcode_table[read_byte(cpu.pc)]();
    EXPECT_EQ(cpu.pc, 0xFE00u) << "LD-BYTES did not return";
    // LD-BYTES reports success in the carry flag.
    return get_f() & 0x01;
}

}  // namespace

TEST(TapeRomTest, TapBlocksLoadThroughTheRomWithTheirExactBytes) {
    build_dispatch_tables();
    if (!opcode_table[0]) GTEST_SKIP() << "skipped: Z80 core not built yet";
    TempDir dir;
    write_file_text(dir.file("p.bas"), "10 PRINT \"HELLO\"\n20 GO TO 10\n");
    ASSERT_EQ(run_process({"zmakebas", "-a", "10", "-n", "hello", "-o", dir.file("basic.tap"), dir.file("p.bas")}).exit_code, 0);
    write_file_text(dir.file("c.asm"), "org 32768\nld a,2\nout (254),a\nret\ndefs 300,0x55\nend 32768\n");
    ASSERT_EQ(run_process({"pasmo", "--tap", dir.file("c.asm"), dir.file("code.tap")}).exit_code, 0);
    std::string opense = "/usr/share/spectrum-roms/opense.rom";
    int tried = 0;
    // Each ROM is optional; an empty name marks one that was not found.
    for (const std::string& rom : {rom_file("48.rom"), file_exists(opense) ? opense : std::string()}) {
        if (rom.empty()) {
            std::printf("one ROM skipped: not found (48.rom or %s)\n", opense.c_str());
            continue;
        }
        tried++;
        SCOPED_TRACE(rom);
        auto image = read_file_bytes(rom);
        // The copy below takes a full page, so a shorter image must stop the test here.
        ASSERT_GE(image.size(), PAGE_SIZE);
        for (const char* name : {"basic.tap", "code.tap"}) {
            auto tap = read_file_bytes(dir.file(name));
            // Loaded once per file, because the trap moves to the next block after each call and
            // the loop asks for the blocks in file order.
            load_tap(dir.file(name));
            for (const auto& block : tap_blocks(tap)) {
                // Clears the bytes of the previous block so they cannot pass for this one. It also
                // clears the ROM page, which is why the image is copied in again.
                reset_media_state();
                std::memcpy(memory + PAGE_ROM_48 * PAGE_SIZE, image.data(), PAGE_SIZE);
                map_standard_pages(0);
                // Leaves out flag and check byte, so a block must have at least two bytes.
                uint16_t count = uint16_t(block.size() - 2);
                EXPECT_TRUE(call_ld_bytes(block[0], count, 0x8000)) << name;
                for (uint16_t i = 0; i < count; i++) ASSERT_EQ(read_byte(0x8000 + i), block[1 + i]) << name << " " << i;
            }
        }
    }
    // The open tape is global state, and its file lies in the temporary directory.
    close_file(tap_file);
    tap_open = 0;
    // One ROM is enough for a result; the test is skipped only when neither ran.
    if (!tried) GTEST_SKIP() << "skipped: no 48K ROM found";
}
