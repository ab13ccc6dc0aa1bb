// Screenshots.
#pragma once
#include <cstdint>

extern uint8_t screenshot_requested;
void save_screenshot();
