// Exact timing: the twins of the handlers that access memory or ports. A
// twin adds its T-states in parts, each part before the access it leads up
// to, and goes through the contended accessors (cpu/memory.h); its results
// are those of the handler it replaces. install_dispatch_patches
// (cpu/dispatch_patches.h) writes them into the tables.
#pragma once
#include <array>
#include <cstdint>

#include "cpu/dispatch.h"
#include "machine/ports.h"

// The OUT twins' port write.
inline void write_port_exact(uint16_t port, uint8_t value) { write_port(port, value); }

// The twins by table and slot; a slot without a twin holds its plain
// handler. Only the slots of the patch lists are ever copied from here.
extern const std::array<OpcodeHandler, 256> base_exact_handlers;
extern const std::array<OpcodeHandler, 256> cb_exact_handlers;
extern const std::array<OpcodeHandler, 256> dd_exact_handlers;
extern const std::array<OpcodeHandler, 256> fd_exact_handlers;
extern const std::array<OpcodeHandler, 256> ed_exact_handlers;

void exec_call_exact();     // base CD, the tape trap included
void exec_out_n_a_exact();  // base D3
void exec_in_a_n_exact();   // base DB
void exec_retn_exact();     // every RETN and RETI slot of ED
void exec_out_c_ff_exact(); // ED 71 with Z84
