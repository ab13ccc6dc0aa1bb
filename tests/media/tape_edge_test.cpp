// Sampled tapes through the 48K ROM's own edge loop (no trap: the tape plays).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cpu/dispatch.h"
#include "cpu/memory.h"
#include "cpu/registers.h"
#include "frontend/files.h"
#include "machine/machine_state.h"
#include "machine/ports.h"
#include "media/media_io.h"
#include "media/tape.h"
#include "media_test_support.h"
#include "support/test_support.h"

TEST(TapeEdgeTest, WavAndVocLoadThroughTheRomEdgeLoop) {
    build_dispatch_tables();
    std::string rom = rom_file("48.rom");
    // The test depends on the timing loop of the real ROM, so it needs that image.
    REQUIRE_FILE(rom, "48.rom");
    TempDir dir;
    write_file_text(dir.file("p.bas"), "10 PRINT \"EDGE\"\n");
    ASSERT_EQ(run_process({"zmakebas", "-n", "edge", "-o", dir.file("p.tap"), dir.file("p.bas")}).exit_code, 0);
    ASSERT_EQ(run_process({"tape2wav", dir.file("p.tap"), dir.file("p.wav")}).exit_code, 0);
    ASSERT_EQ(run_process({"sox", dir.file("p.wav"), "-b", "16", "-c", "2", dir.file("s16.wav")}).exit_code, 0);
    ASSERT_EQ(run_process({"sox", dir.file("p.wav"), dir.file("p.voc")}).exit_code, 0);
    auto tap = read_file_bytes(dir.file("p.tap"));
    // Skips the length word and keeps flag, data and check byte, as the length counts all three.
    std::vector<uint8_t> header(tap.begin() + 2, tap.begin() + 2 + (tap[0] | tap[1] << 8));
    auto image = read_file_bytes(rom);
    for (const char* name : {"s16.wav", "p.voc"}) {
        SCOPED_TRACE(name);
        reset_media_state();
        machine_model = MODEL_SINCLAIR;
        machine_submodel = SUBMODEL_48K;
        select_port_decoders();
        frame_length = 69888;
        // Has to follow reset_media_state, which clears memory, the ROM page included.
        std::memcpy(memory + PAGE_ROM_48 * PAGE_SIZE, image.data(), PAGE_SIZE);
        map_standard_pages(0);
        if (std::string(name).find(".voc") != std::string::npos)
            load_voc(dir.file(name));
        else
            load_wav(dir.file(name));
        ASSERT_TRUE(tape_playing);
        cpu.sp = 0xFEFE;
        // LD-BYTES ends by returning through this word, so reaching 0xFE00 means it has finished,
        // whether it succeeded or not.
        write_word(0xFEFE, 0xFE00);
        cpu.ix = 0x8000;
        // DE counts data only, without flag and check byte: 19 - 2 = 17 for a header.
        cpu.de = uint32_t(header.size() - 2);
        set_a(header[0]);
        // Carry set asks for LOAD; clear would ask for VERIFY.
        set_f(0x01);
        cpu.pc = 0x0556;
        // The limit ends the run if the ROM never returns, for example while it waits for edges
        // that do not come.
        for (long steps = 0; steps < 20000000 && cpu.pc != 0xFE00; steps++) opcode_table[read_byte(cpu.pc)]();
        ASSERT_EQ(cpu.pc, 0xFE00u);
        EXPECT_TRUE(get_f() & 0x01) << "LD-BYTES reports success";
        for (size_t i = 0; i + 2 < header.size(); i++) ASSERT_EQ(read_byte(0x8000 + i), header[1 + i]) << i;
    }
    release_tape_data();
}
