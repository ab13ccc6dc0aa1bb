// The card's 64 KB as flat RAM: 16 KB pages 4-7, which follow each other
// in the card's memory, in all four windows for reads and writes.
#pragma once
#include <cstdint>

#include "sound/gs/gs_board.h"

inline void map_flat_gs_ram() {
    for (uint32_t w = 0; w < 4; ++w) {
        gs_map_read_window(w, 4 + w);
        gs_map_write_window(w, 4 + w);
    }
}
inline uint8_t* flat_gs_ram() { return gs_memory + 4 * GS_PAGE_BYTES; }
