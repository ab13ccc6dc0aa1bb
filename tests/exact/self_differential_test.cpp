// The twins against the handlers they replace: the same seeded random
// states through the plain tables and through the Sinclair tables (both
// lists and the exact indexed table, delay table all zero) end in the same
// registers, memory, port traffic, time budget and total T-states.
#include <array>
#include <random>
#include <string>

#include "exact/exact_fixture.h"
#include "exact/slot_lists.h"

namespace {

#ifdef FG_SANITIZED
// With the 702 slots of the test below, 40 states make 28,080 comparisons and 250 make 175,500,
// each running one instruction twice.
constexpr int STATES_PER_SLOT = 40;
#else
constexpr int STATES_PER_SLOT = 250;
#endif

// A copy of the live handler tables, so that one process can switch between plain and exact
// handlers before each instruction. The first index of op is the SlotTable value itself, so BASE_T
// to ED_T must stay within 0 to 4.
struct TableSet {
    std::array<std::array<OpcodeHandler, 256>, 5> op;
    std::array<IndexedHandler, 256> ddcb;
    void capture() {
        for (int k = BASE_T; k <= ED_T; k++)
            for (int i = 0; i < 256; i++) op[k][i] = live_table(SlotTable(k))[i];
        // Kept apart from op because these handlers take the effective address as an argument and
        // so have another type.
        for (int i = 0; i < 256; i++) ddcb[i] = ddcb_opcode_table[i];
    }
    void restore() const {
        for (int k = BASE_T; k <= ED_T; k++)
            for (int i = 0; i < 256; i++) live_table(SlotTable(k))[i] = op[k][i];
        for (int i = 0; i < 256; i++) ddcb_opcode_table[i] = ddcb[i];
    }
};

// What one instruction leaves behind, copied out of the globals because the next run overwrites
// them.
struct Outcome {
    Z80Registers regs;
    uint32_t memptr, m1_count, int_inhibit;
    int32_t gs_budget;
    std::vector<uint8_t> ram;
    std::vector<PortAccess> ports;  // T-states cleared: only the traffic is compared
};

struct Start {
    Z80Registers regs;
    uint32_t memptr;
    int32_t gs_budget;
    uint8_t first_page;
    // Borrowed, not owned: the image must outlive the Start, and run_from copies it without
    // changing it.
    const std::vector<uint8_t>* ram;
    std::vector<uint8_t> code;  // at pc
};

// Sets tables, page map, memory, registers and counters anew on each call, so nothing the previous
// run wrote to them leaks into this one.
Outcome run_from(const Start& s, const TableSet& tables) {
    tables.restore();
    map_ram_pages(s.first_page);
    std::memcpy(ram_at(s.first_page), s.ram->data(), 0x10000);
    // Wraps at 64 KB: with pc at 0xFFFE, the third and fourth bytes go to 0x0000 and 0x0001.
    for (size_t k = 0; k < s.code.size(); k++) ram_at(s.first_page)[(s.regs.pc + k) & 0xFFFF] = s.code[k];
    cpu = s.regs;
    memptr = s.memptr;
    m1_count = int_inhibit = 0;
    gs_budget = s.gs_budget;
    port_accesses.clear();
    execute_instruction();
    Outcome o{cpu, memptr, m1_count, int_inhibit, gs_budget, {}, port_accesses};
    o.ram.assign(ram_at(s.first_page), ram_at(s.first_page) + 0x10000);
    // Twins may reach the device later in the instruction than plain handlers do, and PortAccess
    // equality includes tstates, so unzeroed times would count as differences.
    for (auto& p : o.ports) p.tstates = 0;
    return o;
}

// Returns an empty string when the outcomes agree. The labels fix the argument order: a is the
// plain run, b the exact one.
std::string differences(const Outcome& a, const Outcome& b) {
    std::string d;
    auto check = [&](const char* name, uint32_t x, uint32_t y) {
        if (x != y) d += std::string(" ") + name + " plain=" + std::to_string(x) + " exact=" + std::to_string(y);
    };
    check("AF", a.regs.af, b.regs.af);
    check("BC", a.regs.bc, b.regs.bc);
    check("DE", a.regs.de, b.regs.de);
    check("HL", a.regs.hl, b.regs.hl);
    check("BC'", a.regs.bc_alt, b.regs.bc_alt);
    check("DE'", a.regs.de_alt, b.regs.de_alt);
    check("HL'", a.regs.hl_alt, b.regs.hl_alt);
    check("SP", a.regs.sp, b.regs.sp);
    check("IX", a.regs.ix, b.regs.ix);
    check("IY", a.regs.iy, b.regs.iy);
    check("PC", a.regs.pc, b.regs.pc);
    check("I", a.regs.i, b.regs.i);
    check("R", a.regs.r, b.regs.r);
    check("T", uint32_t(a.regs.tstates), uint32_t(b.regs.tstates));
    check("IM", a.regs.im, b.regs.im);
    check("IFF1", a.regs.iff1, b.regs.iff1);
    check("IFF2", a.regs.iff2, b.regs.iff2);
    check("MEMPTR", a.memptr, b.memptr);
    check("M1", a.m1_count, b.m1_count);
    check("inhibit", a.int_inhibit, b.int_inhibit);
    check("budget", uint32_t(a.gs_budget), uint32_t(b.gs_budget));
    if (a.ram != b.ram) d += " memory";
    if (a.ports != b.ports) d += " port traffic";
    return d;
}

struct SelfDifferential : ExactTest {
    TableSet plain, exact;
    void SetUp() override {
        ExactTest::SetUp();
        build_dispatch_tables();
        plain.capture();
        // The plain tables are captured first because patching overwrites live slots. The model is
        // set before patching because the choice of twins depends on it: Sinclair gets the read
        // twins as well as the write twins.
        machine_model = MODEL_SINCLAIR;
        perfect_video = 1;
        install_dispatch_patches(PATCHES_EXACT_TIMING);
        exact.capture();
    }
};

// Bytes of one instruction of a slot, the rest random.
std::vector<uint8_t> instruction_bytes(int table, uint8_t op, std::mt19937& rng) {
    // Elements of a braced list are evaluated left to right, so the random bytes come out in the
    // same order for a given seed.
    auto r = [&] { return uint8_t(rng()); };
    switch (table) {
    case CB_T: return {0xCB, op, r(), r()};
    case DD_T: return {0xDD, op, r(), r()};
    case FD_T: return {0xFD, op, r(), r()};
    case ED_T: return {0xED, op, r(), r()};
    // Here the displacement comes before the opcode, so the random byte is third and op last.
    case 5: return {0xDD, 0xCB, r(), op};
    case 6: return {0xFD, 0xCB, r(), op};
    default: return {op, r(), r(), r()};
    }
}

TEST_F(SelfDifferential, TwinsMatchThePlainHandlers) {
    struct Slot {
        int table;  // SlotTable, or 5/6 for DD CB / FD CB
        uint8_t op;
    };
    std::vector<Slot> slots;
    for (const auto* lists : {&read_twin_slots(), &write_twin_slots()})
        for (const SlotList& list : *lists)
            for (uint8_t s : list.slots) slots.push_back({list.table, s});
    for (int op = 0; op < 256; op++) {
        slots.push_back({5, uint8_t(op)});
        slots.push_back({6, uint8_t(op)});
    }
    // A change to the slot lists fails here instead of quietly altering coverage: the first eight
    // terms add up to 190, and DD CB and FD CB give 256 each.
    ASSERT_EQ(slots.size(), 67u + 12 + 4 + 37 + 22 + 12 + 12 + 24 + 512);

    // The fixed seed makes a reported slot and state number reproducible, as long as the slots and
    // the order of draws stay the same.
    std::mt19937 rng(6006);
    std::vector<uint8_t> image(0x10000);
    for (auto& b : image) b = uint8_t(rng());
    int failures = 0;
    for (const Slot& slot : slots) {
        // After 40 failures the remaining slots are passed over without running, which keeps the
        // log readable.
        for (int n = 0; n < STATES_PER_SLOT && failures < 40; n++) {
            Start s{};
            // Contended pages for half the states, so the delay lookups run.
            s.first_page = (n & 1) ? 4 : 0;
            s.ram = &image;
            Z80Registers& r = s.regs;
            // AF keeps all 32 random bits, so a twin that disturbs the bits above the register
            // pair shows up as well.
            r.af = rng(), r.bc = rng() & 0xFFFF, r.de = rng() & 0xFFFF, r.hl = rng() & 0xFFFF;
            r.bc_alt = rng() & 0xFFFF, r.de_alt = rng() & 0xFFFF, r.hl_alt = rng() & 0xFFFF;
            r.sp = rng() & 0xFFFF, r.ix = rng() & 0xFFFF, r.iy = rng() & 0xFFFF, r.pc = rng() & 0xFFFF;
            r.i = rng() & 0xFF, r.r = rng() & 0xFF, r.im = uint8_t(rng() % 3);
            r.iff1 = uint8_t(rng() & 1), r.iff2 = uint8_t(rng() & 1);
            r.tstates = int32_t(rng() % 71000);
            // Short counts now and then, so that block steps also end.
            if ((rng() & 3) == 0) r.bc = (r.bc & 0xFF00) | 1;
            // B of 1 steps to 0, so DJNZ falls through and OTIR stops repeating: BC 0x37FE becomes
            // 0x01FE.
            if ((rng() & 3) == 0) r.bc = 0x0100 | (r.bc & 0xFF);
            // SP lands from pc - 4 to pc + 3. At pc + 3, a CALL pushes over its own target bytes,
            // so a twin that stored before fetching them would jump elsewhere.
            if ((rng() & 7) == 0) r.sp = (r.pc + (rng() % 8) - 4) & 0xFFFF;  // stack over the code
            s.memptr = rng() & 0xFFFF;
            s.gs_budget = int32_t(rng());
            s.code = instruction_bytes(slot.table, slot.op, rng);

            Outcome a = run_from(s, plain);
            Outcome b = run_from(s, exact);
            std::string d = differences(a, b);
            if (!d.empty()) {
                static const char* const names[] = {"base", "CB", "DD", "FD", "ED", "DD CB", "FD CB"};
                ADD_FAILURE() << names[slot.table] << " " << std::hex << int(slot.op) << std::dec << " state " << n
                              << ":" << d;
                failures++;
            }
        }
    }
}

}  // namespace
