// Shared helpers of the high-level mode tests: a card in high-level mode, a
// builder of small MOD files, and the real modules of Debian's tecnoballz-data.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "sound/gs/gs.h"
#include "support/test_support.h"

// The card present in high-level mode, its player built for `rate`, nothing
// uploaded, nothing playing.
void start_card(uint8_t rate = SOUND_STEREO16);

void send_command(uint8_t command);
void send_data(uint8_t value);
// Points at `address` (0x18) and reads the card's ROM there (0x1A).
uint8_t read_card_rom(uint16_t address);
// 0x30, 0xD1, the bytes, 0xD2: the upload as a program makes it.
void upload_module(const std::vector<uint8_t>& bytes);
// Uploads and sends 0x31; true when the card plays.
bool upload_and_play(const std::vector<uint8_t>& bytes);

// A sample of a synthetic module. Lengths and loop points are in bytes here
// and stored as words.
struct SynthSample {
    std::vector<uint8_t> data;
    uint8_t volume = 64;
    uint8_t finetune = 0;  // the header nibble
    uint32_t repeat_start = 0, repeat_length = 2;  // 2 bytes: no loop
};

// A square wave of `period` bytes, a loop over all of it.
SynthSample square_sample(uint32_t period, uint32_t periods, int8_t high = 127);

struct Cell {
    uint8_t pattern, row, channel;  // channel 1-4
    uint8_t sample;
    uint16_t period;
    uint8_t effect, param;
};

class ModBuilder {
public:
    ModBuilder();
    ModBuilder& sample(uint32_t number, const SynthSample& s);
    // The song: the pattern of each position; the length byte is its size
    // unless set apart.
    ModBuilder& song(const std::vector<uint8_t>& positions);
    ModBuilder& song_length(uint8_t length);
    ModBuilder& order_entry(uint32_t index, uint8_t pattern);
    ModBuilder& cell(const Cell& c);
    ModBuilder& signature(const std::string& s);
    // The raw header words of a sample, for loader edge cases.
    ModBuilder& header(uint32_t number, uint16_t length_words, uint8_t finetune, uint8_t volume,
                       uint16_t repeat_start_words, uint16_t repeat_length_words);
    std::vector<uint8_t> build() const;
    uint32_t patterns() const;

private:
    std::vector<uint8_t> head_;  // 1,084 bytes
    std::vector<std::vector<uint8_t>> patterns_;
    std::array<std::vector<uint8_t>, 32> data_;
};

// One channel's output samples over `frames` frames of the song.
std::vector<uint16_t> play_channel(uint32_t channel, uint32_t frames);

// Output samples the player made under for_each_tick.
inline uint64_t samples_played;

// Runs the player one output sample at a time and calls `on_tick` after each
// tick (and the sample that follows it), for at most `ticks` ticks; a callback
// that returns false stops the run.
template <typename F>
void for_each_tick(uint32_t ticks, F on_tick) {
    uint16_t frame = mod_samples_per_frame;
    mod_samples_per_frame = 1;
    samples_played = 0;
    for (uint32_t done = 0; done < ticks;) {
        if (mod_tempo == 0) {
            ADD_FAILURE() << "no song loaded";
            break;
        }
        uint32_t before = mod_tick_accumulator;
        play_mod_frame();
        ++samples_played;
        if (mod_tick_accumulator == before + mod_tempo) continue;
        ++done;
        if constexpr (std::is_same_v<decltype(on_tick()), bool>) {
            if (!on_tick()) break;
        } else {
            on_tick();
        }
    }
    mod_samples_per_frame = frame;
}

// The 14 ProTracker modules of tecnoballz-data, and its one .mod file that
// is an XM module. Empty when the package is missing.
std::vector<std::string> tecnoballz_modules();
std::string tecnoballz_xm();

// The modules as test parameters: one empty name when there are none, so
// that the test can say it skips.
std::vector<std::string> tecnoballz_params();
std::string module_test_name(const testing::TestParamInfo<std::string>& info);

#define REQUIRE_TECNOBALLZ(list)                                                             \
    do {                                                                                     \
        if ((list).empty()) GTEST_SKIP() << "skipped: tecnoballz-data modules not found"; \
    } while (0)
