/*
 * Writes the displayed screen, or both screens in gigascreen mode, to a numbered file in
 * start_dir. save_screenshot picks the number, copies from banks 5 and 7, and advances the counter
 * after the write. Numbers run from 0 to 9999 and then start again.
 */
#include "media/screenshot.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "cpu/memory.h"
#include "frontend/files.h"
#include "machine/paging.h"
#include "machine/startup.h"
#include "media/media_io.h"

uint16_t screenshot_counter;
uint8_t screenshot_requested;
uint8_t gigascreen_active;
uint8_t screenshot_counter_settled;

namespace {

constexpr uint32_t SCREEN_BYTES = 6912;
constexpr uint16_t SCREENSHOT_NUMBERS = 10000;

}  // namespace

std::string screenshot_path(uint16_t number) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04u", unsigned(number % SCREENSHOT_NUMBERS));
    // The extension follows the current mode, so the search for a free number looks at names of
    // that kind only.
    return start_dir + "scr" + digits + (gigascreen_active ? ".gsc" : ".scr");
}

void save_screenshot() {
    if (screenshot_counter >= SCREENSHOT_NUMBERS) screenshot_counter = 0;
    // The first save of a run starts after the files an earlier run left.
    if (!screenshot_counter_settled) {
        screenshot_counter_settled = 1;
        uint16_t number = screenshot_counter;
        // With 0000 and 0001 taken, the search stops at 2. If all 10000 are taken, it comes back
        // to the starting number, whose file is then replaced.
        for (uint32_t tries = 0; tries < SCREENSHOT_NUMBERS && file_exists(screenshot_path(number)); tries++)
            number = uint16_t((number + 1) % SCREENSHOT_NUMBERS);
        screenshot_counter = number;
    }
    const uint8_t* bank5 = memory + 5 * PAGE_SIZE;
    const uint8_t* bank7 = memory + 7 * PAGE_SIZE;
    std::vector<uint8_t> out(gigascreen_active ? 2 * SCREEN_BYTES : SCREEN_BYTES);
    if (gigascreen_active) {
        std::memcpy(out.data(), bank5, SCREEN_BYTES);
        std::memcpy(out.data() + SCREEN_BYTES, bank7, SCREEN_BYTES);
    } else {
        std::memcpy(out.data(), normal_screen ? bank5 : bank7, SCREEN_BYTES);
    }
    write_whole_file(screenshot_path(screenshot_counter), out);
    screenshot_counter++;
}
