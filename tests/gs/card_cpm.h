// A minimal CP/M machine on the card's Z80: RAM paged into all four windows,
// the program at 0x0100, BDOS functions 2 and 9 at 0x0005, the end at
// 0x0000, an interrupt handler at 0x0038. The card's ED page has no traps, so the machine is wired through
// two host ports the card leaves unused (0xFF for BDOS, 0xFE for the end),
// and the run loop is the card's own catch-up on its time budget.
#pragma once
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "gs/flat_ram.h"
#include "sound/gs/gs.h"
#include "zex/cpm_runner.h"

constexpr uint32_t CARD_CPM_TOP = 0xF000;
constexpr uint8_t CARD_BDOS_PORT = 0xFF, CARD_END_PORT = 0xFE;
// Budget units (about 10,000 T-states) a catch-up may run before the loop
// looks again: a stop asked by a trap shows at the end of the catch-up.
constexpr int32_t CARD_CPM_CHUNK = 1 << 22;

struct CardCpmState {
    CpmRun run;
    int group_limit = 0;
    bool stop = false;
    int64_t stop_credit = 0;  // what the stop added to the budget
};
inline CardCpmState card_cpm;

// The catch-up ends at the card's next period boundary at the latest.
inline void stop_card_cpm() {
    card_cpm.stop = true;
    card_cpm.stop_credit = int64_t(CARD_CPM_CHUNK) - gs_budget;
    gs_budget = CARD_CPM_CHUNK;
}
// OUT (0xFF),A at the top of memory: the port handler runs after the
// instruction, and the RET after it returns to the caller.
inline void serve_card_bdos() {
    CpmRun& run = card_cpm.run;
    uint32_t function = gs_cpu.bc & 0xFF;
    if (function == 2) {
        run.output += char(gs_cpu.de & 0xFF);
    } else if (function == 9) {
        for (uint32_t a = gs_cpu.de, n = 0; n < 0x10000; a = (a + 1) & 0xFFFF, n++) {
            char c = char(gs_read_byte(a));
            if (c == '$') break;
            run.output += c;
        }
    }
    run.groups = int(result_lines(run.output).size());
    if (card_cpm.group_limit != 0 && run.groups >= card_cpm.group_limit) stop_card_cpm();
}
inline void end_card_cpm() {
    card_cpm.run.finished = true;
    stop_card_cpm();
}

// The groups an exerciser announces: its "<name>....$" strings.
inline size_t count_announced_groups(const std::vector<uint8_t>& program) {
    std::string image(program.begin(), program.end());
    size_t count = 0;
    for (size_t pos = image.find("....$"); pos != std::string::npos; pos = image.find("....$", pos + 5)) count++;
    return count;
}

inline void load_card_cpm_program(const std::vector<uint8_t>& program) {
    map_flat_gs_ram();
    uint8_t* ram = flat_gs_ram();
    std::fill(ram, ram + 0x10000, uint8_t(0));
    for (size_t i = 0; i < program.size() && 0x100 + i < CARD_CPM_TOP; i++) ram[0x100 + i] = program[i];
    const uint8_t end[] = {0xD3, CARD_END_PORT, 0x18, 0xFE};  // OUT (n),A; JR $
    std::copy(std::begin(end), std::end(end), ram);
    const uint8_t bdos[] = {0xC3, uint8_t(CARD_CPM_TOP), uint8_t(CARD_CPM_TOP >> 8)};  // JP top
    std::copy(std::begin(bdos), std::end(bdos), ram + 5);
    // The exercisers enable interrupts between their tests; the card's
    // come every period, in IM 1 as after its reset.
    const uint8_t interrupt[] = {0xFB, 0xC9};  // EI; RET
    std::copy(std::begin(interrupt), std::end(interrupt), ram + 0x38);
    const uint8_t top[] = {0xD3, CARD_BDOS_PORT, 0xC9};  // OUT (n),A; RET
    std::copy(std::begin(top), std::end(top), ram + CARD_CPM_TOP);
    gs_cpu = Z80Registers{};
    gs_cpu.pc = 0x0100;
    gs_cpu.sp = CARD_CPM_TOP;
    gs_cpu.im = 1;
    gs_m1_count = 0;
}

// Runs until the program ends, `tstate_limit` card T-states have passed
// (the interrupt period bookkeeping included) or `group_limit` results were
// printed (0: no limit).
inline CpmRun run_card_cpm_program(uint64_t tstate_limit, int group_limit = 0) {
    card_cpm = CardCpmState{};
    card_cpm.group_limit = group_limit;
    GsPortHandler saved_bdos = gs_out_port_handlers[CARD_BDOS_PORT];
    GsPortHandler saved_end = gs_out_port_handlers[CARD_END_PORT];
    gs_out_port_handlers[CARD_BDOS_PORT] = serve_card_bdos;
    gs_out_port_handlers[CARD_END_PORT] = end_card_cpm;
    CpmRun& run = card_cpm.run;
    uint64_t units = 0;
    while (!card_cpm.stop && units / uint32_t(GS_TSTATE_UNITS) < tstate_limit) {
        gs_budget = -CARD_CPM_CHUNK;
        gs_catch_up();
        units += uint64_t(int64_t(gs_budget) - card_cpm.stop_credit + CARD_CPM_CHUNK);
    }
    run.tstates = units / uint32_t(GS_TSTATE_UNITS);
    gs_out_port_handlers[CARD_BDOS_PORT] = saved_bdos;
    gs_out_port_handlers[CARD_END_PORT] = saved_end;
    return run;
}
