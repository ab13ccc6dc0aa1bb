// What the machine needs of the window, the sound device and the input,
// without SDL: opening them, the event pump, the picture shown, the mouse.
// frontend/sdl_glue.cpp implements it.
#pragma once
#include <cstdint>

// Opens and starts the audio device (16-bit stereo, rate/50 samples per
// callback); a failure is fatal.
void open_audio(int32_t rate);
// Starts SDL's video and opens the window; a failure is fatal with SDL's
// error text.
void init_video();

// Drains SDL's events into host_keys, the key state, mouse_state and the
// window state. A quit signal received since ends the emulator here.
void pump_events();
// Set by the window's close button; the per-frame hot keys serve it.
extern uint8_t window_close_requested;
// Keypad *: when host_keys[VK_MULTIPLY] is down, clear it and toggle full
// screen.
void serve_full_screen_key();

// Shows a 640x480 RGB565 picture (1,280 bytes per row) in the window.
void present_frame(const uint16_t* buffer);
// The same for a picture of which only rows first_row to end_row - 1 can
// differ from the last time this buffer was presented: when the window still
// shows that, only those rows are copied (none: nothing to do).
void present_changed_rows(const uint16_t* buffer, uint32_t first_row, uint32_t end_row);
// The 640x480 RGB565 picture that menus, dialogs and the monitor paint;
// start-up allocates it.
extern uint16_t* back_buffer;

// Read by the Kempston mouse. mouse_buttons: 1 left, 2 right, 4 middle; the
// last button pressed, 0 after any release.
struct MouseState {
    uint32_t mouse_x;
    uint32_t mouse_y;
    uint8_t mouse_buttons;
};
extern MouseState mouse_state;
