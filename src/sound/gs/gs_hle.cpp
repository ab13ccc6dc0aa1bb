/*
 * Answers the card's two ports from a few globals, with no reply buffer. A command write acts at
 * once, usually on the data byte written before it, and leaves its result in gs_hle_data or a
 * number of owed bytes in gs_hle_reply_count. Data reads then work out each owed byte from that
 * count and the module player's state at the time of the read. Uploads go the other way: open,
 * stream command, data bytes, then play or close.
 */
#include "sound/gs/gs_hle.h"

#include "sound/gs/gs.h"

uint8_t gs_hle_command, gs_hle_data;
uint32_t gs_hle_reply_count;
uint16_t gs_hle_pointer;
uint8_t gs_hle_uploading, gs_hle_playing;
uint32_t gs_hle_module_length;

namespace {

// The status byte: bits 1-6 always read 1, bit 0 (busy) never does.
constexpr uint8_t STATUS_DATA_WAITING = 0xFE, STATUS_IDLE = 0x7E;
constexpr uint16_t CARD_ROM_BYTES = 0x8000;

enum : uint8_t {
    CMD_SET_POINTER = 0x18,
    CMD_READ_ROM = 0x1A,
    CMD_NEXT_POINTER = 0x1B,
    CMD_MEMORY_INFO = 0x20,
    CMD_VERSION = 0x23,
    CMD_MODULE_VOLUME = 0x2A,
    CMD_OPEN_UPLOAD = 0x30,
    CMD_PLAY = 0x31,
    CMD_PATTERN_COUNT = 0x60,
    CMD_ROW = 0x61,
    CMD_NOTES = 0x63,
    CMD_VOLUMES = 0x64,
    CMD_JUMP = 0x65,
    CMD_STREAM = 0xD1,
    CMD_CLOSE_UPLOAD = 0xD2,
    CMD_STOP = 0xF3,
    CMD_STOP_ALL = 0xF4,
};

// Gates both port reads, so a count left over from an unfinished reply has no effect under a
// command outside this list.
bool is_reply_command(uint8_t command) {
    switch (command) {
    case CMD_MEMORY_INFO:
    case CMD_PATTERN_COUNT:
    case CMD_ROW:
    case CMD_NOTES:
    case CMD_VOLUMES: return true;
    default: return false;
    }
}

// The byte a reply command gives with `left` bytes still to come; the data
// register once the reply is over.
uint8_t reply_byte(uint8_t command, uint32_t left) {
    if (left == 0) return gs_hle_data;
    switch (command) {
    // With left going 3, 2, 1 the reads give 0, 0, 8.
    case CMD_MEMORY_INFO: return left == 1 ? 8 : 0;
    case CMD_PATTERN_COUNT: return uint8_t(mod_pattern_count);
    case CMD_ROW: return mod_row;
    // The count falls while the channel rises: left == MOD_CHANNELS gives channel 0, left == 1 the
    // last. The guard keeps the unsigned index from wrapping.
    case CMD_NOTES: return left <= MOD_CHANNELS ? mod_notes[MOD_CHANNELS - left] : gs_hle_data;
    case CMD_VOLUMES:
        return left <= MOD_CHANNELS ? uint8_t(clamp_mod_volume(mod_channels[MOD_CHANNELS - left].final_volume))
                                    : gs_hle_data;
    default: return gs_hle_data;
    }
}

void play_uploaded_module() {
    gs_hle_playing = 1;
    // A buffer without a module is refused: the card goes on answering.
    if (!load_mod_module()) gs_hle_playing = 0;
    gs_hle_uploading = 0;
}

}  // namespace

void gs_hle_write_command(uint8_t value) {
    gs_hle_command = value;
    switch (value) {
    // The low byte comes from the data written before the command, the high byte from data written
    // after it: data 0x34, command 0x18, data 0x12 gives 0x1234.
    case CMD_SET_POINTER: gs_hle_pointer = uint16_t((gs_hle_pointer & 0xFF00) | gs_hle_data); break;
    case CMD_READ_ROM:
        // The card's ROM as loaded; no memory answers above it.
        gs_hle_data = gs_hle_pointer < CARD_ROM_BYTES ? gs_memory[gs_hle_pointer] : 0xFF;
        break;
    case CMD_NEXT_POINTER: ++gs_hle_pointer; break;
    case CMD_MEMORY_INFO: gs_hle_reply_count = 3; break;
    case CMD_VERSION:
        gs_hle_data = 0x0E;
        gs_hle_reply_count = 0;
        break;
    case CMD_MODULE_VOLUME: gs_hle_module_volume = gs_hle_data < MOD_MAX_VOLUME ? gs_hle_data : MOD_MAX_VOLUME; break;
    case CMD_OPEN_UPLOAD:
        gs_hle_uploading = 1;
        gs_hle_module_length = 0;
        break;
    case CMD_PLAY: play_uploaded_module(); break;
    case CMD_PATTERN_COUNT:
    case CMD_ROW: gs_hle_reply_count = 1; break;
    case CMD_NOTES:
        read_mod_notes();
        gs_hle_reply_count = 4;
        break;
    case CMD_VOLUMES: gs_hle_reply_count = 4; break;
    case CMD_JUMP:
        mod_jump_pending = 1;
        mod_jump_target = gs_hle_data;
        break;
    case CMD_STREAM:
        // Streaming restarts at the buffer's start, so a second 0xD1 within one upload discards
        // the bytes stored so far.
        if (gs_hle_uploading) gs_hle_module_length = 0;
        break;
    case CMD_CLOSE_UPLOAD: gs_hle_uploading = 0; break;
    case CMD_STOP:
    case CMD_STOP_ALL:
        gs_hle_playing = gs_hle_uploading = 0;
        gs_hle_data = 1;
        break;
    default: break;
    }
}

void gs_hle_write_data(uint8_t value) {
    gs_hle_data = value;
    // Bytes past the buffer's end are dropped.
    if (gs_hle_uploading && gs_hle_command == CMD_STREAM && gs_hle_module_length < MOD_BUFFER_SIZE)
        gs_hle_module[gs_hle_module_length++] = value;
    if (gs_hle_command == CMD_SET_POINTER) gs_hle_pointer = uint16_t(value << 8 | (gs_hle_pointer & 0xFF));
}

uint8_t gs_hle_read_status() {
    if (gs_hle_command == CMD_OPEN_UPLOAD) return STATUS_DATA_WAITING;
    if (is_reply_command(gs_hle_command) && gs_hle_reply_count > 0) return STATUS_DATA_WAITING;
    return STATUS_IDLE;
}

uint8_t gs_hle_read_data() {
    uint8_t value = is_reply_command(gs_hle_command) ? reply_byte(gs_hle_command, gs_hle_reply_count) : gs_hle_data;
    // Lowered after the byte is chosen, because reply_byte derives its index from the count before
    // this read.
    if (gs_hle_reply_count > 0) --gs_hle_reply_count;
    return value;
}
