// Stands in until the SDL glue is built.
#include "frontend/sdl_glue.h"

uint16_t* back_buffer;
uint8_t fullscreen;
uint32_t video_flags;
void open_audio(int32_t) {}
void init_video() {}
bool set_video_mode(int32_t, int32_t, int32_t, uint32_t) { return true; }
void pump_events() {}
void present_frame(const uint16_t*) {}
