// Stands in until the frame end and line events are built.
#include "machine/frame.h"

#include "cpu/memory.h"
#include "machine/video.h"

uint32_t line_event_times[OUTPUT_LINES_FULL];
uint32_t line_index;
uint32_t next_line_event;
void (*line_renderer)() = render_scan_line;
const uint8_t kay_rom_pages[8] = {PAGE_ROM_128, PAGE_ROM_EXTRA, PAGE_ROM_48,    PAGE_ROM_TRDOS,
                                  PAGE_ROM_EXTRA, PAGE_ROM_128, PAGE_ROM_TRDOS, PAGE_ROM_48};
uint8_t benchmark_mode = 0;
int32_t beeper_run_start = -1;
int32_t tape_out_run_start = -1;
uint8_t exit_requested = 0;

uint8_t trdos_boot_pending = 0;
