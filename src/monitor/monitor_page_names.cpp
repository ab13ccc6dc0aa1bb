// Names of the 16 KB pages in the memory-map panel, by model and window.
#include <vector>

#include "cpu/memory.h"
#include "machine/machine_state.h"
#include "machine/paging.h"
#include "monitor/monitor_target.h"
#include "sound/gs/gs.h"

namespace {

// Pages first ... last are named `name`, followed by page - number_base when
// that is not negative.
struct PageRange {
    // Both ends are included, so a single page is written with the same number twice.
    uint32_t first, last;
    const char* name;
    int number_base;
};
using Ranges = std::vector<PageRange>;

// Marks a name that is shown as it stands. look_up tests only the sign, so a base of 0 still
// numbers the page.
constexpr int PLAIN = -1;

std::string look_up(const Ranges& ranges, uint32_t page) {
    for (const PageRange& r : ranges)
        if (page >= r.first && page <= r.last)
            return r.number_base < 0 ? r.name : r.name + std::to_string(int(page) - r.number_base);
    return "???";
}

const Ranges sinclair_roms = {{8, 8, "B128", PLAIN}, {9, 9, "B48", PLAIN}, {10, 10, "TRDOS", PLAIN}};
const Ranges ram5 = {{5, 5, "RAM5", PLAIN}};
const Ranges ram2 = {{2, 2, "RAM2", PLAIN}};
const Ranges banks = {{0, 7, "RAM", 0}};
// The KAY-1024's and Profi's extra banks count on from 8.
const Ranges large_banks = {{0, 7, "RAM", 0}, {13, 68, "RAM", 5}};
const Ranges profi_slot = {{0, 7, "RAM", 0}, {13, 68, "RAM", 5}, {69, 69, "NoBANK", PLAIN}};

// The tables are function statics, built on the first call and kept until the program ends, so the
// returned reference stays valid.
const Ranges& window0_ranges() {
    static const Ranges pentagon = {{8, 8, "B128", PLAIN},    {9, 9, "B48", PLAIN},      {10, 10, "TRDOS", PLAIN},
                                    {36, 36, "CACHE", PLAIN}, {37, 37, "ROMDSK", PLAIN}, {52, 52, "CACHE", PLAIN}};
    static const Ranges profi = {{0, 0, "RAM0", PLAIN},    {8, 8, "B128", PLAIN}, {9, 9, "B48", PLAIN},
                                 {10, 10, "TRDOS", PLAIN}, {70, 70, "Test", PLAIN}};
    static const Ranges kay = {{0, 0, "RAM0", PLAIN},    {8, 8, "B128", PLAIN}, {9, 9, "B48", PLAIN},
                               {10, 10, "TRDOS", PLAIN}, {12, 12, "KRAMIS", PLAIN}};
    // The ROM sets 1-3 put their four ROMs at pages 8, 9, 12, 10 plus 63,
    // 68 or 73, named ROM 4s ... 4s+3.
    static const Ranges scorpion = {
        {0, 0, "RAM0", PLAIN},    {8, 8, "B128", PLAIN},    {9, 9, "B48", PLAIN},     {10, 10, "TRDOS", PLAIN},
        {12, 12, "MON", PLAIN},   {71, 71, "ROM4", PLAIN},  {72, 72, "ROM5", PLAIN},  {73, 73, "ROM7", PLAIN},
        {75, 75, "ROM6", PLAIN},  {76, 76, "ROM8", PLAIN},  {77, 77, "ROM9", PLAIN},  {78, 78, "ROM11", PLAIN},
        {80, 80, "ROM10", PLAIN}, {81, 81, "ROM12", PLAIN}, {82, 82, "ROM13", PLAIN}, {83, 83, "ROM15", PLAIN},
        {85, 85, "ROM14", PLAIN}};
    switch (machine_model) {
    case MODEL_PENTAGON: return pentagon;
    case MODEL_PROFI: return profi;
    case MODEL_KAY: return kay;
    case MODEL_SCORPION: return scorpion;
    default: return sinclair_roms;
    }
}

// Expects window 0-3, which both uses in main_page_name ensure by masking. On the Profi the
// switched bank follows profi_bank_slot: at 1 it is named in window 1 while window 3 shows RAM7,
// and at 3 it is named in window 3 while window 1 shows RAM5.
const Ranges& window_ranges(int window) {
    // The upper banks count on from 8 here too: page 12 is RAM8 and page 35 is RAM31.
    static const Ranges pentagon_top = {{0, 7, "RAM", 0}, {12, 35, "RAM", 4}};
    static const Ranges profi_8000 = {{2, 2, "RAM2", PLAIN}, {6, 6, "RAM6", PLAIN}};
    static const Ranges ram7 = {{7, 7, "RAM7", PLAIN}};
    switch (window) {
    case 0: return window0_ranges();
    case 1: return machine_model == MODEL_PROFI && profi_bank_slot == 1 ? profi_slot : ram5;
    case 2: return machine_model == MODEL_PROFI ? profi_8000 : ram2;
    default:
        switch (machine_model) {
        case MODEL_SINCLAIR: return banks;
        case MODEL_PENTAGON: return pentagon_top;
        case MODEL_PROFI: return profi_bank_slot == 3 ? profi_slot : ram7;
        default: return large_banks;
        }
    }
}

}  // namespace

// read_page_table has one entry per 2 KB, so a 16 KB window spans eight. Window 3 looks at entry
// 24, which is 0xC000 >> 11. Only the first entry of the window is read, so the name stands for
// whatever its lowest 2 KB shows.
std::string main_page_name(int window) {
    uint32_t page = read_page_table[8 * (window & 3)] / PAGE_SIZE;
    std::string name = look_up(window_ranges(window & 3), page);
    if (name == "???" && window == 0 && machine_model == MODEL_SCORPION) name += std::to_string(page);
    return name;
}

// Every RAM page the card can have counts from its first RAM page.
std::string card_page_name(int window) {
    // Page 2 is RAM0, which is why page 3 in the second window is named RAM1 and page 127 comes
    // out as RAM125.
    static const Ranges by_window[4] = {
        {{0, 0, "GROM0", PLAIN}},
        {{3, 3, "RAM1", PLAIN}},
        {{0, 0, "GROM0", PLAIN}, {2, 127, "RAM", 2}},
        {{1, 1, "GROM1", PLAIN}, {2, 127, "RAM", 2}},
    };
    return look_up(by_window[window & 3], gs_read_windows[window & 3] / 0x4000);
}
