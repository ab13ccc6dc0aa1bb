// Screenshots: the displayed screen's memory in numbered files
// ("scr" + four digits + ".scr", or ".gsc" with both screens).
#pragma once
#include <cstdint>
#include <string>

extern uint16_t screenshot_counter;
extern uint8_t screenshot_requested;
extern uint8_t gigascreen_active;
// 0 until the first save of a run has skipped the numbers already in use.
extern uint8_t screenshot_counter_settled;

// The file the next screenshot goes to.
std::string screenshot_path(uint16_t number);
void save_screenshot();
