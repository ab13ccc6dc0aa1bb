// A minimal CP/M machine on the main Z80 core: the program at 0x0100, BDOS
// functions 2 and 9 served at 0x0005, the run ends when pc reaches 0x0000.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cpu/dispatch.h"
#include "cpu/memory.h"
#include "cpu/registers.h"
#include "machine/machine_state.h"

struct CpmRun {
    std::string output;
    uint64_t tstates = 0;
    bool finished = false;  // reached 0x0000
    int groups = 0;         // result lines seen ("OK" or "ERROR")
};

// All 64 KB as RAM pages first_page to first_page + 3 (4-7 are contended).
inline void map_flat_ram(uint8_t first_page = 0) {
    for (uint8_t b = 0; b < 4; b++) {
        map_read_bank(b, uint8_t(first_page + b));
        map_write_bank(b, uint8_t(first_page + b));
    }
}

// The machine is wired through two host traps in undefined ED codes, so
// the run is run_instructions up to a T-state count: 0x0005 jumps to ED 00
// at the top of the program area (BDOS, then RET) and 0x0000 holds ED 01
// (end of the run).
constexpr uint32_t CPM_TOP = 0xF000;
constexpr int32_t CPM_FOLD = 1 << 24;

struct CpmState {
    CpmRun run;
    int group_limit = 0;
    bool stop = false;
    int32_t stopped_at = 0;
};
inline CpmState cpm_state;

inline void request_cpm_stop() {
    cpm_state.stop = true;
    cpm_state.stopped_at = cpu.tstates;
    cpu.tstates = CPM_FOLD;  // the loop looks at once
}

inline void load_cpm_program(const std::vector<uint8_t>& program, uint8_t first_page = 0) {
    build_dispatch_tables();
    map_flat_ram(first_page);
    for (uint32_t a = 0; a < 0x10000; a++) write_byte(a, 0);
    for (size_t i = 0; i < program.size() && 0x100 + i < CPM_TOP; i++) write_byte(uint32_t(0x100 + i), program[i]);
    write_byte(0x0000, 0xED);
    write_byte(0x0001, 0x01);
    write_byte(0x0005, 0xC3);  // JP CPM_TOP; the word at 0x0006 is also the top of the program area
    write_word(0x0006, CPM_TOP);
    write_byte(CPM_TOP, 0xED);
    write_byte(CPM_TOP + 1, 0x00);
    cpu = Z80Registers{};
    cpu.pc = 0x0100;
    cpu.sp = CPM_TOP;
    memptr = m1_count = int_inhibit = 0;
    frame_length = 0x7FFFFFFF;
}

// The exerciser's result lines: "<group>....  OK" or "<group>....  ERROR ...".
struct ResultLine {
    std::string group;
    bool ok;
};
inline std::vector<ResultLine> result_lines(const std::string& output) {
    std::vector<ResultLine> lines;
    size_t pos = 0;
    while (pos < output.size()) {
        size_t nl = output.find('\n', pos);
        if (nl == std::string::npos) break;
        std::string line = output.substr(pos, nl - pos);
        pos = nl + 1;
        while (!line.empty() && (line.front() == '\r' || line.front() == ' ')) line.erase(0, 1);
        size_t dots = line.find("....");
        if (dots == std::string::npos) continue;
        bool ok = line.find("OK", dots) != std::string::npos;
        bool error = line.find("ERROR", dots) != std::string::npos;
        if (ok || error) lines.push_back({line.substr(0, dots), ok && !error});
    }
    return lines;
}

inline void serve_bdos() {
    CpmRun& run = cpm_state.run;
    uint32_t function = cpu.bc & 0xFF;
    if (function == 2) {
        run.output += char(cpu.de & 0xFF);
    } else if (function == 9) {
        for (uint32_t a = cpu.de, n = 0; n < 0x10000; a = (a + 1) & 0xFFFF, n++) {
            char c = char(read_byte(a));
            if (c == '$') break;
            run.output += c;
        }
    }
    run.groups = int(result_lines(run.output).size());
    exec_ed_nop();
    cpu.pc = read_word(cpu.sp);  // RET
    cpu.sp = (cpu.sp + 2) & 0xFFFF;
    if (cpm_state.group_limit != 0 && run.groups >= cpm_state.group_limit) request_cpm_stop();
}
inline void end_cpm_run() {
    cpm_state.run.finished = true;
    request_cpm_stop();
}

// Runs until the program ends, `tstate_limit` T-states have passed or
// `group_limit` results were printed (0: no limit).
inline CpmRun run_cpm_program(uint64_t tstate_limit, int group_limit = 0) {
    cpm_state = CpmState{};
    cpm_state.group_limit = group_limit;
    ed_opcode_table[0x00] = serve_bdos;
    ed_opcode_table[0x01] = end_cpm_run;
    CpmRun& run = cpm_state.run;
    for (;;) {
        run_instructions(CPM_FOLD);
        if (cpm_state.stop) break;
        run.tstates += uint64_t(cpu.tstates);
        cpu.tstates = 0;
        if (run.tstates >= tstate_limit) break;
    }
    if (cpm_state.stop) cpu.tstates = cpm_state.stopped_at;
    run.tstates += uint64_t(cpu.tstates);
    cpu.tstates = 0;
    ed_opcode_table[0x00] = exec_ed_nop;
    ed_opcode_table[0x01] = exec_ed_nop;
    return run;
}
