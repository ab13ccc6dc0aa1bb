/*
 * Runs a Z80 program that pages a model's RAM banks in one after another, and checks that each
 * lands in its own memory page. A ModelCase turns a bank number into the OUTs that select it and
 * the page expected to hold it; run_paging_program encodes the OUTs as a table, runs the program
 * up to its HALT and inspects memory. The same cases run on libz80ex and on execute_instruction,
 * so a failure in just one of them points at the processor rather than the paging.
 */
#include "ports_z80_oracle.h"

#include <functional>
#include <string>
#include <vector>

namespace {

struct Out {
    uint16_t port;
    uint8_t value;
};

struct ModelCase {
    const char* name;
    uint8_t model, submodel;
    std::function<void()> settings;
    int banks;
    // The OUTs that page bank k at 0xC000, and the memory page that holds it.
    std::function<std::vector<Out>(int)> select;
    std::function<uint32_t(int)> page_of;
};

uint32_t plain_page(int k) { return uint32_t(k); }
// Extended RAM in groups of eight above page 12.
uint32_t group_page(int k) { return k < 8 ? uint32_t(k) : uint32_t(13 + 8 * (k / 8 - 1) + k % 8); }

enum class Z80 { ORACLE, OURS };

void run_paging_program(const ModelCase& m, Z80 which) {
    set_up_machine(m.model, m.submodel);
    m.settings();
    select_port_decoders();
    std::vector<uint8_t> program = read_file_bytes(fixture_file("machine/paging_program.bin"));
    ASSERT_FALSE(program.empty());
    for (size_t i = 0; i < program.size(); ++i) write_byte(uint16_t(0x8000 + i), program[i]);
    // Each bank's entry is a count, then port low byte, port high byte and value for each OUT. Two
    // OUTs take 7 bytes, so 64 banks fill 448.
    uint16_t at = 0x9000;
    for (int k = 0; k < m.banks; ++k) {
        std::vector<Out> outs = m.select(k);
        write_byte(at++, uint8_t(outs.size()));
        for (const Out& o : outs) {
            write_byte(at++, uint8_t(o.port));
            write_byte(at++, uint8_t(o.port >> 8));
            write_byte(at++, o.value);
        }
    }
    // A count of 0xFF ends the table, which has to stay below the read-back results at 0xA000.
    write_byte(at, 0xFF);
    ASSERT_LT(at, 0xA000);

    if (which == Z80::ORACLE) {
        OracleCpu z80;
        // Execution starts at 0x8002 because RAM 2 also serves 0x8000: once it is paged in at
        // 0xC000, its two marker bytes overwrite 0x8000 and 0x8001.
        z80ex_set_reg(z80.ctx, regPC, 0x8002);
        ASSERT_TRUE(z80.run_to_halt(50'000'000)) << m.name;
    } else {
        cpu.pc = 0x8002;
        // Stops with pc on the HALT opcode, not yet executed; the step limit turns a runaway
        // program into a failure.
        for (int steps = 0; read_byte(cpu.pc) != 0x76; ++steps) {
            ASSERT_LT(steps, 10'000'000) << m.name;
            execute_instruction();
        }
    }

    // Checked only after the whole run, so two banks sharing a page show up: the later number has
    // replaced the earlier one.
    for (int k = 0; k < m.banks; ++k) {
        const uint8_t* page = memory + m.page_of(k) * PAGE_SIZE;
        EXPECT_EQ(page[0], uint8_t(k)) << m.name << " bank " << k;
        EXPECT_EQ(page[1], uint8_t(~k)) << m.name << " bank " << k;
        EXPECT_EQ(page[0x3FFF], 0x5A) << m.name << " bank " << k;
        // Read back through the ports as well.
        uint16_t r = uint16_t(0xA000 + 3 * k);
        EXPECT_EQ(read_byte(r), uint8_t(k)) << m.name << " read back " << k;
        EXPECT_EQ(read_byte(r + 1), uint8_t(~k)) << m.name << " read back " << k;
        EXPECT_EQ(read_byte(r + 2), 0x5A) << m.name << " read back " << k;
    }
}

void run_every_model(Z80 which) {
    auto none = [] {};
    const ModelCase cases[] = {
        {"128K", MODEL_SINCLAIR, SUBMODEL_128K, none, 8,
         [](int k) { return std::vector<Out>{{0x7FFD, uint8_t(k)}}; }, plain_page},
        {"+2", MODEL_SINCLAIR, SUBMODEL_PLUS2, none, 8,
         [](int k) { return std::vector<Out>{{0x7FFD, uint8_t(k)}}; }, plain_page},
        {"+3", MODEL_SINCLAIR, SUBMODEL_PLUS3, none, 8,
         [](int k) { return std::vector<Out>{{0x1FFD, 0x04}, {0x7FFD, uint8_t(0x10 | k)}}; }, plain_page},
        {"Pentagon 128", MODEL_PENTAGON, SUBMODEL_128K, none, 8,
         [](int k) { return std::vector<Out>{{0x7FFD, uint8_t(k)}}; }, plain_page},
        {"Pentagon 512", MODEL_PENTAGON, SUBMODEL_128K, [] { pent_512 = 1; }, 32,
         [](int k) { return std::vector<Out>{{0x7FFD, uint8_t(((k / 8) << 6) | (k % 8))}}; },
         [](int k) { return k < 8 ? uint32_t(k) : uint32_t(k + 4); }},
        {"Profi 1024", MODEL_PROFI, SUBMODEL_128K,
         [] { for (int g = 1; g < 8; ++g) profi_banks[g] = 1; }, 64,
         [](int k) { return std::vector<Out>{{0xDFFD, uint8_t(k / 8)}, {0x7FFD, uint8_t(k % 8)}}; }, group_page},
        {"KAY-1024", MODEL_KAY, SUBMODEL_128K, none, 64,
         [](int k) {
             // Bank 45 is group 5, slot 5: #1FFD gets 0x10, #7FFD gets 0x85, and the page is 13 +
             // 8 * 4 + 5 = 50.
             int g = k / 8;
             return std::vector<Out>{{0x1FFD, uint8_t(((g & 1) << 4) | ((g & 2) << 6))},
                                     {0x7FFD, uint8_t(((g & 4) << 5) | (k % 8))}};
         },
         group_page},
        {"Scorpion 256", MODEL_SCORPION, SUBMODEL_128K, [] { scorpion_memory = 1; }, 16,
         [](int k) { return std::vector<Out>{{0x1FFD, uint8_t((k / 8) << 4)}, {0x7FFD, uint8_t(k % 8)}}; },
         group_page},
        {"Scorpion 1024", MODEL_SCORPION, SUBMODEL_128K, [] { scorpion_memory = 7; bc_only_1ffd = 1; }, 64,
         [](int k) {
             // Bank 50 is group 6, slot 2: #1FFD gets 0xC0, #7FFD gets 0x02, and the page is 13 +
             // 8 * 5 + 2 = 55.
             int g = k / 8;
             return std::vector<Out>{{0x1FFD, uint8_t(((g & 1) << 4) | ((g & 6) << 5))}, {0x7FFD, uint8_t(k % 8)}};
         },
         group_page},
    };
    for (const ModelCase& m : cases) run_paging_program(m, which);
}

TEST(PagingProgram, EveryBankOfEveryModelOnLibz80ex) { run_every_model(Z80::ORACLE); }

TEST(PagingProgram, EveryBankOfEveryModel) {
    build_dispatch_tables();
    if (!opcode_table[0xD3]) GTEST_SKIP() << "skipped: the Z80 core is not built";
    run_every_model(Z80::OURS);
}

}  // namespace
