// The one module state of the card's high-level mode, shared by the loader,
// the replayer and the card's replies, and the loader of 4-channel MOD files
// that the emulated program uploads.
#pragma once
#include <cstdint>

// Offsets 0 ... 1,048,576.
constexpr uint32_t MOD_BUFFER_SIZE = 1048577;
// Pattern cells name samples 0-255; only 1-31 can exist, the other records
// stay absent.
constexpr uint32_t MOD_SAMPLE_RECORDS = 256;
constexpr uint32_t MOD_SAMPLES = 31;
constexpr uint32_t MOD_CHANNELS = 4;
constexpr int32_t MOD_NO_LOOP = 0x7FFFFFFF;
// Fixed places in the file.
constexpr uint32_t MOD_SONG_LENGTH_OFFSET = 950;
constexpr uint32_t MOD_ORDER_OFFSET = 952;
constexpr uint32_t MOD_ORDER_ENTRIES = 128;
constexpr uint32_t MOD_SIGNATURE_OFFSET = 1080;
constexpr uint32_t MOD_PATTERN_OFFSET = 1084;
constexpr uint32_t MOD_PATTERN_BYTES = 1024;
constexpr uint8_t MOD_NOTE_SILENT = 127;

struct ModSample {
    uint8_t present;  // at least 4 bytes long
    uint8_t volume;
    int8_t finetune;  // -8 ... 7
    uint32_t length;  // bytes
    uint32_t start;   // offset in gs_hle_module
    int32_t loop_end;  // MOD_NO_LOOP when the sample does not loop
    uint32_t repeat_start;
};

// One channel's playback state. Volumes are wider than a byte: header
// volumes reach 255 and tremolo swings 60 either way; every table lookup
// clamps them.
struct ModChannel {
    uint32_t step;  // 0: silent
    uint32_t last_step;
    int32_t phase;
    uint8_t enabled;  // 0 while a note delay holds the channel
    uint8_t sample;
    uint8_t sample_pending;  // `sample` came without a note: the next note starts it
    uint32_t sample_start;
    int16_t volume;
    int8_t finetune;
    int16_t period;
    int16_t output_period;  // after this tick's portamento, arpeggio and vibrato
    uint8_t arpeggio_on, arpeggio_phase, arpeggio_first, arpeggio_second;
    int16_t slide_speed;
    uint8_t porta_on;
    int16_t porta_speed;  // signed towards the target
    int16_t porta_target;
    uint8_t vibrato_on, vibrato_speed, vibrato_depth, vibrato_wave, vibrato_pos, vibrato_restart;
    uint8_t tremolo_on, tremolo_speed, tremolo_depth, tremolo_wave, tremolo_pos, tremolo_restart;
    uint32_t position;  // byte within the sample
    int8_t volume_slide;
    int16_t final_volume;  // after tremolo
    uint8_t glissando;
    uint8_t loop_pending, loop_row, loop_count;
    uint8_t retrigger_on, retrigger_interval, retrigger_count;
    uint8_t cut_on, cut_tick, cut_count;
    uint8_t delay_on, delay_tick, delay_count;
    uint32_t sample_length;
    int32_t loop_end;
    uint32_t repeat_start;
};

extern uint8_t gs_hle_module[MOD_BUFFER_SIZE];
extern uint8_t gs_hle_module_volume;  // master volume 0-64
extern ModSample mod_samples[MOD_SAMPLE_RECORDS];
extern ModChannel mod_channels[MOD_CHANNELS];  // channels 1-4

// Song state.
extern uint32_t mod_tick_accumulator;
extern uint8_t mod_tempo;
extern uint32_t mod_tick_threshold;
extern uint8_t mod_speed;  // ticks per row
extern uint16_t mod_tick;
extern uint16_t mod_row_ticks;  // the speed, longer under a pattern delay
extern uint8_t mod_row;
extern uint8_t mod_position;
extern uint8_t mod_pattern;  // the order table's entry at mod_position
extern uint8_t mod_jump_pending, mod_jump_target;
extern uint8_t mod_break_pending, mod_break_row;  // the row in BCD
extern uint16_t mod_pattern_count;  // patterns started since loading
extern uint8_t mod_notes[MOD_CHANNELS];

// A byte of the module buffer; 0 at and beyond its end.
inline uint8_t mod_byte(uint64_t offset) { return offset < MOD_BUFFER_SIZE ? gs_hle_module[offset] : 0; }

// True for "M.K.", "M!K!", "4CHN" and "FLT4"; otherwise it reports the error
// on standard error.
bool check_mod_signature();
// Parses the buffer and resets the song; false, with nothing changed, for a
// buffer that holds no module.
bool load_mod_module();
// The note bytes of command 0x63; bit 7 marks a note unchanged since the
// previous report.
void read_mod_notes();
