/*
 * Connects the emulator to SDL 1.2: audio output, the window, input events and signals. SDL's
 * audio thread calls audio_callback, which counts ticks and copies sound from the ring, either a
 * block per call or as a byte stream when the device does not take exact frames. pump_events turns
 * events into key, mouse and window state for the main program. Presenting goes through blit_rows,
 * which records the buffer last shown so that present_changed_rows knows when updating a few rows
 * is enough.
 */
#include "frontend/sdl_glue.h"

#include "frontend/audio_ring.h"
#include "frontend/fatal_error.h"
#include "frontend/shutdown.h"
#include "platform/host_keyboard.h"
#include "sound/sound_output.h"

#include <signal.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

VideoSurface sdl_video;
MouseState mouse_state;
uint8_t window_close_requested;
uint16_t* back_buffer = nullptr;

SDL_AudioSpec audio_spec;
SDL_AudioSpec audio_obtained;

namespace {

SDL_Event sdl_event;

// The handler only sets this flag, since little else is allowed inside a signal handler;
// pump_events does the actual quitting.
volatile std::sig_atomic_t quit_signal_pending = 0;
void note_quit_signal(int) { quit_signal_pending = 1; }

// Wraps a picture for SDL's converting blit when the window is not RGB565.
SDL_Surface* rgb565_view = nullptr;
bool surface_needs_conversion = false;

// The buffer whose picture the surface holds, as it was presented last;
// none after a new mode or a present that did not reach the surface.
const uint16_t* shown_picture = nullptr;

// The byte-stream reader's position; touched by the audio thread only,
// except under the audio lock.
uint32_t stream_slot = 0;
// An offset of 0 means the next byte starts a new block.
uint32_t stream_offset = 0;
bool stream_started = false;

constexpr uint32_t RGB565_R = 0xF800, RGB565_G = 0x07E0, RGB565_B = 0x001F;

bool is_rgb565(const SDL_PixelFormat* f) {
    return f->BitsPerPixel == 16 && f->Rmask == RGB565_R && f->Gmask == RGB565_G && f->Bmask == RGB565_B;
}

[[noreturn]] void fail_with_sdl_error(const char* what) {
    // SDL's own message is preferred; the given text is used when SDL has none.
    const char* text = SDL_GetError();
    fatal_error(std::string("SDL: ") + (text && *text ? text : what));
}

// Capped at the slot size, so no copy reads past the end of a slot.
uint32_t current_block_length() {
    return std::min<uint32_t>(block_length.load(std::memory_order_acquire), AUDIO_SLOT_BYTES);
}

void play_blocks(Uint8* stream, uint32_t length) {
    uint32_t block = current_block_length();
    std::memcpy(stream, audio_ring.slot[audio_play_slot()], std::min(block, length));
}

void play_byte_stream(Uint8* stream, uint32_t length) {
    uint32_t block = current_block_length();
    // A block length of 0 would never reduce length and the loop below would not end, so silence
    // is written and no tick counted.
    if (block == 0) {
        std::memset(stream, 0, length);
        return;
    }
    while (length > 0) {
        // The second test catches a block length that shrank since the last callback, which would
        // make block - stream_offset wrap.
        if (stream_offset == 0 || stream_offset >= block) {
            // A new block starts: that is one tick, as one callback would be.
            audio_ticks.fetch_add(1, std::memory_order_acq_rel);
            uint32_t slot = audio_play_slot();
            // The writer has not moved since the last block (two blocks in
            // one callback): the newest block follows. The writer fills
            // the slot after it, never this one.
            if (stream_started && slot == stream_slot) slot = (slot + 1) % AUDIO_RING_SLOTS;
            stream_slot = slot;
            stream_started = true;
            stream_offset = 0;
        }
        // With 3528-byte blocks and a 4096-byte request, this copies 3528 bytes, then 568 of the
        // next block. The following callback goes on at offset 568.
        uint32_t n = std::min(block - stream_offset, length);
        std::memcpy(stream, audio_ring.slot[stream_slot] + stream_offset, n);
        stream += n;
        length -= n;
        stream_offset += n;
        if (stream_offset == block) stream_offset = 0;
    }
}

}  // namespace

