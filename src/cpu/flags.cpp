/*
 * Works out the flag bytes and results of the Z80's 8-bit arithmetic, rotates, shifts, bit tests
 * and block I/O ahead of time, so that an instruction needs a lookup instead of flag logic. Small
 * helpers derive F from operands and result; constexpr makers run them over an index range to fill
 * the constant tables during compilation. The build functions fill the large tables in arrays
 * their caller supplies, and the DAA one only rearranges daa_base_table, which is ready before any
 * code runs.
 */
#include "cpu/flags.h"

namespace {

// Each XOR folds the upper half of the remaining bits onto the lower, until bit 0 holds the parity
// of the byte: 0x07 becomes 0x06, then 0x05, whose bit 0 is 1, so the count is odd.
constexpr bool even_parity(uint32_t v) {
    v &= 0xFF;
    v ^= v >> 4;
    v ^= v >> 2;
    v ^= v >> 1;
    return (v & 1) == 0;
}
constexpr uint8_t sz53(uint32_t r) {
    r &= 0xFF;
    // Bits 7, 5 and 3 of the result sit where F keeps S, 5 and 3, so one mask copies all three.
    return uint8_t((r & 0xA8) | (r == 0 ? FLAG_Z : 0));
}
constexpr uint8_t sz53p(uint32_t r) { return uint8_t(sz53(r) | (even_parity(r) ? FLAG_PV : 0)); }

constexpr uint8_t add_flags(uint32_t a, uint32_t n, uint32_t c) {
    uint32_t sum = a + n + c;
    uint32_t r = sum & 0xFF;
    uint8_t f = sz53(r);
    if ((a & 0x0F) + (n & 0x0F) + c > 0x0F) f |= FLAG_H;
    // Signed overflow: both operands have the same sign and the result has the other. 0x7F + 0x01
    // gives 0x80 with S, H and P/V set and C clear, F = 0x94.
    if ((~(a ^ n) & (a ^ r) & 0x80) != 0) f |= FLAG_PV;
    if (sum > 0xFF) f |= FLAG_C;
    return f;
}
constexpr uint8_t sub_flags(uint32_t a, uint32_t n, uint32_t c) {
    // The difference is kept signed so that a borrow shows as a negative value: 0x00 - 0x01 gives
    // -1, result 0xFF and F = 0xBB (S, 5, H, 3, N, C).
    int diff = int(a) - int(n) - int(c);
    uint32_t r = uint32_t(diff) & 0xFF;
    uint8_t f = uint8_t(sz53(r) | FLAG_N);
    if (int(a & 0x0F) - int(n & 0x0F) - int(c) < 0) f |= FLAG_H;
    if (((a ^ n) & (a ^ r) & 0x80) != 0) f |= FLAG_PV;
    if (diff < 0) f |= FLAG_C;
    return f;
}

// Operand-only tables: flags first, results after.
enum ShiftKind { RLC, RRC, SLA, SRA, SLL, SRL };
constexpr std::array<uint8_t, 512> make_shift(ShiftKind kind) {
    std::array<uint8_t, 512> t{};
    for (uint32_t v = 0; v < 256; v++) {
        uint32_t r = 0, c = 0;
        switch (kind) {
        case RLC: r = (v << 1) | (v >> 7); c = v >> 7; break;
        case RRC: r = (v >> 1) | (v << 7); c = v & 1; break;
        case SLA: r = v << 1; c = v >> 7; break;
        case SRA: r = (v >> 1) | (v & 0x80); c = v & 1; break;
        case SLL: r = (v << 1) | 1; c = v >> 7; break;
        case SRL: r = v >> 1; c = v & 1; break;
        }
        // The left shifts leave the old bit 7 in bit 8, which must go before the flags are taken.
        // SRL of 0x01 has result 0 and carry 1, so t[1] = 0x45 (Z, P/V, C) and t[257] = 0.
        r &= 0xFF;
        t[v] = uint8_t(sz53p(r) | c);
        t[256 + v] = uint8_t(r);
    }
    return t;
}
constexpr std::array<uint8_t, 1024> make_through_carry(bool left) {
    std::array<uint8_t, 1024> t{};
    for (uint32_t i = 0; i < 512; i++) {
        // Bit 8 of the index is the carry coming in. For RR with v = 0x01 and carry 1, i = 0x101:
        // the result 0x80 goes to t[0x301] and the flags 0x81 to t[0x101].
        uint32_t v = i & 0xFF, cin = i >> 8;
        uint32_t r = left ? ((v << 1) | cin) & 0xFF : (v >> 1) | (cin << 7);
        uint32_t c = left ? v >> 7 : v & 1;
        t[i] = uint8_t(sz53p(r) | c);
        t[512 + i] = uint8_t(r);
    }
    return t;
}
enum AccKind { RLCA, RRCA, RLA, RRA };
constexpr std::array<uint8_t, 1024> make_acc_rotate(AccKind kind) {
    std::array<uint8_t, 1024> t{};
    for (uint32_t i = 0; i < 512; i++) {
        uint32_t a = i & 0xFF, cin = i >> 8, r = 0, c = 0;
        switch (kind) {
        case RLCA: r = ((a << 1) | (a >> 7)) & 0xFF; c = a >> 7; break;
        case RRCA: r = (a >> 1) | ((a << 7) & 0x80); c = a & 1; break;
        case RLA: r = ((a << 1) | cin) & 0xFF; c = a >> 7; break;
        case RRA: r = (a >> 1) | (cin << 7); c = a & 1; break;
        }
        // S, Z and P/V are left out because these instructions keep them; the caller merges them
        // from the old F. The incoming carry lands only in bit 0 or bit 7 of the result, outside
        // 0x28, so both carry halves hold the same flags.
        t[i] = uint8_t((r & 0x28) | c);
        t[512 + i] = uint8_t(r);
    }
    return t;
}
// Indexed by the value before the step. C is never set here, since INC and DEC preserve it and the
// caller adds the old one. Overflow has a single case each way: 0x7F to 0x80, and 0x80 to 0x7F.
constexpr std::array<uint8_t, 256> make_inc_dec(bool inc) {
    std::array<uint8_t, 256> t{};
    for (uint32_t v = 0; v < 256; v++) {
        uint32_t r = (inc ? v + 1 : v - 1) & 0xFF;
        uint8_t f = sz53(r);
        if (inc) {
            if ((v & 0x0F) == 0x0F) f |= FLAG_H;
            if (v == 0x7F) f |= FLAG_PV;
        } else {
            if ((v & 0x0F) == 0) f |= FLAG_H;
            if (v == 0x80) f |= FLAG_PV;
            f |= FLAG_N;
        }
        t[v] = f;
    }
    return t;
}
constexpr std::array<uint8_t, 4096> make_daa_base() {
    std::array<uint8_t, 4096> t{};
    for (uint32_t i = 0; i < 2048; i++) {
        uint32_t a = i & 0xFF, k = i >> 8;
        uint32_t c = k & 1, n = (k >> 1) & 1, h = (k >> 2) & 1;
        // Example with C, N and H clear: A = 0x9A needs both corrections, 0x66, which gives 0x100,
        // so the result is 0 and F = 0x55 (Z, H, P/V, C).
        uint32_t corr = 0;
        if (h || (a & 0x0F) > 9) corr |= 0x06;
        if (c || a > 0x99) corr |= 0x60;
        uint32_t r = (n ? a - corr : a + corr) & 0xFF;
        uint32_t nc = (c || a > 0x99) ? 1 : 0;
        // After a subtraction, H stays set only if taking 6 from the low digit borrows again, that
        // is, when the digit is below 6.
        uint32_t nh = n ? (h && (a & 0x0F) < 6) : ((a & 0x0F) > 9);
        t[i] = uint8_t(sz53p(r) | nc | (nh ? FLAG_H : 0) | (n ? FLAG_N : 0));
        t[2048 + i] = uint8_t(r);
    }
    return t;
}
constexpr std::array<uint16_t, 256> make_neg() {
    std::array<uint16_t, 256> t{};
    for (uint32_t a = 0; a < 256; a++) {
        uint32_t r = (0 - a) & 0xFF;
        uint32_t f = sz53(r) | FLAG_N;
        if ((a & 0x0F) != 0) f |= FLAG_H;
        // 0x80 is the one value whose negative does not fit a signed byte: it stays 0x80 with F =
        // 0x87, stored as 0x8780.
        if (a == 0x80) f |= FLAG_PV;
        if (a != 0) f |= FLAG_C;
        t[a] = uint16_t(r | (f << 8));
    }
    return t;
}
constexpr std::array<std::array<uint8_t, 256>, 8> make_bit() {
    std::array<std::array<uint8_t, 256>, 8> t{};
    for (uint32_t n = 0; n < 8; n++)
        for (uint32_t v = 0; v < 256; v++) {
            // The mask keeps the bit in its own place, so S can appear only for n = 7, flag 5 only
            // for n = 5 and flag 3 only for n = 3.
            uint32_t m = v & (1u << n);
            t[n][v] = uint8_t(FLAG_H | (m & 0xA8) | (m == 0 ? FLAG_Z | FLAG_PV : 0));
        }
    return t;
}
constexpr std::array<uint8_t, 16> make_io_pv(int step) {
    std::array<uint8_t, 16> t{};
    // Only the low two bits of each term index the table. With step -1, entry 0 wraps to 7, which
    // has three set bits, and so holds 0.
    for (int c = 0; c < 4; c++)
        for (int v = 0; v < 4; v++) t[4 * c + v] = even_parity(uint32_t(c + v + step) & 7) ? 1 : 0;
    return t;
}
constexpr std::array<uint8_t, 256> make_io_pv_b() {
    std::array<uint8_t, 256> t{};
    for (uint32_t b = 0; b < 256; b++) t[b] = even_parity((b - 1) & 0xFF) ? 0 : 1;
    return t;
}

constexpr std::array<uint8_t, 256> make_by_result(uint8_t (*flags)(uint32_t)) {
    std::array<uint8_t, 256> t{};
    for (uint32_t v = 0; v < 256; v++) t[v] = flags(v);
    return t;
}
constexpr uint8_t s53(uint32_t r) { return uint8_t(r & 0xA8); }

}  // namespace

