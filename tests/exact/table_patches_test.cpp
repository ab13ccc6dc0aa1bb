// Which routine sits in each slot once start-up has patched the tables, per
// model and per Z84, PSGTRAP and BC_ONLY_1FFD setting.
#include <array>
#include <string>

#include "exact/exact_fixture.h"
#include "exact/slot_lists.h"
#include "sound/psg_log.h"

namespace {

// A copy of the dispatch tables by value, so that one state can still be compared after the live
// tables have been rebuilt or patched. op is indexed directly with a SlotTable value, so BASE_T to
// ED_T must stay within 0 to 4.
struct Tables {
    std::array<std::array<OpcodeHandler, 256>, 5> op;
    std::array<IndexedHandler, 256> ddcb;
};
Tables capture_tables() {
    Tables t;
    for (int k = BASE_T; k <= ED_T; k++)
        for (int i = 0; i < 256; i++) t.op[k][i] = live_table(SlotTable(k))[i];
    for (int i = 0; i < 256; i++) t.ddcb[i] = ddcb_opcode_table[i];
    return t;
}
// Rebuilds the live tables before copying them, which throws away patches left by an earlier test.
// Call it before installing anything: a call afterwards would undo the patches under test.
Tables plain_tables() {
    build_dispatch_tables();
    return capture_tables();
}
// ED_T is reached through default, so a new SlotTable value would silently get the ED list.
const std::array<OpcodeHandler, 256>& twins_of(SlotTable t) {
    switch (t) {
    case BASE_T: return base_exact_handlers;
    case CB_T: return cb_exact_handlers;
    case DD_T: return dd_exact_handlers;
    case FD_T: return fd_exact_handlers;
    default: return ed_exact_handlers;
    }
}

struct Case {
    const char* name;
    ModelSetup setup;
    bool read_twins, write_twins;  // which twin lists the model runs
};

struct TablePatches : ExactTest, ::testing::WithParamInterface<Case> {};

TEST_F(ExactTest, EveryListedSlotHasATwinOfItsOwn) {
    Tables plain = plain_tables();
    for (const auto* lists : {&read_twin_slots(), &write_twin_slots()})
        for (const SlotList& list : *lists)
            for (uint8_t s : list.slots)
                EXPECT_NE(twins_of(list.table)[s], plain.op[list.table][s]) << table_name(list.table) << " " << int(s);
    // Each indexed table: 192 handlers of their own and one BIT handler per n.
    for (int i = 0; i < 256; i++) {
        EXPECT_NE(ddcb_exact_table[i], plain.ddcb[i]) << i;
        bool bit = i >= 0x40 && i < 0x80;
        for (int j = 0; j < i; j++) {
            // j is below i, so its upper bound needs no check. 0x41 and 0x46 both give 8 after the
            // shift and must share a handler; 0x48 gives 9 and must not share it.
            bool same_bit = bit && j >= 0x40 && (j >> 3) == (i >> 3);
            EXPECT_EQ(ddcb_exact_table[i] == ddcb_exact_table[j], same_bit) << i << " " << j;
        }
    }
    // RETN and RETI share one twin.
    for (uint8_t s : {0x4D, 0x55, 0x5D, 0x65, 0x6D, 0x75, 0x7D}) EXPECT_EQ(ed_exact_handlers[s], exec_retn_exact);
    EXPECT_EQ(ed_exact_handlers[0x45], exec_retn_exact);
    EXPECT_EQ(base_exact_handlers[0xCD], exec_call_exact);
    EXPECT_EQ(base_exact_handlers[0xD3], exec_out_n_a_exact);
    EXPECT_EQ(base_exact_handlers[0xDB], exec_in_a_n_exact);
}

TEST_P(TablePatches, SlotsHoldTheRoutinesOfTheModel) {
    const Case& c = GetParam();
    const ModelSetup& m = c.setup;
    // The plain copy has to come first: install_model_tables patches the live tables in place, and
    // the expectations below are built from the unpatched ones.
    Tables plain = plain_tables();
    install_model_tables(m);
    Tables live = capture_tables();

    // The slots the model and port rows touch, spelled out.
    bool sinclair = m.model == MODEL_SINCLAIR;
    bool kay = m.model == MODEL_KAY, profi = m.model == MODEL_PROFI;
    // Any model but Sinclair gets these two replacements, whatever its twin flags say; Sinclair
    // keeps the built handlers although it runs both twin lists.
    EXPECT_EQ(live.op[ED_T][0x57], sinclair ? plain.op[ED_T][0x57] : exec_ld_a_i_alt);
    EXPECT_EQ(live.op[ED_T][0x5F], sinclair ? plain.op[ED_T][0x5F] : exec_ld_a_r_pentagon);
    EXPECT_EQ(live.op[BASE_T][0xFB], exec_ei);
    EXPECT_EQ(live.op[ED_T][0xF9], m.psg_trap ? start_psg_log_trap : exec_ed_nop);
    EXPECT_EQ(live.op[ED_T][0xFA], m.psg_trap ? stop_psg_log_trap : exec_ed_nop);
    // Z84 holds ED 71 on every model, in its exact form where exact timing is on.
    OpcodeHandler ed71 = c.write_twins ? (m.z84 ? exec_out_c_ff_exact : ed_exact_handlers[0x71])
                                  : (kay || m.z84) ? exec_out_c_ff : exec_out_c_0;
    // Pentagon without Z84 gets the ED 71 twin from the list, Kay gets exec_out_c_ff without
    // needing Z84, and Profi without Z84 falls through to exec_out_c_0.
    EXPECT_EQ(live.op[ED_T][0x71], ed71);
    // An exact twin outranks BC_ONLY_1FFD, so scorpion_256k_rom_bc_only expects
    // exec_out_n_a_exact. Profi with the same setting keeps the built handler, since the
    // alternative belongs to Kay.
    OpcodeHandler d3 = c.write_twins ? exec_out_n_a_exact : (kay && m.bc_only) ? exec_out_n_a_alt : plain.op[BASE_T][0xD3];
    EXPECT_EQ(live.op[BASE_T][0xD3], d3);
    OpcodeHandler l6e = c.read_twins ? base_exact_handlers[0x6E]
                        : (m.model == MODEL_SCORPION && m.rom_kb > 64) ? exec_ld_l_hl_scorpion
                                                                        : plain.op[BASE_T][0x6E];
    EXPECT_EQ(live.op[BASE_T][0x6E], l6e);
    if (kay || profi) {
        EXPECT_FALSE(c.read_twins || c.write_twins);
    }

    // Every other slot: a twin exactly where the model's lists put one,
    // otherwise the handler it was built with.
    Tables expected = plain;
    auto apply = [&](const std::vector<SlotList>& lists) {
        for (const SlotList& list : lists)
            for (uint8_t s : list.slots) expected.op[list.table][s] = twins_of(list.table)[s];
    };
    if (c.read_twins) apply(read_twin_slots());
    if (c.write_twins) apply(write_twin_slots());
    // The DD CB table switches as a whole, and it follows the write flag, not the read flag.
    if (c.write_twins)
        for (int i = 0; i < 256; i++) expected.ddcb[i] = ddcb_exact_table[i];
    // These seven slots were checked above against explicit handlers. Copying the live values
    // keeps the sweep below from judging them by the twin lists, which do not describe their
    // special cases.
    expected.op[ED_T][0x57] = live.op[ED_T][0x57];
    expected.op[ED_T][0x5F] = live.op[ED_T][0x5F];
    expected.op[ED_T][0xF9] = live.op[ED_T][0xF9];
    expected.op[ED_T][0xFA] = live.op[ED_T][0xFA];
    expected.op[ED_T][0x71] = live.op[ED_T][0x71];
    expected.op[BASE_T][0xD3] = live.op[BASE_T][0xD3];
    expected.op[BASE_T][0x6E] = live.op[BASE_T][0x6E];
    for (int k = BASE_T; k <= ED_T; k++)
        for (int i = 0; i < 256; i++)
            EXPECT_EQ(live.op[k][i], expected.op[k][i]) << table_name(SlotTable(k)) << " " << i;
    for (int i = 0; i < 256; i++) EXPECT_EQ(live.ddcb[i], expected.ddcb[i]) << "DD CB " << i;
}

// The setup fields are filled by position: model, submodel, z84, psg_trap, bc_only, rom_kb.
// {MODEL_SCORPION, 0, 0, 0, 1, 256} therefore sets bc_only and a ROM size of 256; fields left out
// take their defaults.
const Case CASES[] = {
    {"sinclair_48k", {MODEL_SINCLAIR, SUBMODEL_48K}, true, true},
    {"sinclair_16k", {MODEL_SINCLAIR, SUBMODEL_16K}, true, true},
    {"sinclair_128k_z84_psgtrap", {MODEL_SINCLAIR, SUBMODEL_128K, 1, 1}, true, true},
    {"sinclair_plus2", {MODEL_SINCLAIR, SUBMODEL_PLUS2}, true, true},
    {"sinclair_plus3_bc_only", {MODEL_SINCLAIR, SUBMODEL_PLUS3, 0, 0, 1}, true, true},
    {"sinclair_kom", {MODEL_SINCLAIR, SUBMODEL_KOM}, true, true},
    {"pentagon", {MODEL_PENTAGON}, false, true},
    {"pentagon_z84_psgtrap", {MODEL_PENTAGON, 0, 1, 1}, false, true},
    {"scorpion_256k_rom_bc_only", {MODEL_SCORPION, 0, 0, 0, 1, 256}, false, true},
    {"scorpion_64k_rom", {MODEL_SCORPION, 0, 0, 0, 0, 64}, false, true},
    {"scorpion_z84", {MODEL_SCORPION, 0, 1}, false, true},
    {"kay", {MODEL_KAY}, false, false},
    {"kay_bc_only_psgtrap", {MODEL_KAY, 0, 0, 1, 1}, false, false},
    {"profi", {MODEL_PROFI}, false, false},
    {"profi_z84_bc_only", {MODEL_PROFI, 0, 1, 0, 1}, false, false},
};
INSTANTIATE_TEST_SUITE_P(Models, TablePatches, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Start-up runs the exact group only with exact timing; called without it,
// the group changes nothing.
TEST_F(ExactTest, ExactGroupNeedsExactTiming) {
    // A Sinclair is chosen because it takes both twin lists when exact timing is on, so unchanged
    // tables here can be put down to perfect_video being 0.
    Tables plain = plain_tables();
    machine_model = MODEL_SINCLAIR;
    perfect_video = 0;
    install_dispatch_patches(PATCHES_EXACT_TIMING);
    Tables live = capture_tables();
    EXPECT_EQ(live.op, plain.op);
    EXPECT_EQ(live.ddcb, plain.ddcb);
}

}  // namespace