void init_sdl_glue() {
    audio_write_slot.store(0, std::memory_order_release);
    sdl_video.fullscreen = 0;
    sdl_video.window_inactive = 0;
}

bool audio_spec_gives_frames(const SDL_AudioSpec& obtained, int32_t rate) {
    // Exact frames mean one callback per fiftieth of a second: at 44100 Hz, 882 samples.
    return obtained.freq == rate && obtained.format == AUDIO_S16LSB && obtained.channels == 2 &&
           obtained.samples == rate / 50;
}

void reset_audio_stream() {
    stream_slot = 0;
    stream_offset = 0;
    stream_started = false;
}

void open_audio(int32_t rate) {
    std::memset(&audio_spec, 0, sizeof audio_spec);
    audio_spec.freq = rate;
    audio_spec.format = AUDIO_S16LSB;
    audio_spec.channels = 2;
    audio_spec.silence = 0;
    audio_spec.samples = Uint16(rate / 50);
    audio_spec.callback = audio_callback;
    audio_spec.userdata = nullptr;

    // SDL may fill in fields of the structure it is given, so it gets a copy and audio_spec stays
    // as requested for the second attempt.
    SDL_AudioSpec wanted = audio_spec;
    if (SDL_OpenAudio(&wanted, &audio_obtained) < 0) fatal_error("SDL: Couldnt Open Audio");
    bool frames = audio_spec_gives_frames(audio_obtained, rate);
    // A device that differs only in its sample count stays open and is served as a byte stream.
    if (audio_obtained.freq != rate || audio_obtained.format != AUDIO_S16LSB || audio_obtained.channels != 2) {
        // The device wants another format: let SDL convert from ours. It
        // then calls back with whatever length its conversion needs.
        SDL_CloseAudio();
        wanted = audio_spec;
        if (SDL_OpenAudio(&wanted, nullptr) < 0) fatal_error("SDL: Couldnt Open Audio");
        frames = false;
    }
    // The callback reads the mode and the reader position, so both change together under the lock.
    lock_audio();
    audio_byte_stream.store(!frames, std::memory_order_release);
    reset_audio_stream();
    unlock_audio();
    // Playback starts last, once the mode and reader position are set.
    SDL_PauseAudio(0);
}

void close_audio() {
    SDL_CloseAudio();
    audio_byte_stream.store(false, std::memory_order_release);
    // No lock is needed here, as SDL_CloseAudio has already ended the callbacks.
    reset_audio_stream();
}

void audio_callback(void*, Uint8* stream, int length) {
    if (length <= 0) return;
    // In stream mode the ticks are counted per block inside play_byte_stream; otherwise each
    // callback is one tick.
    if (audio_byte_stream.load(std::memory_order_acquire)) {
        play_byte_stream(stream, uint32_t(length));
        return;
    }
    audio_ticks.fetch_add(1, std::memory_order_acq_rel);
    play_blocks(stream, uint32_t(length));
}

void install_quit_signals() {
    struct sigaction action {};
    action.sa_handler = note_quit_signal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND restores the default action after the first signal, so a second one ends the
    // process even if pump_events is no longer being called.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void init_video() {
    // SDL 1.2 then reports Caps Lock and Num Lock like any other key.
    setenv("SDL_DISABLE_LOCK_KEYS", "1", 1);
    reset_host_keyboard();
    if (SDL_Init(SDL_INIT_VIDEO) < 0) fail_with_sdl_error("video could not be started");
    // In place of SDL's, which only turn the signals into a quit event.
    install_quit_signals();
    sdl_video.video_flags = SDL_HWPALETTE | SDL_HWSURFACE;
    set_video_mode(screen_width, screen_height, 16, sdl_video.video_flags);
    SDL_WM_SetCaption("Ferroglyph", nullptr);
}

void close_video() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (rgb565_view) SDL_FreeSurface(rgb565_view);
    rgb565_view = nullptr;
    surface_needs_conversion = false;
    sdl_video = VideoSurface{};
    shown_picture = nullptr;
}

