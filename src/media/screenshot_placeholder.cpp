// Stands in until screenshots are built.
#include "media/screenshot.h"

uint8_t screenshot_requested;
void save_screenshot() {}
