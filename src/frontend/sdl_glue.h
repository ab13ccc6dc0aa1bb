// Everything that talks to SDL: the audio device and its callback, the
// 640x480x16 window, the event pump and presenting a finished picture. The
// machine reaches the part it needs through frontend/window.h, without SDL.
#pragma once
#include <SDL.h>

#include <cstdint>

#include "frontend/window.h"

constexpr uint32_t screen_width = 640;
constexpr uint32_t screen_height = 480;
constexpr uint32_t picture_pitch_bytes = 1280;  // rows of the pictures handed to present_frame

struct VideoSurface {
    SDL_Surface* video_surface;  // what SDL_SetVideoMode returned last
    void* surface_pixels;        // its pixels when the mode was set (re-read after locking)
    uint32_t surface_pitch;
    uint32_t video_flags;        // windowed-mode flags; full screen adds SDL_FULLSCREEN
    uint8_t fullscreen;
    uint8_t window_inactive;     // no picture is presented while set
    uint8_t mouse_focus;         // the pointer is over the window
};
extern VideoSurface sdl_video;

// What open_audio asked for, and what the device gave.
extern SDL_AudioSpec audio_spec;
extern SDL_AudioSpec audio_obtained;

void init_sdl_glue();

// Stops and closes the audio device (tests and tools; the emulator never
// closes it).
void close_audio();
// True when the obtained spec is the one asked for at this rate.
bool audio_spec_gives_frames(const SDL_AudioSpec& obtained, int32_t rate);
// The byte stream starts again at a block boundary.
void reset_audio_stream();
void audio_callback(void* user_data, Uint8* stream, int length);

// Closes the window and SDL's video (tests and tools).
void close_video();
bool set_video_mode(uint32_t width, uint32_t height, uint32_t bits_per_pixel, uint32_t flags);

// SIGINT and SIGTERM quit through the orderly end at the next event pump;
// a second one ends the process at once. init_video installs them.
void install_quit_signals();

void blit_to_surface(const uint16_t* source);
// Copies rows first_row to end_row - 1 of the picture into the surface and
// updates them on the screen (the whole picture: SDL_Flip).
void blit_rows(const uint16_t* source, uint32_t first_row, uint32_t end_row);
bool surface_must_lock(const SDL_Surface* surface);

// Window <-> full screen, with the audio paused around the mode change.
void toggle_full_screen();