// Returns only on success, as both failures end the program. Callers may therefore record the new
// mode straight afterwards.
bool set_video_mode(uint32_t width, uint32_t height, uint32_t bits_per_pixel, uint32_t flags) {
    SDL_Surface* surface = SDL_SetVideoMode(int(width), int(height), int(bits_per_pixel), flags);
    // Without a surface there is nothing to draw on and nothing paces the
    // frames: stop here.
    if (!surface) fail_with_sdl_error("no video surface");
    sdl_video.video_surface = surface;
    sdl_video.surface_pixels = surface->pixels;
    sdl_video.surface_pitch = surface->pitch;
    // The new surface holds no picture yet, so the next present has to draw all rows.
    shown_picture = nullptr;
    surface_needs_conversion = !is_rgb565(surface->format);
    // The view is created once and kept across mode changes. It has no pixels of its own;
    // blit_rows lends it a buffer for each blit.
    if (surface_needs_conversion && !rgb565_view) {
        rgb565_view = SDL_CreateRGBSurfaceFrom(nullptr, int(screen_width), int(screen_height), 16,
                                               int(picture_pitch_bytes), RGB565_R, RGB565_G, RGB565_B, 0);
        if (!rgb565_view) fail_with_sdl_error("no conversion surface");
    }
    return true;
}

void pump_events() {
    if (quit_signal_pending) quit_emulator();
    while (SDL_PollEvent(&sdl_event)) {
        switch (sdl_event.type) {
        case SDL_ACTIVEEVENT: {
            const SDL_ActiveEvent& a = sdl_event.active;
            if (a.state & SDL_APPACTIVE) sdl_video.window_inactive = a.gain ? 0 : 1;
            // When a focus is lost while the window is still visible, the mouse is released and
            // its pointer shown again.
            if ((SDL_GetAppState() & SDL_APPACTIVE) && a.gain == 0) {
                SDL_WM_GrabInput(SDL_GRAB_OFF);
                SDL_ShowCursor(SDL_ENABLE);
            }
            if (a.state == SDL_APPMOUSEFOCUS) sdl_video.mouse_focus = a.gain ? 1 : 0;
            break;
        }
        case SDL_KEYDOWN:
            feed_host_key_event(sdl_event.key.keysym.sym, true);
            break;
        case SDL_KEYUP:
            feed_host_key_event(sdl_event.key.keysym.sym, false);
            break;
        case SDL_MOUSEMOTION:
            mouse_state.mouse_x = sdl_event.motion.x;
            mouse_state.mouse_y = sdl_event.motion.y;
            break;
        case SDL_MOUSEBUTTONDOWN:
            switch (sdl_event.button.button) {
            case SDL_BUTTON_LEFT:
                // The value holds one button at a time: a new press replaces the previous one, and
                // any release clears it.
                mouse_state.mouse_buttons = 1;
                // The mouse is grabbed only by a left click made while the pointer is over the
                // window.
                if (sdl_video.mouse_focus) {
                    SDL_ShowCursor(SDL_DISABLE);
                    SDL_WM_GrabInput(SDL_GRAB_ON);
                }
                break;
            case SDL_BUTTON_MIDDLE:
                mouse_state.mouse_buttons = 4;
                break;
            case SDL_BUTTON_RIGHT:
                mouse_state.mouse_buttons = 2;
                break;
            default:
                break;
            }
            break;
        case SDL_MOUSEBUTTONUP:
            mouse_state.mouse_buttons = 0;
            break;
        // Closing the window only raises a flag here; the loop goes on handling the remaining
        // events.
        case SDL_QUIT: window_close_requested = 1; break;
        default: break;
        }
    }
    // Runs after the queue is empty, so repeats are based on the latest key state.
    run_key_repeat();
}

bool surface_must_lock(const SDL_Surface* surface) { return SDL_MUSTLOCK(surface); }

void present_frame(const uint16_t* buffer) { blit_to_surface(buffer); }

