// The render modes: each a write routine and a frame-end routine, built from
// one template per family, stereo layout and generator.
#include "sound/psg.h"
#include "sound/psg_render_modes.h"

PsgRoutine psg_write_routine;
PsgRoutine psg_frame_end_routine;
uint16_t psg_position;
uint8_t psg_phase;
uint16_t psg_output_index;
uint32_t psg_partial_sums[3];
alignas(16) uint16_t psg_sample_buffer[PSG_SAMPLE_BUFFER_VALUES];

const std::array<PsgRenderMode, PSG_RENDER_MODE_COUNT> psg_render_modes = psg_render::render_mode_table<true>();

void select_psg_render_mode(uint8_t mode_number) {
    if (mode_number >= PSG_RENDER_MODE_COUNT || !psg_render_modes[mode_number].write) return;
    psg_frame_end_routine = psg_render_modes[mode_number].frame_end;
    psg_write_routine = psg_render_modes[mode_number].write;
    psg_envelope_restart[0] = 1;
    psg_phase = 0;
    psg_output_index = 0;
    psg_position = 0;
    psg_noise_pattern[0] = 0xAA;
}
