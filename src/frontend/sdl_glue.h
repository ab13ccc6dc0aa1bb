// SDL 1.2 glue: the window, the sound device, the event pump.
#pragma once
#include <cstdint>

extern uint16_t* back_buffer;  // 640 x 480 RGB565: menus and the monitor draw here
extern uint8_t fullscreen;
extern uint32_t video_flags;

void open_audio(int32_t rate);
void init_video();
bool set_video_mode(int32_t width, int32_t height, int32_t bits_per_pixel, uint32_t flags);
void pump_events();
void present_frame(const uint16_t* buffer);
