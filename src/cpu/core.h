// Building blocks of the opcode handlers (internal to cpu/). Every handler
// is an instantiation of a family template whose registers, T-states,
// length and cost-table index are template constants, so each table entry
// is straight-line code.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

#include "cpu/dispatch.h"
#include "cpu/exact.h"
#include "cpu/flags.h"
#include "cpu/memory.h"
#include "cpu/registers.h"
#include "machine/ports.h"
#include "sound/gs/gs_timebase.h"

static_assert(std::endian::native == std::endian::little, "register slots are addressed by byte");

namespace z80 {

// 8-bit operands in the CB/ALU field order, then the index halves and F.
enum R8 : int { RB = 0, RC, RD, RE, RH, RL, RM, RA, RIXH, RIXL, RIYH, RIYL, RF };
// Pairs in the PUSH/POP order plus SP and the index registers.
enum R16 : int { PBC = 0, PDE, PHL, PSP, PAF, PIX, PIY };

// The slot of a register half and the position of its byte.
template <int R>
inline uint32_t& half_slot() {
    static_assert(R != RM, "memory operand has no register");
    if constexpr (R == RB || R == RC) return cpu.bc;
    else if constexpr (R == RD || R == RE) return cpu.de;
    else if constexpr (R == RH || R == RL) return cpu.hl;
    else if constexpr (R == RA || R == RF) return cpu.af;
    else if constexpr (R == RIXH || R == RIXL) return cpu.ix;
    else return cpu.iy;
}
template <int R>
constexpr uint32_t half_shift() {
    return R == RB || R == RD || R == RH || R == RF || R == RIXH || R == RIYH ? 8 : 0;
}

// A half of BC, DE, HL, IX or IY. Reading takes its byte; writing stores
// the whole slot, so that a later load of the pair lies within one earlier
// store and the host forwards it: a pair load spanning two byte stores (EX
// DE,HL after LD E,(HL) / LD D,(HL)) waits until they reach the cache. The
// empty asm keeps GCC from narrowing the store back to a byte.
template <int R>
struct Half {
    static constexpr uint32_t shift = half_shift<R>();
    operator uint8_t() const { return uint8_t(half_slot<R>() >> shift); }
    const Half& operator=(uint32_t v) const {
        uint32_t& slot = half_slot<R>();
        uint32_t word = (slot & ~(0xFFu << shift)) | ((v & 0xFF) << shift);
        asm("" : "+r"(word));
        slot = word;
        return *this;
    }
    const Half& operator=(const Half& other) const { return *this = uint32_t(uint8_t(other)); }
    const Half& operator&=(uint32_t m) const { return *this = uint8_t(*this) & m; }
    const Half& operator|=(uint32_t m) const { return *this = uint8_t(*this) | m; }
};

inline uint8_t* slot_bytes(uint32_t& slot) { return reinterpret_cast<uint8_t*>(&slot); }

// A and F stay plain bytes: nearly every operation writes F, and the whole
// af slot written each time measured slower.
template <int R>
inline decltype(auto) r8() {
    if constexpr (R == RA || R == RF) return slot_bytes(cpu.af)[half_shift<R>() / 8];
    else return Half<R>{};
}
inline uint8_t& reg_a() { return r8<RA>(); }
inline uint8_t& reg_f() { return r8<RF>(); }

template <int P>
inline uint32_t& r16() {
    static_assert(P != PAF, "AF is not a plain pair slot");
    if constexpr (P == PBC) return cpu.bc;
    else if constexpr (P == PDE) return cpu.de;
    else if constexpr (P == PHL) return cpu.hl;
    else if constexpr (P == PSP) return cpu.sp;
    else if constexpr (P == PIX) return cpu.ix;
    else return cpu.iy;
}
// The high and low halves of HL, IX or IY.
template <int P> constexpr int high_of() { return P == PIX ? RIXH : P == PIY ? RIYH : RH; }
template <int P> constexpr int low_of() { return P == PIX ? RIXL : P == PIY ? RIYL : RL; }

// Exchanges two slots with one 32-bit load and store each. Left alone, GCC
// merges the exchange of adjacent slots (EX DE,HL, EXX) into 64-bit
// accesses, and a 64-bit load spanning the two slots' own stores cannot be
// forwarded from them; the empty asm keeps the values apart.
inline void swap_slots(uint32_t& a, uint32_t& b) {
    uint32_t x = a, y = b;
    asm("" : "+r"(x), "+r"(y));
    a = y;
    b = x;
}

// A and F together: the word of bytes 0-1 of the af slot.
inline void set_af_word(uint32_t word) {
    slot_bytes(cpu.af)[0] = uint8_t(word);
    slot_bytes(cpu.af)[1] = uint8_t(word >> 8);
}

// Where a handler finds pc, the T-state counter and the M1 count. The
// table entries, one instruction per call, work on the registers themselves.
// run_instructions keeps copies in host registers across a stretch of
// instructions: sync() writes them back before anything outside the handler
// bodies can look (a port, a trap, a prefixed table, the caller), reload()
// takes them up again afterwards.
struct TableCounters {
    static constexpr bool local = false;
    uint32_t& pc = cpu.pc;
    int32_t& t = cpu.tstates;
    uint32_t& m1 = m1_count;
    void sync() {}
    void reload() {}
};
struct RunCounters {
    static constexpr bool local = true;
    uint32_t pc, m1;
    int32_t t;
    int32_t charged_to;  // the count up to which the card has been charged
    RunCounters() { reload(); }
    // A plain handler charges the card the same units for each T-state it
    // adds (the cost table is linear), so a stretch is charged in one sum,
    // equal modulo 2^32 to the charges one by one.
    void sync() {
        cpu.pc = pc;
        cpu.tstates = t;
        m1_count = m1;
        charge_gs_budget(int32_t(uint32_t(gs_units_per_tstate()) * (uint32_t(t) - uint32_t(charged_to))));
        charged_to = t;
    }
    void reload() {
        pc = cpu.pc;
        t = cpu.tstates;
        m1 = m1_count;
        charged_to = t;
    }
};

// The same around a call in the middle of an instruction that has added
// `Spent` T-states so far: the card is charged for them with the rest of the
// instruction, at the rate after the call (a port may switch turbo), as the
// table entries charge the whole at the end.
template <uint32_t Spent, class Counters>
inline void sync_within(Counters& k) {
    if constexpr (Counters::local) k.charged_to = int32_t(uint32_t(k.charged_to) + Spent);
    k.sync();
}
template <uint32_t Spent, class Counters>
inline void reload_within(Counters& k) {
    k.reload();
    if constexpr (Counters::local) k.charged_to = int32_t(uint32_t(k.charged_to) - Spent);
}

template <uint32_t T, class Counters>
inline void add_time(Counters& k) {
    static_assert(T < 256);
    k.t += int32_t(T);
    if constexpr (!Counters::local) charge_gs_budget(gs_cost_table[T]);
}
template <uint32_t T>
inline void add_time() {
    TableCounters k;
    add_time<T>(k);
}
// The bookkeeping every handler does: M1 cycles, pc step, T-states, cost.
template <uint32_t T, uint32_t Length, uint32_t M1, class Counters>
inline void finish(Counters& k) {
    k.m1 += M1;
    k.pc = (k.pc + Length) & 0xFFFF;
    add_time<T>(k);
}
template <uint32_t T, uint32_t Length, uint32_t M1>
inline void finish() {
    TableCounters k;
    finish<T, Length, M1>(k);
}

template <class Counters>
inline uint32_t operand_byte(Counters& k, uint32_t offset) {
    return load_byte(k.pc + offset);
}
template <class Counters>
inline uint32_t operand_word(Counters& k, uint32_t offset) {
    return load_word(k.pc + offset);
}
inline uint32_t operand_byte(uint32_t offset) { return load_byte(cpu.pc + offset); }
inline uint32_t operand_word(uint32_t offset) { return load_word(cpu.pc + offset); }
inline uint32_t displaced(uint32_t base, uint32_t d) { return (base + uint32_t(int32_t(int8_t(d)))) & 0xFFFF; }

// The byte that the write page table maps at an address, changed in place.
inline uint8_t& write_side_byte(uint32_t address) {
    address &= 0xFFFF;
    return memory[write_page_table[address >> 11] + (address & 0x7FF)];
}

// Where a handler's accesses fall among its T-states. A family written
// against this interface gives the plain handler and its exact twin from
// one body. Plain: the whole count is added at the end (ports see the
// instruction's start), memory goes through the handler routines. Exact:
// each access is preceded by the T-states the Z80 has spent up to the end
// of its cycle, memory goes through the contended accessors, and the end
// adds what is left. Counts are template constants; `Spent` is what the
// exact form has already added by the time it finishes.
struct PlainTiming {
    static constexpr bool exact = false;
    template <uint32_t N, class Counters> static void wait(Counters&) {}
    template <uint32_t N> static void wait() {}
    static uint32_t load(uint32_t a) { return load_byte(a); }
    static void store(uint32_t a, uint32_t v) { store_byte(a, v); }
    template <uint32_t N> static uint32_t read(uint32_t a) { return load_byte(a); }
    template <uint32_t N1, uint32_t N2> static uint32_t read_word(uint32_t a) { return load_word(a); }
    template <uint32_t N> static void write(uint32_t a, uint32_t v) { store_byte(a, v); }
    // Low byte at a first.
    template <uint32_t N1, uint32_t N2> static void write_word(uint32_t a, uint32_t v) { store_word(a, v); }
    // High byte at a + 1 first (the stack order).
    template <uint32_t N1, uint32_t N2> static void push_word(uint32_t a, uint32_t v) { store_word(a, v); }
    // Read-modify-write of a byte whose old value (read side) is `old`: the
    // plain form changes the write side's byte from its own value.
    template <uint32_t N, class F> static void update(uint32_t a, uint32_t, F f) {
        uint8_t& b = write_side_byte(a);
        b = uint8_t(f(b));
    }
    template <class Counters> static uint32_t load(Counters&, uint32_t a) { return load_byte(a); }
    template <uint32_t N, class Counters> static uint32_t read(Counters&, uint32_t a) { return load_byte(a); }
    template <uint32_t N1, uint32_t N2, class Counters> static uint32_t read_word(Counters&, uint32_t a) {
        return load_word(a);
    }
    template <uint32_t N, class Counters> static void write(Counters&, uint32_t a, uint32_t v) { store_byte(a, v); }
    template <uint32_t N1, uint32_t N2, class Counters> static void write_word(Counters&, uint32_t a, uint32_t v) {
        store_word(a, v);
    }
    template <uint32_t N1, uint32_t N2, class Counters> static void push_word(Counters&, uint32_t a, uint32_t v) {
        store_word(a, v);
    }
    template <uint32_t N, class F, class Counters> static void update(Counters&, uint32_t a, uint32_t old, F f) {
        update<N>(a, old, f);
    }
    template <uint32_t N, class Counters> static void out(Counters& k, uint32_t port, uint32_t v) {
        k.sync();
        write_port(uint16_t(port), uint8_t(v));
        k.reload();
    }
    template <uint32_t N> static void out(uint32_t port, uint32_t v) { write_port(uint16_t(port), uint8_t(v)); }
    template <uint32_t T, uint32_t Spent> static void add_rest() { cpu.tstates += int32_t(T); }
    template <uint32_t T, uint32_t Spent, class Counters> static void done(Counters& k) { add_time<T>(k); }
    template <uint32_t T, uint32_t Spent> static void done() { add_time<T>(); }
    template <uint32_t T, uint32_t Length, uint32_t M1, uint32_t Spent, class Counters>
    static void finish(Counters& k) {
        ::z80::finish<T, Length, M1>(k);
    }
    template <uint32_t T, uint32_t Length, uint32_t M1, uint32_t Spent> static void finish() {
        ::z80::finish<T, Length, M1>();
    }
};
// The contended accessors over a handler's counters. A run's own counters
// wait for nothing: run_instructions runs the plain timing, and a run loop's
// stretch runs only while the delay table holds none (run_stretches).
template <class Counters>
inline void wait_contended(Counters& k, uint32_t block) {
    if constexpr (!Counters::local) {
        if (!is_contended_block(block)) return;
        uint32_t t = uint32_t(k.t);
        k.t = int32_t(t + contention_delay[t < CONTENTION_TABLE_SIZE ? t : CONTENTION_TABLE_SIZE - 1]);
    }
}
template <class Counters>
inline uint32_t load_contended(Counters& k, uint32_t address) {
    address &= 0xFFFF;
    uint32_t block = read_page_table[address >> 11];
    wait_contended(k, block);
    return memory[block + (address & 0x7FF)];
}
template <class Counters>
inline void store_contended(Counters& k, uint32_t address, uint32_t value) {
    address &= 0xFFFF;
    uint32_t block = write_page_table[address >> 11];
    wait_contended(k, block);
    sync_display();
    memory[block + (address & 0x7FF)] = uint8_t(value);
}

// The twins: each access is preceded by the T-states up to it, on the
// handler's counters (the forms without counters, the prefixed tables',
// work on the registers themselves).
struct ExactTiming {
    static constexpr bool exact = true;
    template <uint32_t N> static void wait() { cpu.tstates += int32_t(N); }
    template <uint32_t N, class Counters> static void wait(Counters& k) { k.t += int32_t(N); }
    template <class Counters> static uint32_t load(Counters& k, uint32_t a) { return load_contended(k, a); }
    template <uint32_t N, class Counters> static uint32_t read(Counters& k, uint32_t a) {
        wait<N>(k);
        return load_contended(k, a);
    }
    template <uint32_t N1, uint32_t N2, class Counters> static uint32_t read_word(Counters& k, uint32_t a) {
        uint32_t low = read<N1>(k, a);
        return low | (read<N2>(k, a + 1) << 8);
    }
    template <uint32_t N, class Counters> static void write(Counters& k, uint32_t a, uint32_t v) {
        wait<N>(k);
        store_contended(k, a, v);
    }
    template <uint32_t N1, uint32_t N2, class Counters> static void write_word(Counters& k, uint32_t a, uint32_t v) {
        write<N1>(k, a, v);
        write<N2>(k, a + 1, v >> 8);
    }
    template <uint32_t N1, uint32_t N2, class Counters> static void push_word(Counters& k, uint32_t a, uint32_t v) {
        write<N1>(k, a + 1, v >> 8);
        write<N2>(k, a, v);
    }
    template <uint32_t N, class F, class Counters> static void update(Counters& k, uint32_t a, uint32_t old, F f) {
        write<N>(k, a, f(old));
    }
    static uint32_t load(uint32_t a) { return load_byte_contended(a); }
    static void store(uint32_t a, uint32_t v) { store_byte_contended(a, v); }
    template <uint32_t N> static uint32_t read(uint32_t a) {
        wait<N>();
        return load_byte_contended(a);
    }
    template <uint32_t N1, uint32_t N2> static uint32_t read_word(uint32_t a) {
        uint32_t low = read<N1>(a);
        return low | (read<N2>(a + 1) << 8);
    }
    template <uint32_t N> static void write(uint32_t a, uint32_t v) {
        wait<N>();
        store_byte_contended(a, v);
    }
    template <uint32_t N1, uint32_t N2> static void write_word(uint32_t a, uint32_t v) {
        write<N1>(a, v);
        write<N2>(a + 1, v >> 8);
    }
    template <uint32_t N1, uint32_t N2> static void push_word(uint32_t a, uint32_t v) {
        write<N1>(a + 1, v >> 8);
        write<N2>(a, v);
    }
    template <uint32_t N, class F> static void update(uint32_t a, uint32_t old, F f) { write<N>(a, f(old)); }
    template <uint32_t N> static void out(uint32_t port, uint32_t v) {
        wait<N>();
        write_port_exact(uint16_t(port), uint8_t(v));
    }
    // The port is the instruction's first access besides its opcode.
    template <uint32_t N, class Counters> static void out(Counters& k, uint32_t port, uint32_t v) {
        wait<N>(k);
        sync_within<N>(k);
        write_port_exact(uint16_t(port), uint8_t(v));
        reload_within<N>(k);
    }
    template <uint32_t T, uint32_t Spent> static void add_rest() {
        static_assert(Spent <= T);
        cpu.tstates += int32_t(T - Spent);
    }
    template <uint32_t T, uint32_t Spent> static void done() {
        add_rest<T, Spent>();
        charge_gs_budget(gs_cost_table[T]);
    }
    template <uint32_t T, uint32_t Spent, class Counters> static void done(Counters& k) {
        static_assert(Spent <= T);
        k.t += int32_t(T - Spent);
        if constexpr (!Counters::local) charge_gs_budget(gs_cost_table[T]);
    }
    template <uint32_t T, uint32_t Length, uint32_t M1, uint32_t Spent> static void finish() {
        m1_count += M1;
        cpu.pc = (cpu.pc + Length) & 0xFFFF;
        done<T, Spent>();
    }
    template <uint32_t T, uint32_t Length, uint32_t M1, uint32_t Spent, class Counters>
    static void finish(Counters& k) {
        k.m1 += M1;
        k.pc = (k.pc + Length) & 0xFFFF;
        done<T, Spent>(k);
    }
};

enum AluOp : int { ALU_ADD = 0, ALU_ADC, ALU_SUB, ALU_SBC, ALU_AND, ALU_XOR, ALU_OR, ALU_CP };
template <int OP>
inline void alu(uint32_t v) {
    uint32_t i = reg_a() | (v << 8);
    if constexpr (OP == ALU_ADD) set_af_word(add_table[i]);
    else if constexpr (OP == ALU_ADC) set_af_word(adc_table[((reg_f() & FLAG_C) << 16) | i]);
    else if constexpr (OP == ALU_SUB) set_af_word(sub_table[i]);
    else if constexpr (OP == ALU_SBC) set_af_word(sbc_table[((reg_f() & FLAG_C) << 16) | i]);
    // The logical operations take their flags from the 256-byte table of the
    // result (no 128 KB table's cache misses).
    else if constexpr (OP == ALU_AND) {
        uint32_t r = reg_a() & v;
        set_af_word(r | uint32_t(sz53p_flags[r] | FLAG_H) << 8);
    } else if constexpr (OP == ALU_XOR) {
        uint32_t r = (reg_a() ^ v) & 0xFF;
        set_af_word(r | uint32_t(sz53p_flags[r]) << 8);
    } else if constexpr (OP == ALU_OR) {
        uint32_t r = (reg_a() | v) & 0xFF;
        set_af_word(r | uint32_t(sz53p_flags[r]) << 8);
    }
    else reg_f() = cp_flags[i];
}

// Condition codes in opcode order: NZ Z NC C PO PE P M.
template <int CC>
inline bool condition() {
    uint32_t f = reg_f();
    if constexpr (CC == 0) return !(f & FLAG_Z);
    else if constexpr (CC == 1) return f & FLAG_Z;
    else if constexpr (CC == 2) return !(f & FLAG_C);
    else if constexpr (CC == 3) return f & FLAG_C;
    else if constexpr (CC == 4) return !(f & FLAG_PV);
    else if constexpr (CC == 5) return f & FLAG_PV;
    else if constexpr (CC == 6) return !(f & FLAG_S);
    else return f & FLAG_S;
}

// Rotates and shifts of the CB families, by operation field.
template <int KIND>
inline uint32_t shift_index(uint32_t v) {
    if constexpr (KIND == 2 || KIND == 3) return v | ((reg_f() & FLAG_C) << 8);
    else return v;
}
template <int KIND>
inline const uint8_t* shift_table() {
    if constexpr (KIND == 0) return rlc_table.data();
    else if constexpr (KIND == 1) return rrc_table.data();
    else if constexpr (KIND == 2) return rl_table.data();
    else if constexpr (KIND == 3) return rr_table.data();
    else if constexpr (KIND == 4) return sla_table.data();
    else if constexpr (KIND == 5) return sra_table.data();
    else if constexpr (KIND == 6) return sll_table.data();
    else return srl_table.data();
}
template <int KIND> constexpr uint32_t shift_half() { return (KIND == 2 || KIND == 3) ? 512 : 256; }
// New F into the af slot, result returned.
template <int KIND>
inline uint32_t shift_value(uint32_t v) {
    uint32_t i = shift_index<KIND>(v);
    const uint8_t* t = shift_table<KIND>();
    reg_f() = t[i];
    return t[shift_half<KIND>() + i];
}

// DD CB d op and FD CB d op over a handler's counters: the prefix part (both
// M1 cycles, the address into MEMPTR) and the families by op. Each family
// adds its whole count first, then does the work; a copy column other than
// 6 also receives the result (H and L of hl, not index halves). BIT and the
// bit of RES and SET are arguments, so that a run decodes them at run time
// where the tables' entries get constants.
template <int P, class Counters>
inline uint32_t index_cb_address(Counters& k) {
    k.m1 += 2;
    uint32_t ea = displaced(r16<P>(), operand_byte(k, 2));
    memptr = ea;
    return ea;
}
template <int R>
inline void copy_result(uint32_t r) {
    if constexpr (R != RM) r8<R>() = uint8_t(r);
}
template <int KIND, int R, class A, class Counters>
inline void indexed_rotate(Counters& k, uint32_t ea) {
    add_time<23>(k);
    uint32_t r = shift_value<KIND>(load_byte(ea));
    copy_result<R>(r);
    A::template write<0>(k, ea, r);
}
// The read is not held off in either timing: BIT has no twin of its own.
template <class Counters>
inline void indexed_bit(Counters& k, uint32_t n, uint32_t ea) {
    add_time<20>(k);
    uint32_t v = load_byte(ea);
    reg_f() = uint8_t((reg_f() & FLAG_C) | (bit_flags[n][v] & 0xD7) | ((memptr >> 8) & 0x28));
}
// RES n: keep = ~(1 << n), set = 0; SET n: keep = ~0, set = 1 << n.
template <int R, class A, class Counters>
inline void indexed_res_set(Counters& k, uint32_t ea, uint32_t keep, uint32_t set) {
    add_time<23>(k);
    uint32_t r = (load_byte(ea) & keep) | set;
    copy_result<R>(r);
    A::template write<0>(k, ea, r);
}

// The DD CB and FD CB prefixes as built (ops_index), and which indexed set
// the tables hold: both prefixes' CB slots as built and every DD CB slot the
// plain set's (PLAIN) or every one the twins' (EXACT); OTHER for anything
// else, which a run then goes through the tables for.
void exec_ddcb_prefix();
void exec_fdcb_prefix();
enum class IndexedCbTables : uint8_t { PLAIN, EXACT, OTHER };
IndexedCbTables indexed_cb_tables();

uint32_t adc_hl(uint32_t v);  // returns HL + v + C and sets F
void sbc_hl(uint32_t v);      // HL := HL - v - C and sets F

void fill_base_table();
void fill_cb_table();
void fill_ed_table();
void fill_index_tables();

// LD (nn),rr and LD rr,(nn) of the ED and the index tables: same timing.
template <int P, class A>
void exec_ld_nn_rr() {
    uint32_t nn = operand_word(2);
    A::template write_word<17, 3>(nn, r16<P>());
    memptr = (nn + 1) & 0xFFFF;
    A::template finish<20, 4, 2, 20>();
}
template <int P, class A>
void exec_ld_rr_at_nn() {
    uint32_t nn = A::template read_word<11, 3>(cpu.pc + 2);
    r16<P>() = A::template read_word<3, 3>(nn);
    memptr = (nn + 1) & 0xFFFF;
    A::template finish<20, 4, 2, 20>();
}

}  // namespace z80
