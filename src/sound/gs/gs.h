// The General Sound card.
#pragma once
#include <cstdint>

// The card CPU's OUT handlers by the port's low byte; they take the value
// from the card CPU's A.
using GsPortHandler = void (*)();
extern GsPortHandler gs_out_port_handlers[256];

// Page-register handlers for 128, 512, 1024 and 2048 KB of card memory.
void gs_out_page_128k();
void gs_out_page_512k();
void gs_out_page_1m();
void gs_out_page_2m();