// The extern declarations in flags.h give these tables external linkage; constexpr alone would
// keep them private to this unit and the other users would not link.
constexpr std::array<uint8_t, 256> inc_flags = make_inc_dec(true);
constexpr std::array<uint8_t, 256> dec_flags = make_inc_dec(false);
constexpr std::array<uint8_t, 512> rlc_table = make_shift(RLC);
constexpr std::array<uint8_t, 512> rrc_table = make_shift(RRC);
constexpr std::array<uint8_t, 512> sla_table = make_shift(SLA);
constexpr std::array<uint8_t, 512> sra_table = make_shift(SRA);
constexpr std::array<uint8_t, 512> sll_table = make_shift(SLL);
constexpr std::array<uint8_t, 512> srl_table = make_shift(SRL);
constexpr std::array<uint8_t, 1024> rl_table = make_through_carry(true);
constexpr std::array<uint8_t, 1024> rr_table = make_through_carry(false);
constexpr std::array<uint8_t, 1024> rlca_table = make_acc_rotate(RLCA);
constexpr std::array<uint8_t, 1024> rrca_table = make_acc_rotate(RRCA);
constexpr std::array<uint8_t, 1024> rla_table = make_acc_rotate(RLA);
constexpr std::array<uint8_t, 1024> rra_table = make_acc_rotate(RRA);
constexpr std::array<uint8_t, 4096> daa_base_table = make_daa_base();
constexpr std::array<uint16_t, 256> neg_table = make_neg();
constexpr std::array<uint8_t, 256> s53_flags = make_by_result(s53);
constexpr std::array<uint8_t, 256> sz53_flags = make_by_result(sz53);
constexpr std::array<uint8_t, 256> sz53p_flags = make_by_result(sz53p);
constexpr std::array<std::array<uint8_t, 256>, 8> bit_flags = make_bit();
constexpr std::array<uint8_t, 16> io_pv_inc_table = make_io_pv(1);
constexpr std::array<uint8_t, 16> io_pv_dec_table = make_io_pv(-1);
constexpr std::array<uint8_t, 256> io_pv_b_table = make_io_pv_b();