void present_changed_rows(const uint16_t* buffer, uint32_t first_row, uint32_t end_row) {
    SDL_Surface* surface = sdl_video.video_surface;
    // A flipped pair of buffers holds an older picture behind the shown one.
    if (buffer != shown_picture || !surface || (surface->flags & SDL_DOUBLEBUF)) {
        blit_to_surface(buffer);
        return;
    }
    // An empty range presents nothing.
    if (first_row < end_row) blit_rows(buffer, first_row, std::min(end_row, screen_height));
}

void blit_to_surface(const uint16_t* source) { blit_rows(source, 0, screen_height); }

void blit_rows(const uint16_t* source, uint32_t first_row, uint32_t end_row) {
    if (sdl_video.window_inactive) {
        // The window shows none of it: the next present starts afresh.
        shown_picture = nullptr;
        return;
    }
    SDL_Surface* surface = sdl_video.video_surface;
    if (!surface || !source) return;
    // Cleared until the copy has succeeded, so an early return below, such as a failed lock, makes
    // the next present a full one.
    shown_picture = nullptr;
    uint32_t rows = std::min<uint32_t>(end_row, uint32_t(std::max(surface->h, 0)));
    if (first_row >= rows) return;
    // A surface shorter than the picture never counts as whole and is updated by rectangle.
    bool whole = first_row == 0 && rows == screen_height;

    if (surface_needs_conversion) {
        // SDL wants a non-const pointer, but the buffer is only read as the source of the blit.
        // The pointer is taken back afterwards so that none outlives the call.
        rgb565_view->pixels = const_cast<uint16_t*>(source);
        SDL_Rect band = {0, Sint16(first_row), Uint16(screen_width), Uint16(rows - first_row)};
        // SDL writes the clipped rectangle back into the destination, hence a separate copy.
        SDL_Rect to = band;
        SDL_BlitSurface(rgb565_view, &band, surface, &to);
        rgb565_view->pixels = nullptr;
    } else {
        bool lock = surface_must_lock(surface);
        if (lock && SDL_LockSurface(surface) < 0) return;
        // Locking may move the pixels (hardware surfaces, a centred mode).
        sdl_video.surface_pixels = surface->pixels;
        sdl_video.surface_pitch = surface->pitch;
        auto* dst = static_cast<uint8_t*>(surface->pixels);
        const auto* src = reinterpret_cast<const uint8_t*>(source);
        // Limited to the narrower of picture and surface, at 2 bytes per pixel. Rows are copied
        // one by one because the two pitches can differ.
        uint32_t bytes = std::min<uint32_t>(picture_pitch_bytes, uint32_t(std::max(surface->w, 0)) * 2);
        for (uint32_t y = first_row; y < rows; ++y)
            std::memcpy(dst + size_t(y) * surface->pitch, src + size_t(y) * picture_pitch_bytes, bytes);
        if (lock) SDL_UnlockSurface(surface);
    }
    if (whole)
        SDL_Flip(surface);
    else
        SDL_UpdateRect(surface, 0, Sint32(first_row), screen_width, rows - first_row);
    // After a partial copy this holds only if the other rows already showed the same buffer, which
    // present_changed_rows checks beforehand.
    shown_picture = source;
}

void toggle_full_screen() {
    // Audio is paused while the mode changes and resumed afterwards in either direction.
    SDL_PauseAudio(1);
    if (sdl_video.fullscreen) {
        SDL_ShowCursor(SDL_ENABLE);
        set_video_mode(screen_width, screen_height, 16, sdl_video.video_flags);
        sdl_video.fullscreen = 0;
    } else {
        SDL_ShowCursor(SDL_DISABLE);
        set_video_mode(screen_width, screen_height, 16, sdl_video.video_flags | SDL_FULLSCREEN);
        sdl_video.fullscreen = 1;
    }
    SDL_PauseAudio(0);
}

void serve_full_screen_key() {
    if (!(host_keys[VK_MULTIPLY] & KEY_DOWN)) return;
    // Cleared before the switch, so the same press is not served again on the next call.
    host_keys[VK_MULTIPLY] = 0;
    toggle_full_screen();
}
