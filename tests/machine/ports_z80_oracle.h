// libz80ex as an independent Z80 that drives this machine's memory, ports
// and renderer, for the tests that need a running program.
#pragma once
#include <z80ex/z80ex.h>

#include "ports_fixture.h"

struct OracleCpu {
    Z80EX_CONTEXT* ctx;
    int32_t frame_t = 0;  // T-states into the current frame

    OracleCpu() { ctx = z80ex_create(mread, this, mwrite, this, pread, this, pwrite, this, intread, this); }
    ~OracleCpu() { z80ex_destroy(ctx); }
    OracleCpu(const OracleCpu&) = delete;
    OracleCpu& operator=(const OracleCpu&) = delete;

    // The port devices look at the CPU state this machine keeps: the
    // instruction's start T-state, PC and BC.
    static void sync(Z80EX_CONTEXT* c, OracleCpu* self) {
        cpu.tstates = self->frame_t;
        cpu.pc = z80ex_get_reg(c, regPC);
        cpu.bc = z80ex_get_reg(c, regBC);
    }
    static Z80EX_BYTE mread(Z80EX_CONTEXT*, Z80EX_WORD a, int, void*) { return read_byte(a); }
    static void mwrite(Z80EX_CONTEXT*, Z80EX_WORD a, Z80EX_BYTE v, void*) { write_byte(a, v); }
    static Z80EX_BYTE pread(Z80EX_CONTEXT* c, Z80EX_WORD port, void* self) {
        sync(c, static_cast<OracleCpu*>(self));
        return read_port(port);
    }
    static void pwrite(Z80EX_CONTEXT* c, Z80EX_WORD port, Z80EX_BYTE v, void* self) {
        sync(c, static_cast<OracleCpu*>(self));
        write_port(port, v);
    }
    static Z80EX_BYTE intread(Z80EX_CONTEXT*, void*) { return 0xFF; }

    // Runs until HALT or `limit` T-states.
    bool run_to_halt(uint64_t limit) {
        for (uint64_t t = 0; t < limit;) {
            if (z80ex_doing_halt(ctx)) return true;
            t += uint64_t(z80ex_step(ctx));
        }
        return false;
    }

    // One frame: instructions up to frame_length, the picture drawn line by
    // line, then the frame interrupt.
    void run_frame() {
        while (frame_t < int32_t(frame_length)) frame_t += z80ex_step(ctx);
        frame_t -= int32_t(frame_length);
        for (line_index = 0; line_index < OUTPUT_LINES_FULL; ++line_index) line_renderer();
        frame_t += z80ex_int(ctx);
    }
    void run_frames(int n) {
        for (int i = 0; i < n; ++i) run_frame();
    }
};

#include "cpu/dispatch.h"

// The same frame loop on this machine's own Z80: the interrupt while the
// counter is below 32, the picture at the frame end.
struct OwnCpu {
    static bool available() {
        build_dispatch_tables();
        return opcode_table[0xD3] != nullptr;
    }
    void run_frame() {
        for (;;) {
            if (cpu.tstates >= int32_t(frame_length)) {
                cpu.tstates -= int32_t(frame_length);
                for (line_index = 0; line_index < OUTPUT_LINES_FULL; ++line_index) line_renderer();
                return;
            }
            if (cpu.tstates < INT_PULSE_TSTATES && cpu.iff1 && !int_inhibit) accept_interrupt();
            int_inhibit = 0;  // EI holds the interrupt off for one instruction only
            execute_instruction();
        }
    }
    void run_frames(int n) {
        for (int i = 0; i < n; ++i) run_frame();
    }
};
