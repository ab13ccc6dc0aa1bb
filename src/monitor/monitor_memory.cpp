#include "monitor/monitor_memory.h"

#include "cpu/memory.h"
#include "monitor/disasm_tables.h"
#include "monitor/monitor_state.h"

void poke_byte(uint16_t address, uint8_t value) {
    uint32_t block = read_page_table[address >> 11];
    if (block / PAGE_SIZE == PAGE_EMPTY) return;
    memory[block + (address & 0x7FF)] = value;
}

namespace {
bool is_prefix(uint8_t b) { return b == 0xCB || b == 0xDD || b == 0xED || b == 0xFD; }

// Whether an instruction starting with b0 b1 is `length` bytes long, as far
// as the search asks (an undefined ED pair never counts).
bool has_length(uint8_t b0, uint8_t b1, int length) {
    if (b0 == 0xDD || b0 == 0xFD) return b1 == 0xCB ? length == 4 : index_lengths[b1] + 1 == length;
    if (b0 == 0xED) return ed_lengths[b1] + 1 == length;
    if (b0 == 0xCB) return length == 2;
    return !is_prefix(b0) && base_lengths[b0] == length;
}
}  // namespace

uint16_t find_instruction_before(ByteReader read, uint16_t top) {
    for (int length = 4; length >= 2; length--) {
        uint16_t candidate = uint16_t(top - length);
        if (has_length(read(candidate), read(uint16_t(candidate + 1)), length)) return candidate;
    }
    return uint16_t(top - 1);
}

void find_prev_instruction() {
    monitor_view.disasm_top = find_instruction_before(read_main_memory, uint16_t(monitor_view.disasm_top));
}
