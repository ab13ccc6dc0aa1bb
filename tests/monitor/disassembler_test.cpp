// The disassembler's own rules: the forms the oracles write otherwise or
// cannot decode, the lengths the listing steps by, and the two copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "cpu/memory.h"
#include "monitor/disasm_tables.h"
#include "monitor/disassembler.h"
#include "monitor/monitor_state.h"
#include "oracles.h"
#include "sound/gs/gs.h"

namespace {

struct Case {
    uint16_t address;
    std::vector<uint8_t> bytes;
    const char* hex;
    const char* decimal;  // nullptr: as in hexadecimal
    int length;
};

const Case CASES[] = {
    // Prefixes without effect are one byte; undefined ED codes two.
    {0x8000, {0xDD, 0x00}, "*NOP", nullptr, 1},
    {0x8000, {0xDD, 0xDD}, "*NOP", nullptr, 1},
    {0x8000, {0xDD, 0xED}, "*NOP", nullptr, 1},
    {0x8000, {0xFD, 0x76}, "*NOP", nullptr, 1},
    {0x8000, {0xED, 0x00}, "*NOP", nullptr, 2},
    {0x8000, {0xED, 0x77}, "*NOP", nullptr, 2},
    {0x8000, {0xED, 0xFF}, "*NOP", nullptr, 2},
    {0x8000, {0xED, 0x63, 0x34, 0x12}, "LD (1234),HL", "LD (4660),HL", 4},
    {0x8000, {0xED, 0x43, 0x34, 0x12}, "LD (1234),BC", "LD (4660),BC", 4},
    {0x8000, {0xED, 0x7B, 0x34, 0x12}, "LD SP,(1234)", "LD SP,(4660)", 4},
    // The second names of the undocumented ED codes.
    {0x8000, {0xED, 0x4E}, "IM 0/1", nullptr, 2},
    {0x8000, {0xED, 0x6E}, "IM 0/1", nullptr, 2},
    {0x8000, {0xED, 0x66}, "IM 0", nullptr, 2},
    {0x8000, {0xED, 0x4D}, "RETI", nullptr, 2},
    {0x8000, {0xED, 0x5D}, "RETN", nullptr, 2},
    {0x8000, {0xED, 0x7D}, "RETN", nullptr, 2},
    {0x8000, {0xED, 0x70}, "IN (C)", nullptr, 2},
    {0x8000, {0xED, 0x71}, "OUT (C),0", nullptr, 2},
    // Indexed bit instructions, copying forms, displacements.
    {0x8000, {0xDD, 0xCB, 0x05, 0x46}, "BIT 0,(IX+05)", "BIT 0,(IX+5)", 4},
    {0x8000, {0xDD, 0xCB, 0x05, 0x40}, "BIT 0,(IX+05)", "BIT 0,(IX+5)", 4},
    {0x8000, {0xDD, 0xCB, 0xFE, 0x00}, "LD B,RLC (IX-02)", "LD B,RLC (IX-2)", 4},
    {0x8000, {0xFD, 0xCB, 0x80, 0xFE}, "SET 7,(IY-80)", "SET 7,(IY-128)", 4},
    {0x8000, {0xFD, 0xCB, 0x7F, 0xB7}, "LD A,RES 6,(IY+7F)", "LD A,RES 6,(IY+127)", 4},
    {0x8000, {0xDD, 0x36, 0x05, 0x20}, "LD (IX+05),20", "LD (IX+5),32", 4},
    {0x8000, {0xDD, 0x8E, 0x00}, "ADC A,(IX+00)", "ADC A,(IX+0)", 3},
    {0x8000, {0xDD, 0x74, 0xFF}, "LD (IX-01),H", "LD (IX-1),H", 3},
    {0x8000, {0xFD, 0x45}, "LD B,LY", nullptr, 2},
    {0x8000, {0xDD, 0x6C}, "LD LX,HX", nullptr, 2},
    {0x8000, {0xFD, 0xE9}, "JP (IY)", nullptr, 2},
    {0x8000, {0xDD, 0x22, 0x00, 0x80}, "LD (8000),IX", "LD (32768),IX", 4},
    // Relative targets wrap.
    {0x8000, {0x18, 0xFE}, "JR 8000", "JR 32768", 2},
    {0xFFFE, {0x18, 0x00}, "JR 0000", "JR 0", 2},
    {0x0000, {0x38, 0x80}, "JR C,FF82", "JR C,65410", 2},
    {0x8000, {0x10, 0xFE}, "DJNZ 8000", "DJNZ 32768", 2},
    // An operand word that starts at FFFF takes its high byte from 0000.
    {0xFFFE, {0xC3, 0xCD, 0xAB}, "JP ABCD", "JP 43981", 3},
    // Table texts keep their digits in either base.
    {0x8000, {0xF0}, "RET P", nullptr, 1},
    {0x8000, {0xD6, 0x05}, "SUB A,05", "SUB A,5", 2},
    {0x8000, {0x96}, "SUB (HL)", nullptr, 1},
    {0x8000, {0xC7}, "RST 0", nullptr, 1},
    {0x8000, {0xD7}, "RST 10", nullptr, 1},
    {0x8000, {0xFF}, "RST 38", nullptr, 1},
    {0x8000, {0xD3, 0xFE}, "OUT (FE),A", "OUT (254),A", 2},
    {0x8000, {0xDB, 0x1F}, "IN A,(1F)", "IN A,(31)", 2},
    {0x8000, {0x21, 0x00, 0xC0}, "LD HL,C000", "LD HL,49152", 3},
    {0x8000, {0x3A, 0x00, 0x5C}, "LD A,(5C00)", "LD A,(23552)", 3},
    {0x8000, {0x32, 0x00, 0x5C}, "LD (5C00),A", "LD (23552),A", 3},
    {0x8000, {0x06, 0x00}, "LD B,00", "LD B,0", 2},
    {0x8000, {0x08}, "EX AF,AF'", nullptr, 1},
    {0x8000, {0xCB, 0x36}, "SLI (HL)", nullptr, 2},
};

TEST(Disassembler, FormsAndLengths) {
    for (uint8_t base : {0, 1}) {
        number_base = base;
        for (const Case& c : CASES) {
            std::memset(test_memory, 0, sizeof test_memory);
            put_bytes(c.address, c.bytes);
            DisasmLine line = disassemble(read_test_memory, c.address);
            EXPECT_EQ(line.text, base && c.decimal ? c.decimal : c.hex) << c.hex;
            EXPECT_EQ(line.length, c.length) << c.hex;
        }
    }
    number_base = 0;
}

TEST(Disassembler, DisplacementTexts) {
    struct {
        uint8_t d;
        const char *hex, *decimal;
    } cases[] = {{0x00, "+00", "+0"}, {0x7F, "+7F", "+127"}, {0x80, "-80", "-128"}, {0xFF, "-01", "-1"}};
    for (const auto& c : cases) {
        EXPECT_EQ(format_disp_hex(c.d), c.hex);
        EXPECT_EQ(format_disp_decimal(c.d), c.decimal);
    }
}

// The index prefix takes effect on exactly these opcodes; everywhere else
// it is a one-byte line of its own.
TEST(Disassembler, OpcodesTheIndexPrefixChanges) {
    std::vector<int> expected = {0x09, 0x19, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x29, 0x2A, 0x2B, 0x2C, 0x2D,
                                 0x2E, 0x34, 0x35, 0x36, 0x39, 0x44, 0x45, 0x46, 0x4C, 0x4D, 0x4E, 0x54, 0x55,
                                 0x56, 0x5C, 0x5D, 0x5E, 0x77, 0x7C, 0x7D, 0x7E, 0x84, 0x85, 0x86, 0x8C, 0x8D,
                                 0x8E, 0x94, 0x95, 0x96, 0x9C, 0x9D, 0x9E, 0xA4, 0xA5, 0xA6, 0xAC, 0xAD, 0xAE,
                                 0xB4, 0xB5, 0xB6, 0xBC, 0xBD, 0xBE, 0xE1, 0xE3, 0xE5, 0xE9, 0xF9};
    for (int op = 0x60; op <= 0x75; op++) expected.push_back(op);
    std::sort(expected.begin(), expected.end());
    std::vector<int> effective;
    for (int op = 0; op < 256; op++)
        if (index_lengths[op] != 0 && index_lengths[op] != LENGTH_MARK_INDEX_CB) effective.push_back(op);
    EXPECT_EQ(effective, expected);
    EXPECT_EQ(effective.size(), 85u);
    EXPECT_EQ(index_lengths[0xCB], LENGTH_MARK_INDEX_CB);
    EXPECT_EQ(index_operand_kinds[0xCB], OPERAND_UNDEFINED);
    const uint8_t marks[][2] = {{0xCB, 5}, {0xDD, 6}, {0xED, 7}, {0xFD, 8}};
    for (const auto& m : marks) {
        EXPECT_EQ(base_lengths[m[0]], m[1]);
        EXPECT_TRUE(base_mnemonics[m[0]].view().empty());
    }
}

// The main copy reads the Spectrum's memory at disasm_address, the card's
// copy the card's memory at gs_disasm_address: the same bytes give the
// same text through every decoder.
TEST(Disassembler, BothCopiesAlike) {
    reset_memory_map_48k();
    std::memset(gs_memory, 0, sizeof gs_memory);
    // The card's windows after its reset: ROM, RAM page 3, ROM, ROM page 1.
    const uint32_t windows[4] = {0, 3 * 0x4000, 0, 1 * 0x4000};
    std::memcpy(gs_read_windows, windows, sizeof windows);
    const uint16_t a = 0x7FFE;  // across two windows of the card
    const std::vector<std::vector<uint8_t>> programs = {{0x01, 0x34, 0x12}, {0xCB, 0x7E},
                                                        {0xDD, 0xCB, 0x80, 0x9E}, {0xFD, 0xCB, 0x05, 0x06},
                                                        {0xDD, 0x36, 0xFF, 0x44}, {0xFD, 0x21, 0x00, 0x5C},
                                                        {0xED, 0x5B, 0x34, 0x12}};
    for (const auto& bytes : programs)
        for (uint8_t base : {0, 1}) {
            number_base = base;
            for (size_t i = 0; i < bytes.size(); i++) {
                uint16_t at = uint16_t(a + i);
                write_byte(at, bytes[i]);
                gs_memory[gs_read_windows[at >> 14] + (at & 0x3FFF)] = bytes[i];
            }
            disasm_address = gs_disasm_address = a;
            std::string expected = disassemble(read_main_memory, a).text;
            EXPECT_EQ(gs_disasm_instruction().text, expected);
            EXPECT_EQ(disasm_instruction().text, expected);
            EXPECT_EQ(gs_disasm_instruction().length, disasm_instruction().length);
            const std::pair<std::string (*)(), std::string (*)()> decoders[] = {
                {disasm_base, gs_disasm_base}, {disasm_cb, gs_disasm_cb},     {disasm_ddcb, gs_disasm_ddcb},
                {disasm_fdcb, gs_disasm_fdcb}, {disasm_dd, gs_disasm_dd},     {disasm_fd, gs_disasm_fd},
                {disasm_ed, gs_disasm_ed}};
            for (const auto& [main, card] : decoders) EXPECT_EQ(main(), card());
        }
    number_base = 0;
    // Only the low 16 bits of the address count.
    disasm_address = 0x10000 + a;
    EXPECT_EQ(disasm_instruction().text, disassemble(read_main_memory, a).text);
}

}  // namespace
