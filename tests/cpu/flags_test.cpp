// The flag and ALU tables, exhaustively, against short independent rules.
#include <bitset>
#include <cstring>
#include <memory>

#include "cpu/cpu_fixture.h"

namespace {

// Returns 1 for an even count of set bits. The mask lets callers pass negative values: -1 counts
// as 0xFF, eight bits, so 1.
int parity_even(int v) { return std::bitset<8>(unsigned(v) & 0xFF).count() % 2 == 0; }
// Sign, bits 5 and 3 come straight from the result, and 0x40 is added when its low byte is zero.
// An unmasked 256, as from v + 1 at v = 255, therefore still counts as zero.
int szxy(int r) { return (r & 0xA8) | ((r & 0xFF) == 0 ? 0x40 : 0); }

// ADD/ADC and SUB/SBC by signed and unsigned arithmetic.
int add_rule(int a, int n, int c, int& f) {
    int r = (a + n + c) & 0xFF;
    int sr = int8_t(a) + int8_t(n) + c;
    // Half carry is bit 4 of the low-nibble sum, and overflow means the signed sum left -128..127.
    // For 0x7F + 1 that gives 0x80 | 0x10 | 4 = 0x94 with no carry.
    f = szxy(r) | (((a & 15) + (n & 15) + c) & 0x10) | ((sr < -128 || sr > 127) ? 4 : 0) | (a + n + c > 255);
    return r;
}
int sub_rule(int a, int n, int c, int& f) {
    int r = (a - n - c) & 0xFF;
    int sr = int8_t(a) - int8_t(n) - c;
    // A low-nibble difference below zero runs from -1 to -16, and all of those have bit 4 set in
    // two's complement, so the same mask finds the borrow. 0 - 1 gives result 0xFF and flags 0xA8
    // | 0x10 | 2 | 1 = 0xBB.
    f = szxy(r) | (((a & 15) - (n & 15) - c) & 0x10) | ((sr < -128 || sr > 127) ? 4 : 0) | 2 | (a - n - c < 0);
    return r;
}

// The shipped tables are what their builders make, and the builders what
// the rules above and below say.
TEST(FlagTables, ShippedTwoOperandTablesAreTheBuildersOwn) {
    struct Tables {
        uint16_t add[65536], sub[65536], daa[65536], adc[2 * 65536], sbc[2 * 65536];
        uint8_t cp[65536];
    };
    // The tables total 960 KB, so they go on the heap rather than the test's stack.
    auto built = std::make_unique<Tables>();
    build_add_table(built->add);
    build_sub_table(built->sub);
    build_cp_table(built->cp);
    build_adc_tables(built->adc);
    build_sbc_tables(built->sbc);
    build_daa_table(built->daa);
    EXPECT_EQ(0, std::memcmp(add_table, built->add, sizeof add_table));
    EXPECT_EQ(0, std::memcmp(sub_table, built->sub, sizeof sub_table));
    EXPECT_EQ(0, std::memcmp(cp_flags, built->cp, sizeof cp_flags));
    EXPECT_EQ(0, std::memcmp(adc_table, built->adc, sizeof adc_table));
    EXPECT_EQ(0, std::memcmp(sbc_table, built->sbc, sizeof sbc_table));
    EXPECT_EQ(0, std::memcmp(daa_table, built->daa, sizeof daa_table));
}

TEST(FlagTables, TwoOperandTablesFollowTheRules) {
    for (int n = 0; n < 256; n++)
        for (int a = 0; a < 256; a++) {
            // The first operand, A, is the low byte of the index and n the high byte. Entries pack
            // the result in the low byte and the flags in the high byte.
            int i = a + 256 * n, f = 0;
            SCOPED_TRACE(::testing::Message() << "A=" << a << " n=" << n);
            int r = add_rule(a, n, 0, f);
            ASSERT_EQ(add_table[i], r | f << 8);
            r = add_rule(a, n, 1, f);
            // Carry-in picks the half of the table: entries from 65536 up are for carry 1, those
            // below for carry 0.
            ASSERT_EQ(adc_table[65536 + i], r | f << 8);
            r = add_rule(a, n, 0, f);
            ASSERT_EQ(adc_table[i], r | f << 8);
            r = sub_rule(a, n, 0, f);
            ASSERT_EQ(sub_table[i], r | f << 8);
            ASSERT_EQ(sbc_table[i], r | f << 8);
            // A compare takes bits 5 and 3 from the operand, not from the difference, so those two
            // bits are replaced before comparing.
            ASSERT_EQ(cp_flags[i], (f & ~0x28) | (n & 0x28));
            r = sub_rule(a, n, 1, f);
            ASSERT_EQ(sbc_table[65536 + i], r | f << 8);
        }
}

TEST(FlagTables, DaaFollowsTheRuleAndIgnoresOtherFlagBits) {
    for (int f = 0; f < 256; f++)
        for (int a = 0; a < 256; a++) {
            // The rule reads just C, N and H from F, so running through all 256 values of F also
            // proves that the other bits have no effect.
            bool c = f & 1, n = f & 2, h = f & 0x10;
            int lo = a & 15;
            // Both corrections are judged on the original A. With A = 0x9A and F = 0 both apply:
            // 0x9A + 0x66 wraps to 0, and the flags come to 0x55.
            int corr = (h || lo > 9 ? 6 : 0) + (c || a > 0x99 ? 0x60 : 0);
            int r = (n ? a - corr : a + corr) & 0xFF;
            // After a subtraction H survives only if it was set and taking 6 from the low digit
            // borrows, that is, for digits 0 to 5.
            bool nh = n ? (h && lo < 6) : lo > 9;
            int nf = szxy(r) | parity_even(r) * 4 | (nh ? 0x10 : 0) | (n ? 2 : 0) | ((c || a > 0x99) ? 1 : 0);
            ASSERT_EQ(daa_table[a + 256 * f], r | nf << 8) << "A=" << a << " F=" << f;
        }
}

TEST(FlagTables, OperandTablesFollowTheRules) {
    for (int v = 0; v < 256; v++) {
        SCOPED_TRACE(v);
        // Bit 0 stays clear in the expected INC and DEC flags, as these instructions do not change
        // carry. Overflow occurs at one value each: 0x7F going up, 0x80 going down.
        EXPECT_EQ(inc_flags[v], szxy(v + 1) | ((v & 15) == 15 ? 0x10 : 0) | (v == 0x7F ? 4 : 0));
        EXPECT_EQ(dec_flags[v], szxy((v - 1) & 0xFF) | ((v & 15) == 0 ? 0x10 : 0) | (v == 0x80 ? 4 : 0) | 2);
        int neg = (256 - v) & 0xFF;
        // NEG is checked as 0 - v: borrow for everything but 0, overflow just for 0x80, which
        // negates to itself.
        EXPECT_EQ(neg_table[v], neg | (szxy(neg) | ((v & 15) ? 0x10 : 0) | (v == 0x80 ? 4 : 0) | 2 | (v != 0)) << 8);
        EXPECT_EQ(s53_flags[v], v & 0xA8);
        EXPECT_EQ(sz53_flags[v], szxy(v));
        EXPECT_EQ(sz53p_flags[v], szxy(v) | parity_even(v) * 4);
        // Rotates and shifts: result and the bit shifted out.
        struct Case {
            const std::array<uint8_t, 512>& t;
            int r, c;
        } cases[] = {
            {rlc_table, ((v << 1) | (v >> 7)) & 0xFF, v >> 7}, {rrc_table, (v >> 1) | ((v & 1) << 7), v & 1},
            {sla_table, (v << 1) & 0xFF, v >> 7},              {sra_table, (v >> 1) | (v & 0x80), v & 1},
            {sll_table, ((v << 1) | 1) & 0xFF, v >> 7},         {srl_table, v >> 1, v & 1},
        };
        for (const auto& k : cases) {
            // These tables hold flags in entries 0-255 and results in 256-511.
            EXPECT_EQ(k.t[256 + v], k.r);
            EXPECT_EQ(k.t[v], szxy(k.r) | parity_even(k.r) * 4 | k.c);
        }
        for (int c = 0; c < 2; c++) {
            // Carry-in is bit 8 of the index, so flags fill the first 512 entries and results the
            // next 512.
            int i = v + 256 * c;
            int rl = ((v << 1) | c) & 0xFF, rr = (v >> 1) | (c << 7);
            EXPECT_EQ(rl_table[512 + i], rl);
            EXPECT_EQ(rl_table[i], szxy(rl) | parity_even(rl) * 4 | (v >> 7));
            EXPECT_EQ(rr_table[512 + i], rr);
            EXPECT_EQ(rr_table[i], szxy(rr) | parity_even(rr) * 4 | (v & 1));
            int rlca = ((v << 1) | (v >> 7)) & 0xFF, rrca = (v >> 1) | ((v & 1) << 7);
            EXPECT_EQ(rlca_table[512 + i], rlca);
            EXPECT_EQ(rlca_table[i], (rlca & 0x28) | (v >> 7));
            EXPECT_EQ(rrca_table[512 + i], rrca);
            EXPECT_EQ(rrca_table[i], (rrca & 0x28) | (v & 1));
            EXPECT_EQ(rla_table[512 + i], rl);
            // Carry-in lands in bit 0 here and in bit 7 for RRA, both outside 0x28, so entry v
            // holds the right flags for either carry.
            EXPECT_EQ(rla_table[v], (rl & 0x28) | (v >> 7));
            EXPECT_EQ(rra_table[512 + i], rr);
            EXPECT_EQ(rra_table[v], (rr & 0x28) | (v & 1));
        }
        for (int n = 0; n < 8; n++) {
            int m = v & (1 << n);
            // Sign and bits 5 and 3 can appear only when they are the bit tested and it is set. A
            // clear bit gives zero and P/V together, 0x44.
            EXPECT_EQ(bit_flags[n][v], 0x10 | (m & 0xA8) | (m ? 0 : 0x44));
        }
        // This is the odd parity of B - 1, with B = 0 wrapping to 0xFF and giving 0.
        EXPECT_EQ(io_pv_b_table[v], 1 - parity_even(v - 1));
    }
}

// The block-I/O P/V formula equals the parity of ((c +/- 1 + v) AND 7) XOR (B - 1).
TEST(FlagTables, BlockIoParityTermsCombineAsStated) {
    // Indexed by (c AND 3) * 4 + (v AND 3). Index 2 means c = 0, v = 2: the sum is 3, which has
    // even parity, so 1.
    const uint8_t inc[16] = {0, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0};
    const uint8_t dec[16] = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1};
    for (int k = 0; k < 16; k++) {
        EXPECT_EQ(io_pv_inc_table[k], inc[k]);
        EXPECT_EQ(io_pv_dec_table[k], dec[k]);
    }
    // Only the low three bits of c and v matter. Steps of 7 and 3 are odd, so they still reach all
    // 64 combinations for each B.
    for (int b = 0; b < 256; b++)
        for (int c = 0; c < 256; c += 7)
            for (int v = 0; v < 256; v += 3) {
                int idx = (c & 3) * 4 + (v & 3);
                // Bit 2 of the sum is bit 2 of c, bit 2 of v and the carry or borrow from below,
                // XORed. The latter depends on the low two bits alone, so a 16-entry table can
                // absorb it.
                int pv_inc = (io_pv_inc_table[idx] ^ io_pv_b_table[b] ^ (c >> 2) ^ (v >> 2)) & 1;
                int pv_dec = (io_pv_dec_table[idx] ^ io_pv_b_table[b] ^ (c >> 2) ^ (v >> 2)) & 1;
                ASSERT_EQ(pv_inc, parity_even(((c + 1 + v) & 7) ^ ((b - 1) & 0xFF)));
                ASSERT_EQ(pv_dec, parity_even(((c - 1 + v) & 7) ^ ((b - 1) & 0xFF)));
            }
}

TEST(FlagTables, EdgeValues) {
    // Literal values, independent of the rule functions above. The last row instead compares two
    // DAA entries whose F values share C, N and H.
    struct {
        uint32_t got, want;
    } cases[] = {
        {add_table[0x7F + 256 * 0x01], 0x9480},
        {sub_table[0x00 + 256 * 0x01], 0xBBFF},
        {uint32_t(cp_flags[0x00 + 256 * 0x28] & 0x2B), 0x2B},
        {adc_table[65536 + 0xFF], 0x5100},
        {daa_table[0x9A], 0x5500},
        {neg_table[0x80], 0x8780},
        {neg_table[0x00], 0x4200},
        {bit_flags[3][0x08], 0x18},
        {bit_flags[3][0xF7], 0x54},
        {bit_flags[0][0x28], 0x54},
        {io_pv_b_table[0], 0},
        {io_pv_b_table[1], 0},
        {io_pv_b_table[2], 1},
        {inc_flags[0x7F], 0x94},
        {dec_flags[0x80], 0x3E},
        {dec_flags[0x01], 0x42},
        {daa_table[0x15 + 256 * 0xFF], daa_table[0x15 + 256 * 0x13]},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

}  // namespace
