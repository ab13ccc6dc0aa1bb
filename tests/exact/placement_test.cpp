// Where the accesses fall inside an instruction: the T-state a port device
// sees, and the T-states at which a contended memory access looks up its
// delay.
#include <algorithm>
#include <ostream>
#include <string>

#include "exact/exact_fixture.h"

namespace {

constexpr uint32_t CODE = 0x6000;

struct PortCase {
    const char* name;
    ModelSetup setup;
    std::vector<uint8_t> code;
    int32_t start;
    uint8_t b;           // B register (block output counts)
    bool write;          // OUT or IN
    int32_t port_at;     // T-state the device sees
    int32_t end_at;      // T-state after the instruction
    int value = -1;      // byte written, when checked
};
void PrintTo(const PortCase& c, std::ostream* os) { *os << c.name; }

struct PortPlacement : ExactTest, ::testing::WithParamInterface<PortCase> {};

TEST_P(PortPlacement, DeviceSeesTheTStateOfItsCycle) {
    const PortCase& c = GetParam();
    install_model_tables(c.setup);
    map_ram_pages(0);
    put_bytes(CODE, c.code);
    cpu.pc = CODE;
    cpu.bc = (uint32_t(c.b) << 8) | 0xFE;
    cpu.hl = 0x9000;
    set_a(0x3C);
    write_byte(0x9000, 0x77);
    cpu.tstates = c.start;
    port_accesses.clear();
    execute_instruction();
    ASSERT_EQ(port_accesses.size(), 1u);
    EXPECT_EQ(port_accesses[0].write, c.write);
    EXPECT_EQ(port_accesses[0].tstates, c.port_at);
    EXPECT_EQ(cpu.tstates, c.end_at);
    if (c.value >= 0) {
        EXPECT_EQ(port_accesses[0].value, c.value);
    }
}

const ModelSetup PENTAGON{MODEL_PENTAGON};
const ModelSetup KAY{MODEL_KAY};
const ModelSetup PROFI{MODEL_PROFI};
const ModelSetup SCORPION{MODEL_SCORPION};
const ModelSetup S48{MODEL_SINCLAIR, SUBMODEL_48K};

const PortCase PORT_CASES[] = {
    {"out_c_a_pentagon", PENTAGON, {0xED, 0x79}, 1000, 1, true, 1012, 1012},
    {"out_c_a_kay", KAY, {0xED, 0x79}, 1000, 1, true, 1000, 1012},
    {"out_c_a_profi", PROFI, {0xED, 0x79}, 1000, 1, true, 1000, 1012},
    {"out_c_a_48k", S48, {0xED, 0x79}, 1000, 1, true, 1012, 1012},
    {"out_c_0_pentagon", PENTAGON, {0xED, 0x71}, 1000, 1, true, 1012, 1012, 0},
    {"out_c_0_pentagon_z84", {MODEL_PENTAGON, 0, 1}, {0xED, 0x71}, 1000, 1, true, 1012, 1012, 0xFF},
    {"out_c_0_48k_z84", {MODEL_SINCLAIR, SUBMODEL_48K, 1}, {0xED, 0x71}, 1000, 1, true, 1012, 1012, 0xFF},
    {"out_c_0_scorpion_z84", {MODEL_SCORPION, 0, 1}, {0xED, 0x71}, 1000, 1, true, 1012, 1012, 0xFF},
    {"out_c_0_kay", KAY, {0xED, 0x71}, 1000, 1, true, 1000, 1012, 0xFF},
    {"out_c_0_profi_z84", {MODEL_PROFI, 0, 1}, {0xED, 0x71}, 1000, 1, true, 1000, 1012, 0xFF},
    {"out_c_0_profi", PROFI, {0xED, 0x71}, 1000, 1, true, 1000, 1012, 0},
    {"in_a_n_48k", S48, {0xDB, 0xFE}, 500, 1, false, 507, 511},
    {"in_a_n_16k", {MODEL_SINCLAIR, SUBMODEL_16K}, {0xDB, 0xFE}, 500, 1, false, 507, 511},
    {"in_a_n_128k", {MODEL_SINCLAIR, SUBMODEL_128K}, {0xDB, 0xFE}, 500, 1, false, 507, 511},
    {"in_a_n_plus2", {MODEL_SINCLAIR, SUBMODEL_PLUS2}, {0xDB, 0xFE}, 500, 1, false, 507, 511},
    {"in_a_n_plus3", {MODEL_SINCLAIR, SUBMODEL_PLUS3}, {0xDB, 0xFE}, 500, 1, false, 507, 511},
    {"in_a_n_kom", {MODEL_SINCLAIR, SUBMODEL_KOM}, {0xDB, 0xFE}, 500, 1, false, 507, 511},
    {"in_a_n_pentagon", PENTAGON, {0xDB, 0xFE}, 500, 1, false, 500, 511},
    {"in_a_n_scorpion", SCORPION, {0xDB, 0xFE}, 500, 1, false, 500, 511},
    {"in_a_n_kay", KAY, {0xDB, 0xFE}, 500, 1, false, 500, 511},
    {"out_n_a_48k", S48, {0xD3, 0xFE}, 1000, 1, true, 1011, 1011, 0x3C},
    {"out_n_a_pentagon", PENTAGON, {0xD3, 0xFE}, 1000, 1, true, 1011, 1011, 0x3C},
    {"out_n_a_scorpion_bc_only", {MODEL_SCORPION, 0, 0, 0, 1}, {0xD3, 0xFE}, 1000, 1, true, 1011, 1011},
    {"out_n_a_kay_bc_only", {MODEL_KAY, 0, 0, 0, 1}, {0xD3, 0xFE}, 1000, 1, true, 1000, 1011},
    {"out_n_a_profi", PROFI, {0xD3, 0xFE}, 1000, 1, true, 1000, 1011},
    {"outi_pentagon", PENTAGON, {0xED, 0xA3}, 1000, 2, true, 1016, 1016, 0x77},
    {"outd_pentagon", PENTAGON, {0xED, 0xAB}, 1000, 2, true, 1016, 1016, 0x77},
    {"otir_repeating_pentagon", PENTAGON, {0xED, 0xB3}, 1000, 2, true, 1016, 1021},
    {"otir_last_pentagon", PENTAGON, {0xED, 0xB3}, 1000, 1, true, 1016, 1016},
    {"otdr_repeating_48k", S48, {0xED, 0xBB}, 1000, 2, true, 1016, 1021},
    {"otdr_last_48k", S48, {0xED, 0xBB}, 1000, 1, true, 1016, 1016},
    {"otir_repeating_kay", KAY, {0xED, 0xB3}, 1000, 2, true, 1000, 1021},
    {"outi_profi", PROFI, {0xED, 0xA3}, 1000, 2, true, 1000, 1016},
    // Port reads other than IN A,(n) keep their plain timing everywhere.
    {"in_a_c_48k", S48, {0xED, 0x78}, 1000, 1, false, 1000, 1012},
    {"ini_pentagon", PENTAGON, {0xED, 0xA2}, 1000, 2, false, 1000, 1016},
};
INSTANTIATE_TEST_SUITE_P(Cases, PortPlacement, ::testing::ValuesIn(PORT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// One nonzero entry of the delay table at a time, swept over the whole
// instruction: exactly the contended accesses the timing tables place
// (offsets from the start) pick it up, and nothing else does.
struct ProbeCase {
    const char* name;
    std::vector<uint8_t> code;
    std::vector<int32_t> offsets;  // T-states, from the start, at which a delay applies
    int32_t total;                 // T-states without delays
    uint8_t f = 0x00;
    uint16_t bc = 0x0210;
};
void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

constexpr int32_t START = 1000;
constexpr uint8_t DELAY = 3;

struct ContentionProbe : ExactTest, ::testing::WithParamInterface<ProbeCase> {
    void prepare(const ProbeCase& c, uint8_t first_page) {
        map_ram_pages(first_page);
        std::memset(ram_at(first_page), 0, 0x10000);
        put_bytes(CODE, c.code);
        cpu = Z80Registers{};
        cpu.im = 1;
        memptr = m1_count = int_inhibit = 0;
        cpu.pc = CODE;
        cpu.sp = 0xC000;
        cpu.bc = c.bc;
        cpu.de = 0xA000;
        cpu.hl = 0x8000;
        cpu.ix = cpu.iy = 0xB000;
        set_a(0x55);
        set_f(c.f);
        write_word(0xC000, 0x7000);  // a return address
        write_byte(0x8000, 0x81);
        cpu.tstates = START;
        port_accesses.clear();
    }
    // Extra T-states over the undelayed count with the entry at START + k.
    int32_t extra_with_delay_at(const ProbeCase& c, uint8_t first_page, int32_t k) {
        init_contention_table();
        if (k >= 0) set_contention_delay(START + k, DELAY);
        prepare(c, first_page);
        execute_instruction();
        return cpu.tstates - START - c.total;
    }
};

TEST_P(ContentionProbe, DelayAppliesOnlyAtTheContendedAccesses) {
    const ProbeCase& c = GetParam();
    install_model_tables({MODEL_SINCLAIR, SUBMODEL_48K});
    ASSERT_EQ(extra_with_delay_at(c, 4, -1), 0) << "undelayed count";
    for (int32_t k = -2; k < c.total + 4; k++) {
        bool at_access = std::find(c.offsets.begin(), c.offsets.end(), k) != c.offsets.end();
        EXPECT_EQ(extra_with_delay_at(c, 4, k), at_access ? DELAY : 0) << "entry at start + " << k;
        // Uncontended pages never wait.
        EXPECT_EQ(extra_with_delay_at(c, 0, k), 0) << "uncontended, entry at start + " << k;
    }
}

// Without its twin (the Pentagon for the reads, the KAY-1024 for all) an
// instruction never waits, contended page or not.
TEST_P(ContentionProbe, PlainHandlersNeverWait) {
    const ProbeCase& c = GetParam();
    for (ModelSetup m : {ModelSetup{MODEL_PENTAGON}, ModelSetup{MODEL_KAY}}) {
        install_model_tables(m);
        bool has_twin = m.model == MODEL_PENTAGON && std::string(c.name).rfind("w_", 0) == 0;
        for (int32_t k : c.offsets) EXPECT_EQ(extra_with_delay_at(c, 4, k), has_twin ? DELAY : 0) << k;
    }
}

// The write cases are named w_ (they run on every model with exact timing).
const ProbeCase PROBE_CASES[] = {
    {"r_ld_bc_nn", {0x01, 0x34, 0x92}, {7, 10}, 10},
    {"r_ld_a_n", {0x3E, 0x12}, {7}, 7},
    {"r_ld_a_bc", {0x0A}, {7}, 7},
    {"r_djnz_taken", {0x10, 0x10}, {8}, 13, 0x00, 0x0210},
    {"r_djnz_not_taken", {0x10, 0x10}, {}, 8, 0x00, 0x0110},
    {"r_jr", {0x18, 0x10}, {7}, 12},
    {"r_jr_nz_taken", {0x20, 0x10}, {7}, 12, 0x00},
    {"r_jr_nz_not_taken", {0x20, 0x10}, {}, 7, 0x40},
    {"r_ld_hl_at_nn", {0x2A, 0x00, 0x80}, {7, 10, 13, 16}, 16},
    {"r_ld_a_at_nn", {0x3A, 0x00, 0x80}, {7, 10, 13}, 13},
    {"r_ld_b_at_hl", {0x46}, {7}, 7},
    {"r_add_a_at_hl", {0x86}, {7}, 7},
    {"r_ret_nz_taken", {0xC0}, {8, 11}, 11, 0x00},
    {"r_ret_nz_not_taken", {0xC0}, {}, 5, 0x40},
    {"r_pop_bc", {0xC1}, {7, 10}, 10},
    {"r_jp_nz_taken", {0xC2, 0x00, 0x70}, {7, 10}, 10, 0x00},
    {"r_jp_nz_not_taken", {0xC2, 0x00, 0x70}, {7, 10}, 10, 0x40},
    {"r_jp", {0xC3, 0x00, 0x70}, {7, 10}, 10},
    {"r_cp_n", {0xFE, 0x55}, {7}, 7},
    {"r_ret", {0xC9}, {7, 10}, 10},
    {"r_in_a_n", {0xDB, 0xFE}, {7}, 11},
    {"r_retn", {0xED, 0x45}, {11, 14}, 14},
    {"r_reti", {0xED, 0x4D}, {11, 14}, 14},
    {"r_ld_bc_at_nn", {0xED, 0x4B, 0x00, 0x80}, {11, 14, 17, 20}, 20},
    {"r_ld_ix_nn", {0xDD, 0x21, 0x00, 0x80}, {11, 14}, 14},
    {"r_ld_ixh_n", {0xDD, 0x26, 0x12}, {11}, 11},
    {"r_ld_ix_at_nn", {0xDD, 0x2A, 0x00, 0x80}, {11, 14, 17, 20}, 20},
    // FD 21 has no twin; nor have the reads of the write twins below.
    {"n_ld_iy_nn", {0xFD, 0x21, 0x00, 0x80}, {}, 14},
    {"n_ld_a_at_ix", {0xDD, 0x7E, 0x05}, {}, 19},
    {"n_cpi", {0xED, 0xA1}, {}, 16},
    {"n_bit_0_at_hl", {0xCB, 0x46}, {}, 12},
    {"n_bit_0_at_ix", {0xDD, 0xCB, 0x05, 0x46}, {}, 20},
    {"w_ld_bc_a", {0x02}, {7}, 7},
    {"w_ld_nn_hl", {0x22, 0x00, 0x90}, {13, 16}, 16},
    {"w_ld_nn_a", {0x32, 0x00, 0x90}, {13}, 13},
    {"w_inc_at_hl", {0x34}, {11}, 11},
    {"w_ld_at_hl_n", {0x36, 0x12}, {10}, 10},
    {"w_ld_at_hl_b", {0x70}, {7}, 7},
    {"w_call_nz_taken", {0xC4, 0x00, 0x70}, {14, 17}, 17, 0x00},
    {"w_call_nz_not_taken", {0xC4, 0x00, 0x70}, {}, 10, 0x40},
    {"w_push_bc", {0xC5}, {8, 11}, 11},
    {"w_rst_38", {0xFF}, {8, 11}, 11},
    {"w_call", {0xCD, 0x00, 0x70}, {14, 17}, 17},
    {"w_out_n_a", {0xD3, 0xFE}, {}, 11},
    {"w_ex_sp_hl", {0xE3}, {14, 19}, 19},
    {"w_out_c_b", {0xED, 0x41}, {}, 12},
    {"w_ld_nn_bc", {0xED, 0x43, 0x00, 0x90}, {17, 20}, 20},
    {"w_rrd", {0xED, 0x67}, {18}, 18},
    {"w_ldi", {0xED, 0xA0}, {14}, 16},
    {"w_ldir_repeating", {0xED, 0xB0}, {14}, 21, 0x00, 0x0210},
    {"w_lddr_last", {0xED, 0xB8}, {14}, 16, 0x00, 0x0001},
    {"w_outi", {0xED, 0xA3}, {}, 16},
    {"w_ld_nn_ix", {0xDD, 0x22, 0x00, 0x90}, {17, 20}, 20},
    {"w_inc_at_iy", {0xFD, 0x34, 0x05}, {23}, 23},
    {"w_ld_at_ix_n", {0xDD, 0x36, 0x05, 0x12}, {19}, 19},
    {"w_ld_at_iy_b", {0xFD, 0x70, 0x05}, {19}, 19},
    {"w_push_ix", {0xDD, 0xE5}, {12, 15}, 15},
    {"w_rlc_at_hl", {0xCB, 0x06}, {15}, 15},
    {"w_res_0_at_hl", {0xCB, 0x86}, {15}, 15},
    {"w_set_7_at_hl", {0xCB, 0xFE}, {15}, 15},
    {"w_rlc_at_ix_b", {0xDD, 0xCB, 0x05, 0x00}, {23}, 23},
    {"w_set_1_at_iy", {0xFD, 0xCB, 0x05, 0xCE}, {23}, 23},
};
INSTANTIATE_TEST_SUITE_P(Cases, ContentionProbe, ::testing::ValuesIn(PROBE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The table covers a x4 turbo frame and at least 256 T-states beyond it, all
// zero; a counter outside it (a snapshot's, or a negative one) reads the
// last, zero, entry instead of memory beyond the table.
TEST_F(ExactTest, DelayTableCoversATurboFrameWithAZeroMargin) {
    ASSERT_GE(CONTENTION_TABLE_SIZE, 286720u + 256u);
    for (uint32_t t = 0; t < CONTENTION_TABLE_SIZE; t++) ASSERT_EQ(contention_delay[t], 0) << t;
    EXPECT_FALSE(contention_delays_set);
    map_ram_pages(4);
    write_byte(0x4000, 0xA5);
    for (int32_t t : {286719, 286720, 286720 + 255, 300000, 0x7FFFFFF0, -5}) {
        cpu.tstates = t;
        EXPECT_EQ(load_byte_contended(0x4000), 0xA5u);
        store_byte_contended(0x4001, 0x5A);
        EXPECT_EQ(cpu.tstates, t);
    }
    EXPECT_EQ(read_byte(0x4001), 0x5A);
    set_contention_delay(CONTENTION_TABLE_SIZE, 9);  // beyond the table: ignored
    EXPECT_FALSE(contention_delays_set);
    set_contention_delay(CONTENTION_TABLE_SIZE - 1, 2);
    EXPECT_TRUE(contention_delays_set);
    cpu.tstates = -5;
    load_byte_contended(0x4000);
    EXPECT_EQ(cpu.tstates, -3);
    init_contention_table();
    EXPECT_FALSE(contention_delays_set);
}

}  // namespace

namespace {

// Which byte goes first: the stack straddles an uncontended bank (below
// 0x8000) and a contended one (from 0x8000), so a delay at an access's
// T-state shows whether that access wrote the contended byte.
struct StackOrderCase {
    const char* name;
    std::vector<uint8_t> code;
    uint32_t sp;
    int32_t contended_at;    // the access that writes at 0x8000
    int32_t uncontended_at;  // the one that writes at 0x7FFF
    int32_t total;
    uint8_t at_8000, at_7fff;
};
void PrintTo(const StackOrderCase& c, std::ostream* os) { *os << c.name; }

struct StackOrder : ExactTest, ::testing::WithParamInterface<StackOrderCase> {};

TEST_P(StackOrder, HighByteFirstAtTheHigherAddress) {
    const StackOrderCase& c = GetParam();
    install_model_tables({MODEL_SINCLAIR, SUBMODEL_48K});
    for (int32_t k : {c.contended_at, c.uncontended_at}) {
        map_ram_pages(0);
        map_read_bank(2, 6);
        map_write_bank(2, 6);
        init_contention_table();
        set_contention_delay(START + k, DELAY);
        reset_cpu_state();
        put_bytes(CODE, c.code);
        cpu.pc = CODE;
        cpu.sp = c.sp;
        cpu.bc = 0xB1C1;
        cpu.hl = 0x4142;
        write_byte(0x7FFF, 0xEE);
        write_byte(0x8000, 0xEE);
        cpu.tstates = START;
        execute_instruction();
        int32_t expected = c.total + (k == c.contended_at ? DELAY : 0);
        EXPECT_EQ(cpu.tstates - START, expected) << "entry at start + " << k;
        EXPECT_EQ(read_byte(0x8000), c.at_8000);
        EXPECT_EQ(read_byte(0x7FFF), c.at_7fff);
    }
}

const StackOrderCase STACK_CASES[] = {
    {"push_bc", {0xC5}, 0x8001, 8, 11, 11, 0xB1, 0xC1},
    {"rst_38", {0xFF}, 0x8001, 8, 11, 11, 0x60, 0x01},
    {"call", {0xCD, 0x00, 0x70}, 0x8001, 14, 17, 17, 0x60, 0x03},
    // H to SP + 1 after 14 T-states, L to SP after all 19.
    {"ex_sp_hl", {0xE3}, 0x7FFF, 14, 19, 19, 0x41, 0x42},
};
INSTANTIATE_TEST_SUITE_P(Cases, StackOrder, ::testing::ValuesIn(STACK_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
