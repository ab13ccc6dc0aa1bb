/*
 * Each step function instantiates run_pass for one loop model, with the second template argument
 * true in the _gs variants. main_step_executor returns the function that fits the current settings
 * without calling it, so a pointer kept across a settings change may no longer match the machine.
 * step_card runs the card first and then repeats the plain executor until the budget is used up.
 */
#include "monitor/step_executors.h"

#include "frontend/settings.h"
#include "machine/main_loop_body.h"

void step_sinclair() { run_pass<LoopModel::SINCLAIR, false, PassKind::STEP>(); }
void step_sinclair_beta() { run_pass<LoopModel::SINCLAIR_BETA, false, PassKind::STEP>(); }
void step_pentagon() { run_pass<LoopModel::PENTAGON, false, PassKind::STEP>(); }
void step_pentagon_gs() { run_pass<LoopModel::PENTAGON, true, PassKind::STEP>(); }
void step_profi() { run_pass<LoopModel::PROFI, false, PassKind::STEP>(); }
void step_profi_gs() { run_pass<LoopModel::PROFI, true, PassKind::STEP>(); }
void step_kay() { run_pass<LoopModel::KAY, false, PassKind::STEP>(); }
void step_kay_gs() { run_pass<LoopModel::KAY, true, PassKind::STEP>(); }
void step_scorpion() { run_pass<LoopModel::SCORPION, false, PassKind::STEP>(); }
void step_scorpion_gs() { run_pass<LoopModel::SCORPION, true, PassKind::STEP>(); }

namespace {

void (*plain_step_executor())() {
    switch (machine_model) {
    case MODEL_SINCLAIR: return beta128_enabled ? step_sinclair_beta : step_sinclair;
    case MODEL_PROFI: return step_profi;
    case MODEL_KAY: return step_kay;
    case MODEL_SCORPION: return step_scorpion;
    default: return step_pentagon;
    }
}

}  // namespace

void (*main_step_executor())() {
    // The Sinclair models have no _gs variant, so they get the plain pass whatever the card
    // settings are.
    if (machine_model == MODEL_SINCLAIR || !gs_enabled || gs_hle) return plain_step_executor();
    switch (machine_model) {
    case MODEL_PROFI: return step_profi_gs;
    case MODEL_KAY: return step_kay_gs;
    case MODEL_SCORPION: return step_scorpion_gs;
    default: return step_pentagon_gs;
    }
}

void step_card() {
    gs_step();
    // The Sinclair models run the card only in the frame end's catch-up,
    // which counts the card's interrupts: the frame keeps its share of card
    // time whatever was stepped before it.
    if (machine_model == MODEL_SINCLAIR) return;
    void (*step)() = plain_step_executor();
    // The test comes after the pass, so the main CPU gets at least one pass even when gs_budget is
    // already negative.
    do step();
    while (gs_budget >= 0);
}
