// Whole ROMs listed by the disassembler against z80dasm's listing, and the
// backwards search of the disassembly window over them.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "monitor/disasm_tables.h"
#include "monitor/disassembler.h"
#include "monitor/monitor_memory.h"
#include "oracles.h"
#include "support/test_support.h"

namespace {

struct Rom {
    const char* what;
    std::string path;
};
std::vector<Rom> roms() {
    const char* opense = "/usr/share/spectrum-roms/opense.rom";
    return {{"opense.rom (Debian's opense-basic)", std::ifstream(opense) ? opense : ""},
            {"shared/roms/48.rom", rom_file("48.rom")}};
}

// Loads a 16 KB ROM at 0 and lists it from 0: the address of every line.
std::vector<uint16_t> list_rom(const std::string& path) {
    std::vector<uint8_t> rom = read_file_bytes(path);
    rom.resize(0x4000);
    std::memset(test_memory, 0, sizeof test_memory);
    put_bytes(0, rom);
    std::vector<uint16_t> starts;
    for (uint32_t a = 0; a < 0x4000; a += disassemble(read_test_memory, uint16_t(a)).length)
        starts.push_back(uint16_t(a));
    return starts;
}

// Every line equals z80dasm's line at its address. Where z80dasm cannot
// decode a line (a "*NOP", an undocumented ED code) it goes on from the
// next byte, so its lines may start elsewhere for the few bytes after.
TEST(RomListing, WholeRomsAgreeWithZ80dasm) {
    if (!z80dasm_present()) GTEST_SKIP() << "skipped: z80dasm not found";
    for (const Rom& rom : roms()) {
        if (rom.path.empty()) {
            std::printf("one ROM skipped: %s not found\n", rom.what);
            continue;
        }
        SCOPED_TRACE(rom.path);
        std::vector<uint16_t> starts = list_rom(rom.path);
        auto theirs = z80dasm_lines(std::vector<uint8_t>(test_memory, test_memory + 0x4000), 0);
        ASSERT_FALSE(theirs.empty());
        int same = 0, excused = 0, out_of_step = 0;
        uint32_t step_until = 0;
        for (uint16_t a : starts) {
            DisasmLine ours = disassemble(read_test_memory, a);
            auto it = theirs.find(a);
            if (it == theirs.end()) {
                EXPECT_LT(a, step_until) << std::hex << a << " " << ours.text << ": no z80dasm line";
                out_of_step++;
            } else if (is_z80dasm_illegal(it->second.text)) {
                bool undocumented_ed = test_memory[a] == 0xED && z80dasm_lacks_ed(test_memory[a + 1]);
                EXPECT_TRUE(ours.text == "*NOP" || undocumented_ed) << std::hex << a << " " << ours.text;
                step_until = a + ours.length + 3;
                excused++;
            } else {
                EXPECT_EQ(ours.text, it->second.text) << std::hex << a;
                EXPECT_EQ(ours.length, it->second.length) << std::hex << a << " " << ours.text;
                same++;
            }
        }
        std::printf("%s: %zu lines, %d as z80dasm, %d it cannot decode, %d before it is back in step\n",
                    rom.path.c_str(), starts.size(), same, excused, out_of_step);
        EXPECT_GT(same, int(starts.size()) * 99 / 100);
    }
}

// The search takes the longest of 4, 3 and 2 bytes back at which an
// instruction of that length starts (an undefined ED pair does not count),
// else one byte: here checked against the listing's own lengths.
TEST(RomListing, PreviousInstructionSearchOnRealCode) {
    bool any = false;
    for (const Rom& rom : roms()) {
        if (rom.path.empty()) {
            std::printf("one ROM skipped: %s not found\n", rom.what);
            continue;
        }
        any = true;
        SCOPED_TRACE(rom.path);
        std::vector<uint16_t> starts = list_rom(rom.path);
        auto ends_at = [](uint16_t top, int k) {
            uint16_t a = uint16_t(top - k);
            bool undefined_ed = test_memory[a] == 0xED && ed_lengths[test_memory[uint16_t(a + 1)]] == 0;
            return !undefined_ed && disassemble(read_test_memory, a).length == k;
        };
        int found = 0, reachable = 0;
        for (size_t i = 1; i < starts.size(); i++) {
            uint16_t top = starts[i], previous = starts[i - 1];
            int longest = 1;
            for (int k = 4; k >= 2 && longest == 1; k--)
                if (ends_at(top, k)) longest = k;
            uint16_t got = find_instruction_before(read_test_memory, top);
            ASSERT_EQ(got, uint16_t(top - longest)) << std::hex << top;
            reachable += top - previous == longest;
            found += got == previous;
        }
        EXPECT_EQ(found, reachable);
        std::printf("%s: the previous instruction found at %d of %zu lines\n", rom.path.c_str(), found,
                    starts.size() - 1);
        EXPECT_GT(found, int(starts.size()) * 9 / 10);
    }
    if (!any) GTEST_SKIP() << "skipped: no ROM found";
}

}  // namespace
