/*
 * Fills the opcode tables by prefix family, before any patches replace slots.
 */
#include "cpu/core.h"

void build_dispatch_tables() {
    z80::fill_base_table();
    z80::fill_cb_table();
    z80::fill_ed_table();
    z80::fill_index_tables();
}
