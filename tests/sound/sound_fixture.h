// Shared set-up of the sound tests: a Pentagon frame, all sources silent.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "cpu/registers.h"
#include "frontend/settings.h"
#include "machine/devices.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "machine/paging.h"
#include "sound/dac.h"
#include "sound/gs/gs.h"
#include "sound/psg.h"
#include "sound/psg_log.h"
#include "sound/sound_output.h"

// The render modes, with their rate, chip and layout.
struct ModeCase {
    // Outside turbo sound, start_sound takes the chip from bit 0 of this: mode 3 gives ym_chip 1,
    // mode 2 gives 0.
    uint8_t mode;
    uint8_t rate;    // SOUND_STEREO16 or SOUND_STEREO16_88K
    bool ym;
    // Each holds the number of the channel heard there: 0, 2, 1 puts A left, C in the centre and B
    // right.
    int left, centre, right;  // channels 0 A, 1 B, 2 C
};
inline const std::vector<ModeCase>& all_modes() {
    static const std::vector<ModeCase> modes = {
        {2, SOUND_STEREO16, false, 0, 2, 1},      {3, SOUND_STEREO16, true, 0, 2, 1},
        {4, SOUND_STEREO16, false, 0, 1, 2},      {5, SOUND_STEREO16, true, 0, 1, 2},
        {6, SOUND_STEREO16, false, 1, 0, 2},      {7, SOUND_STEREO16, true, 1, 0, 2},
        {14, SOUND_STEREO16_88K, false, 0, 2, 1}, {15, SOUND_STEREO16_88K, true, 0, 2, 1},
        {16, SOUND_STEREO16_88K, false, 0, 1, 2}, {17, SOUND_STEREO16_88K, true, 0, 1, 2},
        {18, SOUND_STEREO16_88K, false, 1, 0, 2}, {19, SOUND_STEREO16_88K, true, 1, 0, 2},
        {26, SOUND_STEREO16, true, 0, 2, 1},
    };
    return modes;
}

// Start-up as far as sound goes, for the given rate and render mode.
inline void start_sound(uint8_t rate = SOUND_STEREO16, uint8_t mode = 2, uint32_t frame = 71680) {
    // Comes first, so that the assignments below override the defaults.
    set_default_settings();
    machine_model = MODEL_PENTAGON;
    frame_length = frame;
    turbo_active = 0;
    cpu = Z80Registers{};
    port_7ffd = port_1ffd = port_dffd = 0;
    // -1 stands for no open run, because 0 is a real start: a run open since the frame's first
    // T-state.
    beeper_run_start = tape_out_run_start = -1;
    exit_requested = 0;
    gs_hle_playing = 0;
    std::memset(gs_sound_buffer16, 0, sizeof gs_sound_buffer16);
    std::memset(mod_output_buffer, 0, sizeof mod_output_buffer);
    std::memset(psg_sample_buffer, 0, sizeof psg_sample_buffer);
    std::memset(soundrive_out_a, 0, sizeof soundrive_out_a);
    std::memset(soundrive_out_b, 0, sizeof soundrive_out_b);
    forget_dac_buffers();
    std::memset(beeper_positions, 0, sizeof beeper_positions);
    std::memset(tapeout_positions, 0, sizeof tapeout_positions);
    std::memset(psg_port_regs, 0, sizeof psg_port_regs);
    psg_write_routine = nullptr;
    psg_frame_end_routine = nullptr;
    // Static storage the program starts with.
    std::memset(psg_tone_counters, 0, sizeof psg_tone_counters);
    std::memset(psg_envelope_restart, 0, sizeof psg_envelope_restart);
    init_psg_unit();

    sound_mode = rate;
    // The index of the last sample, one less than samples_of gives for the same rate.
    last_sample_index = rate == SOUND_STEREO16_88K ? 1763 : 881;
    covox_level = 0;
    covox_last_sample = 0;
    covox_active = soundrive_active = soundrive_unlocked = 0;
    for (int i = 0; i < 4; ++i) {
        soundrive_levels[i] = 0;
        soundrive_last_samples[i] = 0;
    }
    // Fills the mix from the DAC levels, so these are zeroed first; with silent levels and no GS
    // card each value starts at 0x8000.
    reset_frame_sound_buffers();
    // Depends on the frame length and rate set above: 71,681 / (80 * 882) is about 1.016 T-states
    // per position.
    build_beeper_position_table();
    init_sound_block();
    if (mode == PSG_MODE_TURBO_SOUND) {
        turbo_sound = 1;
        ym_chip = 1;
    } else {
        ym_chip = (mode & 1) ? 1 : 0;
    }
    select_psg_render_mode(mode);
    sound_mixer = mix_sound;
    build_psg_tables(int32_t(frame_length), 50);
    // Divides by the last index, not the count, so sample 881 falls on the frame's end: 71,680 /
    // 881 is about 81.36.
    tstates_per_sample = double(frame_length) / double(last_sample_index);
    silence_psg();
}

// An OUT to the sound chip at a T-state of the frame.
inline void psg_out(uint8_t reg, uint8_t value, int32_t tstate = 0) {
    // The write is timed by cpu.tstates, so this goes first; the value stays set after the call.
    cpu.tstates = tstate;
    select_psg_register(reg);
    write_psg_data(value);
}

// Samples per channel in a 50 Hz frame, 44,100 / 50 = 882; the stereo buffers hold twice as many
// values.
inline uint32_t samples_of(uint8_t rate) { return rate == SOUND_STEREO16_88K ? 1764 : 882; }