void build_add_table(uint16_t (&table)[65536]) {
    for (uint32_t i = 0; i < 65536; i++) {
        uint32_t a = i & 0xFF, n = i >> 8;
        table[i] = uint16_t(((a + n) & 0xFF) | (add_flags(a, n, 0) << 8));
    }
}
void build_sub_table(uint16_t (&table)[65536]) {
    for (uint32_t i = 0; i < 65536; i++) {
        uint32_t a = i & 0xFF, n = i >> 8;
        table[i] = uint16_t(((a - n) & 0xFF) | (sub_flags(a, n, 0) << 8));
    }
}
void build_cp_table(uint8_t (&table)[65536]) {
    for (uint32_t i = 0; i < 65536; i++) {
        uint32_t a = i & 0xFF, n = i >> 8;
        // CP takes flags 5 and 3 from the operand, not from the difference: comparing 0x28 with
        // 0x28 gives 0x6A, though the difference is 0.
        table[i] = uint8_t((sub_flags(a, n, 0) & ~0x28) | (n & 0x28));
    }
}
void build_adc_tables(uint16_t (&table)[2 * 65536]) {
    for (uint32_t c = 0; c < 2; c++)
        for (uint32_t i = 0; i < 65536; i++) {
            uint32_t a = i & 0xFF, n = i >> 8;
            // With A = 0xFF, operand 0 and carry 1, entry 65536 + 0xFF holds 0x5100: A = 0 and F
            // with Z, H and C.
            table[c * 65536 + i] = uint16_t(((a + n + c) & 0xFF) | (add_flags(a, n, c) << 8));
        }
}
void build_sbc_tables(uint16_t (&table)[2 * 65536]) {
    for (uint32_t c = 0; c < 2; c++)
        for (uint32_t i = 0; i < 65536; i++) {
            uint32_t a = i & 0xFF, n = i >> 8;
            table[c * 65536 + i] = uint16_t(((a - n - c) & 0xFF) | (sub_flags(a, n, c) << 8));
        }
}
void build_daa_table(uint16_t (&table)[65536]) {
    for (uint32_t i = 0; i < 65536; i++) {
        uint32_t a = i & 0xFF, f = i >> 8;
        // Packs C, N and H into bits 0, 1 and 2, the key order of daa_base_table. The other five
        // bits of F do not affect DAA, so 32 values of F share each key.
        uint32_t k = (f & FLAG_C) | (f & FLAG_N) | ((f & FLAG_H) >> 2);
        uint32_t j = a + 256 * k;
        table[i] = uint16_t(daa_base_table[2048 + j] | (daa_base_table[j] << 8));
    }
}
