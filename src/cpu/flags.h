// Flag and ALU lookup tables shared by the main Z80 and the General Sound
// Z80. Two-operand tables are indexed by A + 256 * operand; their words hold
// the new A in the low byte and the new F in the high byte, the layout of
// bytes 0-1 of the af slot, so one 16-bit store sets both.
#pragma once
#include <array>
#include <cstdint>

constexpr uint8_t FLAG_S = 0x80, FLAG_Z = 0x40, FLAG_5 = 0x20, FLAG_H = 0x10, FLAG_3 = 0x08,
                  FLAG_PV = 0x04, FLAG_N = 0x02, FLAG_C = 0x01;

// Two-operand tables, written out at build time by tools/flag_tables.cpp
// from the builders below: read-only data, loaded from the program file as a
// program touches them instead of filled at every start. AND, XOR and OR
// need no two-operand table: their flags are sz53p_flags of the result (with
// H for AND).
extern const uint16_t add_table[65536];
extern const uint16_t sub_table[65536];
extern const uint8_t cp_flags[65536];
extern const uint16_t adc_table[2 * 65536];  // carry-0 half, then carry-1 half
extern const uint16_t sbc_table[2 * 65536];
extern const uint16_t daa_table[65536];      // by A + 256 * F

// The one description of those tables' values.
void build_add_table(uint16_t (&table)[65536]);
void build_sub_table(uint16_t (&table)[65536]);
void build_cp_table(uint8_t (&table)[65536]);
void build_adc_tables(uint16_t (&table)[2 * 65536]);
void build_sbc_tables(uint16_t (&table)[2 * 65536]);
void build_daa_table(uint16_t (&table)[65536]);

// Constant tables. Rotate and shift tables hold their flag bytes first and
// their result bytes after them: flags at [i], result at [size / 2 + i].
extern const std::array<uint8_t, 256> inc_flags;  // F of INC without C, by old value
extern const std::array<uint8_t, 256> dec_flags;
extern const std::array<uint8_t, 512> rlc_table;  // by v
extern const std::array<uint8_t, 512> rrc_table;
extern const std::array<uint8_t, 512> sla_table;
extern const std::array<uint8_t, 512> sra_table;
extern const std::array<uint8_t, 512> sll_table;
extern const std::array<uint8_t, 512> srl_table;
extern const std::array<uint8_t, 1024> rl_table;  // by v + 256 * C
extern const std::array<uint8_t, 1024> rr_table;
// RLCA, RRCA, RLA, RRA: flags (5, 3, C only) and result by A + 256 * C.
extern const std::array<uint8_t, 1024> rlca_table;
extern const std::array<uint8_t, 1024> rrca_table;
extern const std::array<uint8_t, 1024> rla_table;
extern const std::array<uint8_t, 1024> rra_table;
// DAA by A + 256 * (C + 2N + 4H): 2,048 flag bytes, then 2,048 results.
extern const std::array<uint8_t, 4096> daa_base_table;
extern const std::array<uint16_t, 256> neg_table;  // new A low, F high
extern const std::array<uint8_t, 256> s53_flags;    // by result
extern const std::array<uint8_t, 256> sz53_flags;
extern const std::array<uint8_t, 256> sz53p_flags;
// Row n for BIT n: flags 5 and 3 come from (v AND 1 << n), not from v.
extern const std::array<std::array<uint8_t, 256>, 8> bit_flags;
// Block-I/O parity terms; P/V = (term XOR io_pv_b_table[B] XOR (c >> 2) XOR
// (v >> 2)) AND 1 with B the decremented B.
extern const std::array<uint8_t, 16> io_pv_inc_table;
extern const std::array<uint8_t, 16> io_pv_dec_table;
extern const std::array<uint8_t, 256> io_pv_b_table;
