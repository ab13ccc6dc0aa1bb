/*
 * Feeds tape input to the emulated machine by two separate routes. For TAP files, trap_tape_load
 * takes the next block straight from tap_file and puts it in memory at IX, with no timing
 * involved. For recordings, load_wav and load_voc fill tape_data, the format fields and the
 * 1-based block table, then set the threshold and start playback, in that order because each step
 * reads what the earlier ones stored. From then on read_tape_ear turns elapsed machine time into a
 * position in tape_data and answers 0 or 1.
 */
#include "media/tape.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "cpu/helpers.h"
#include "cpu/memory.h"
#include "cpu/registers.h"
#include "frontend/fatal_error.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "media/media_io.h"

DataFile tap_file;
uint8_t tap_open;

uint8_t* tape_data;
uint32_t tape_buffer_size;
uint32_t tape_file_size;
uint32_t tape_data_length;
uint32_t tape_play_offset;
uint32_t tape_sample_rate;
uint8_t tape_sample_bytes = 1;
uint8_t tape_channels = 1;
// Used for 8-bit samples only: a level must be above it, not equal to it, to read as 1.
uint8_t tape_threshold;
// Set when an 8-bit recording has five or more real levels; read_tape_ear then blends neighbouring
// samples in.
uint8_t tape_analogue;
uint8_t tape_playing;
uint32_t tape_start_frame;
uint32_t tape_start_tstate;
uint8_t tape_clock_started;
TapeBlock tape_blocks[TAPE_MAX_BLOCKS + 1];
uint32_t tape_block_count;
uint32_t tape_block_cursor = 1;

// ---- TAP trap ----

void load_tap(const std::string& path) {
    // The path is first opened on a separate handle, so the tape already in use is let go only
    // after that open has returned.
    DataFile probe;
    probe.path = path;
    open_file_or_fail(probe, 1, path);
    close_file(probe);
    close_file(tap_file);
    // Cleared while the files are exchanged, so the trap refuses to load until the new file is
    // open.
    tap_open = 0;
    tap_file = DataFile();
    tap_file.path = path;
    open_file_or_fail(tap_file, 1, path);
    tap_open = 1;
}

// True only for a full read. A short read still moves the file position.
bool read_tap_bytes(uint8_t* buffer, uint32_t count) { return read_bytes(tap_file, buffer, count) == count; }

// Skips by reading in pieces of at most 256 bytes: 600 bytes go as 256, 256 and 88. It gives up at
// the first short piece.
void skip_tap_bytes(uint32_t count) {
    uint8_t scratch[256];
    while (count > 0) {
        uint32_t chunk = count > sizeof scratch ? uint32_t(sizeof scratch) : count;
        if (!read_tap_bytes(scratch, chunk)) return;
        count -= chunk;
    }
}

// Copies raw bytes to IX onwards without looking at flag, parity or DE. If the file ends early,
// the bytes that were there are stored and IX stops just after the last one; addresses wrap from
// 0xFFFF to 0.
void load_tap_bytes(uint32_t count) {
    std::vector<uint8_t> block(count);
    uint32_t got = read_bytes(tap_file, block.data(), count);
    for (uint32_t i = 0; i < got; i++) {
        write_byte(cpu.ix, block[i]);
        cpu.ix = (cpu.ix + 1) & 0xFFFF;
    }
}

namespace {

// A failed position query counts as the end, which makes the trap rewind.
bool tap_at_end() {
    long here = std::ftell(tap_file.handle);
    return here < 0 || uint64_t(here) >= file_size(tap_file);
}

}  // namespace

// A TAP block is a two-byte little-endian length, a flag byte, the data and a check byte. The
// result is true when the load or verify succeeded; on the way IX moves up and DE counts down as
// in the ROM loader.
bool trap_tape_load() {
    if (!tap_open || !tap_file.is_open()) return false;
    // The tape behaves as a loop: after the last block the next load starts again from the first.
    if (tap_at_end()) seek_file_byte(tap_file, 0);
    uint8_t length_bytes[2];
    if (!read_tap_bytes(length_bytes, 2)) return false;
    uint32_t length = get_le16(length_bytes);
    // Blocks too short to hold a flag and a check byte never load.
    if (length == 0) return false;
    uint8_t flag = 0;
    if (!read_tap_bytes(&flag, 1)) return false;
    if (length == 1) return false;
    // The length counts the flag and check bytes too, so a standard header block of length 19
    // carries 17 data bytes.
    uint32_t n = length - 2;
    std::vector<uint8_t> block(n);
    // The whole block is read before the flag is compared or DE is considered, so that a rejected
    // or longer block still leaves the file at the start of the next one.
    uint32_t got = read_bytes(tap_file, block.data(), n);
    uint8_t check = 0;
    bool complete = got == n && read_tap_bytes(&check, 1);
    if (flag != get_a_alt()) return false;

    // XOR over flag, data and check byte is 0 for an intact block: flag 0xFF with data 0x01, 0x02
    // needs check 0xFC. The sum covers the full block even when DE asks for fewer bytes.
    uint8_t parity = flag ^ check;
    for (uint32_t i = 0; i < got; i++) parity ^= block[i];
    uint32_t wanted = cpu.de & 0xFFFF;
    uint32_t count = n < wanted ? n : wanted;
    if (count > got) count = got;
    // The ROM loader keeps its mode in the alternate carry: set means load, clear means verify.
    bool verify = !(get_f_alt() & 0x01);
    for (uint32_t i = 0; i < count; i++) {
        if (verify) {
            // VERIFY compares and stops at the first difference.
            if (read_byte(cpu.ix) != block[i]) return false;
        } else {
            write_byte(cpu.ix, block[i]);
        }
        // Both registers advance byte by byte, so a verify that fails leaves them at the byte that
        // differed.
        cpu.ix = (cpu.ix + 1) & 0xFFFF;
        cpu.de = (cpu.de - 1) & 0xFFFF;
    }
    cpu.de = 0;
    if (count < wanted) return false;
    // A block cut short by the end of the file has no check byte to test:
    // it loads when every byte asked for is there.
    return !complete || parity == 0;
}

// ---- Sampled tape ----

namespace {

[[noreturn]] void fail_channels() { fatal_error("Unknown value of channels"); }
[[noreturn]] void fail_bits() { fatal_error("Unknown value of bits/sample"); }

// Also serves as a check: a width other than 8, 16 or 32 ends in fatal_error, which is why
// load_voc calls it and drops the result.
uint8_t bytes_for_bits(uint8_t bits) {
    switch (bits) {
    case 8: return 1;
    case 16: return 2;
    case 32: return 4;
    default: fail_bits();
    }
}

void check_channels(uint8_t channels) {
    if (channels != 1 && channels != 2) fail_channels();
}

// The sample buffer: room for the file, or for more samples than it holds
// (a VOC's silences).
void allocate_tape_buffer(uint32_t file_bytes, uint32_t data_bytes = 0) {
    // This also clears the data length, the block count and the playing flag, so callers must set
    // those after this call, not before.
    release_tape_data();
    // The larger need wins: a 40-byte VOC whose silence expands to 1000 bytes gets 1016. The
    // buffer starts out zeroed.
    tape_buffer_size = (data_bytes > file_bytes ? data_bytes : file_bytes) + 16;
    tape_data = new uint8_t[tape_buffer_size]();
    tape_file_size = file_bytes;
}


// Sample byte at i, held at the first or last byte outside the data.
uint8_t sample_byte(int64_t i) {
    if (i < 0) i = 0;
    // Needs at least one byte of data, or the index would become -1; read_tape_ear returns before
    // this when the tape is empty.
    if (i >= int64_t(tape_data_length)) i = int64_t(tape_data_length) - 1;
    return tape_data[i];
}

// Little-endian and signed: bytes 0x00, 0x80 give -32768. Each byte is clamped on its own, so a
// sample cut off at the end of the data is still readable.
int32_t sample_s16(int64_t i) { return int16_t(sample_byte(i) | (sample_byte(i + 1) << 8)); }

int32_t sample_s32(int64_t i) {
    uint32_t v = uint32_t(sample_byte(i)) | (uint32_t(sample_byte(i + 1)) << 8) |
                 (uint32_t(sample_byte(i + 2)) << 16) | (uint32_t(sample_byte(i + 3)) << 24);
    return int32_t(v);
}

// Where a WAV keeps its format fields and its samples.
struct WavLayout {
    size_t format = 20;  // the "fmt " chunk's body
    size_t data = 44;
    size_t data_length = 0;
};

bool chunk_is(const std::vector<uint8_t>& file, size_t at, const char* id) {
    return std::memcmp(&file[at], id, 4) == 0;
}

// A RIFF/WAVE file is walked chunk by chunk, every length held inside the
// file; anything else is read as the plain 44-byte header.
WavLayout find_wav_layout(const std::vector<uint8_t>& file) {
    WavLayout layout;
    // The file must hold at least 44 bytes, or this subtraction wraps; load_wav checks that first.
    layout.data_length = file.size() - layout.data;
    if (!chunk_is(file, 0, "RIFF") || !chunk_is(file, 8, "WAVE")) return layout;
    // From here on a file without a "data" chunk yields length 0 at the end of the file, so
    // nothing is copied and playback does not start.
    layout.data = file.size();
    layout.data_length = 0;
    bool have_format = false, have_data = false;
    size_t at = 12;
    while (at + 8 <= file.size() && !(have_format && have_data)) {
        uint32_t size = get_le32(&file[at + 4]);
        size_t body = at + 8, rest = file.size() - body;
        // At least 16 bytes are required because load_wav reads the bits-per-sample field at
        // offset 14 of the body.
        if (!have_format && chunk_is(file, at, "fmt ") && size >= 16 && size <= rest) {
            layout.format = body;
            have_format = true;
        } else if (!have_data && chunk_is(file, at, "data")) {
            // A writer that could not go back leaves 0 or too much here.
            layout.data = body;
            layout.data_length = size == 0 || size > rest ? rest : size;
            have_data = true;
        }
        // A chunk that reaches or passes the end is the last one, and stopping here keeps the next
        // offset inside the file. Otherwise a 5-byte chunk with its body at 20 is followed by the
        // next chunk at 26.
        if (size >= rest) break;
        at = body + size + (size & 1);  // chunks are word aligned
    }
    return layout;
}

}  // namespace

// Size, channels and sample width are checked before allocate_tape_buffer frees the old tape.
void load_wav(const std::string& path) {
    std::vector<uint8_t> file = read_whole_file(path);
    if (file.size() < 44) fail_short_file(path, 44, file.size());
    WavLayout layout = find_wav_layout(file);
    const uint8_t* format = &file[layout.format];
    check_channels(format[2]);
    uint8_t sample_bytes = bytes_for_bits(format[14]);
    uint32_t size = uint32_t(file.size());
    tape_block_count = 0;
    allocate_tape_buffer(size);
    tape_data_length = uint32_t(layout.data_length);
    tape_play_offset = 0;
    tape_sample_rate = get_le32(format + 4);
    tape_channels = format[2];
    tape_sample_bytes = sample_bytes;
    // The copy fits because the layout keeps the data length within the file and the buffer is
    // larger than the file.
    std::memcpy(tape_data, file.data() + layout.data, tape_data_length);
    tape_blocks[1] = TapeBlock{size, 0, "WAVE FILE"};
    tape_block_count = 1;
    compute_tape_threshold();
    tape_block_cursor = 1;  // also when the tape holds no samples to play
    start_tape_playback(1);
}

// Call it after raising the count and before writing the entry: a count of 1025 stops here instead
// of writing past the end of tape_blocks.
void check_voc_block_count() {
    if (tape_block_count > TAPE_MAX_BLOCKS) fatal_error("Too many blocks in VOC");
}

void load_voc(const std::string& path) {
    std::vector<uint8_t> file = read_whole_file(path);
    uint32_t size = uint32_t(file.size());
    const uint8_t* d = file.data();
    // Every access to a block's fields or samples goes through this test first, with the offset
    // just past the last byte needed.
    auto need = [&](uint64_t end) {
        if (end > size) fail_short_file(path, end, size);
    };
    tape_block_count = 0;
    release_tape_data();
    tape_play_offset = 0;
    tape_channels = 1;
    tape_sample_bytes = 1;

    // The block at offset 26, the first after the header, fixes rate, width and channels for the
    // whole tape, since playback has a single set of format fields.
    if (size > 26) {
        switch (d[26]) {
        case 1:
            need(31);
            // A time constant of 131 gives 1000000 / 125 = 8000 samples per second.
            tape_sample_rate = uint32_t(divide_round_even(1000000, 256u - d[30]));
            break;
        case 8:
            need(32);
            // The 16-bit form works on a finer scale: 33536 gives 256000000 / 32000 = 8000.
            tape_sample_rate = uint32_t(divide_round_even(256000000, 65536u - get_le16(d + 30)));
            break;
        case 9:
            need(36);
            tape_sample_rate = get_le32(d + 30);
            check_channels(d[35]);
            tape_sample_bytes = bytes_for_bits(d[34]);
            tape_channels = d[35];
            break;
        default: break;
        }
    }

    std::vector<uint8_t> samples;
    // Appends one entry and its bytes. The offset is taken before the bytes are added, so it
    // points at the block's first byte; a null source means count copies of fill.
    auto add_block = [&](const uint8_t* from, uint32_t count, uint8_t fill) {
        tape_block_count++;
        check_voc_block_count();
        tape_blocks[tape_block_count] =
            TapeBlock{count, uint32_t(samples.size()), "VOC_BLOCK" + std::to_string(tape_block_count)};
        if (from) samples.insert(samples.end(), from, from + count);
        else samples.insert(samples.end(), count, fill);
    };
    uint32_t offset = 26;
    while (offset < size) {
        uint8_t type = d[offset];
        // A terminator is a single byte without a length field, so it has to be recognised before
        // the four header bytes are demanded.
        if (type == 0) break;
        if (type == 8) {
            // Four header bytes and a four-byte body, with no samples of its own.
            offset += 8;
            continue;
        }
        if (type > 9) fatal_error("Unknown VOC block type: " + format_hex_byte(type));
        need(uint64_t(offset) + 4);
        uint32_t block_size = d[offset + 1] | (d[offset + 2] << 8) | (uint32_t(d[offset + 3]) << 16);
        // Signed, so that a block shorter than its own format fields gives a negative count and is
        // passed over.
        int64_t count = 0;
        uint32_t start = offset + 4;
        switch (type) {
        case 1:
            count = int64_t(block_size) - 2;
            start = offset + 6;
            break;
        case 2: count = block_size; break;
        case 3: {
            // Silence: a sample count less one, then a time constant.
            need(uint64_t(offset) + 7);
            // A stored length of 99 means 100 samples, which in 16-bit stereo is 400 bytes.
            // Silence is 0x80 for unsigned 8-bit samples and 0 for the signed wider ones.
            uint32_t length = (get_le16(d + offset + 4) + 1u) * tape_sample_bytes * tape_channels;
            add_block(nullptr, length, tape_sample_bytes == 1 ? 0x80 : 0x00);
            break;
        }
        case 9:
            need(uint64_t(offset) + 16);
            check_channels(d[offset + 9]);
            bytes_for_bits(d[offset + 8]);
            count = int64_t(block_size) - 12;
            start = offset + 16;
            break;
        default: break;  // markers, text and the repeat marks: what they enclose plays once
        }
        if (count > 0) {
            need(uint64_t(start) + uint64_t(count));
            add_block(d + start, uint32_t(count), 0);
        }
        offset += 4 + block_size;
    }
    // Kept aside because allocating the buffer resets the count.
    uint32_t blocks = tape_block_count;
    allocate_tape_buffer(size, uint32_t(samples.size()));
    tape_block_count = blocks;
    if (!samples.empty()) std::memcpy(tape_data, samples.data(), samples.size());
    tape_data_length = uint32_t(samples.size());
    compute_tape_threshold();
    tape_block_cursor = 1;  // also when the tape holds no samples to play
    start_tape_playback(1);
}

void compute_tape_threshold() {
    tape_threshold = 0;
    // Filled for 8-bit data only. Wider samples leave it empty, giving a threshold of 128 that
    // read_tape_ear does not use for them.
    uint32_t histogram[256] = {};
    uint32_t highest = 0, lowest = 255;
    uint32_t bytes = tape_sample_bytes ? tape_sample_bytes : 1;
    uint64_t samples = tape_data_length / bytes;
    if (bytes == 1 && tape_data)
        for (uint32_t i = 0; i < tape_data_length; i++) histogram[tape_data[i]]++;
    uint32_t levels = 0;
    for (uint32_t level = 0; level < 256; level++) {
        // Levels met in fewer than 0.1 % of the samples are noise.
        if (uint64_t(histogram[level]) * 1000 < samples) histogram[level] = 0;
        if (!histogram[level]) continue;
        levels++;
        if (level > highest) highest = level;
        if (level < lowest) lowest = level;
    }
    tape_analogue = levels >= 5 ? 1 : 0;
    // Halfway between the extreme levels that remain: 40 and 200 give 120, while 64 and 191 give
    // 127.5, rounded to the even 128.
    tape_threshold = uint8_t(divide_round_even(lowest + highest, 2));
}

void start_tape_playback(uint32_t block) {
    if (!tape_data || tape_data_length == 0 || block < 1 || block > tape_block_count) return;
    tape_block_cursor = block;
    // Playback begins at this block but is not limited to it; it runs on through the following
    // blocks.
    tape_play_offset = tape_blocks[block].offset;
    // The next EAR read sets the time origin, so no tape passes between starting playback and the
    // loader's first look.
    tape_clock_started = 0;
    tape_playing = 1;
}

void stop_tape_playback() { tape_playing = 0; }

// The position is worked out afresh from the clock at each call, so irregular polling by the
// loader cannot make the tape drift.
uint8_t read_tape_ear() {
    if (!tape_data || tape_data_length == 0) {
        tape_playing = 0;
        return 0;
    }
    if (!tape_clock_started) {
        tape_start_frame = frame_counter;
        tape_start_tstate = uint32_t(cpu.tstates);
        tape_clock_started = 1;
    }
    int64_t now = int64_t(frame_counter) * frame_length + cpu.tstates;
    int64_t origin = int64_t(tape_start_frame) * frame_length + tape_start_tstate;
    // A clock that stands before the origin counts as no time elapsed.
    uint64_t elapsed = now > origin ? uint64_t(now - origin) : 0;
    unsigned __int128 product = (unsigned __int128)elapsed * tape_sample_rate;
    // Assumes 50 frames per second. With a frame_length of 70000, 35000 T-states at 44100 Hz give
    // 35000 * 44100 / 3500000 = sample 441. The 128-bit product keeps long sessions from
    // overflowing.
    uint64_t den = uint64_t(frame_length ? frame_length : 1) * 50;
    unsigned __int128 q = product / den, r = product % den;
    // Rounds to the nearest sample, with exact halves going to the even one.
    if (r * 2 > den || (r * 2 == den && (q & 1))) q++;
    // Moving by whole sample frames keeps channels and bytes aligned: sample 441 in 16-bit stereo
    // is byte 1764 past the start offset.
    unsigned __int128 p = q * tape_sample_bytes * tape_channels + tape_play_offset;
    // Past the end the playing flag drops and the position wraps round, so later reads still find
    // data.
    if (p > tape_data_length) {
        tape_playing = 0;
        p %= tape_data_length;
    }
    int64_t i = int64_t(p);
    if (tape_sample_bytes == 1) {
        uint32_t level;
        if (tape_channels == 1) {
            level = tape_analogue ? sample_byte(i - 1) / 4 + sample_byte(i) + sample_byte(i + 1) / 4 : sample_byte(i);
        } else if (!tape_analogue) {
            level = (sample_byte(i) + sample_byte(i + 1)) / 2;
        } else {
            // One stereo frame is two bytes, so the neighbours are the pairs at i - 2 and i + 2;
            // sample_byte clamps them at both ends of the data.
            level = (sample_byte(i + 2) + sample_byte(i + 3)) / 8 + (sample_byte(i) + sample_byte(i + 1)) / 2 +
                    (sample_byte(i - 2) + sample_byte(i - 1)) / 8;
        }
        return level > tape_threshold ? 1 : 0;
    }
    if (tape_sample_bytes == 2) {
        if (tape_channels == 1) return sample_s16(i) > 0 ? 1 : 0;
        // Shifted to 0-65535, where silence is 32768; the average of both channels must lie above
        // that.
        int32_t first = sample_s16(i) + 32768, second = sample_s16(i + 2) + 32768;
        return (first + second) / 2 > 32768 ? 1 : 0;
    }
    // 32-bit samples are judged by the first channel alone.
    return sample_s32(i) > 0 ? 1 : 0;
}

void init_tape_unit() {
    tape_buffer_size = 0;
    tape_block_cursor = 1;
}

// May be called repeatedly. Rate, width, channels and play offset keep their values until the next
// load sets them.
void release_tape_data() {
    delete[] tape_data;
    tape_data = nullptr;
    tape_buffer_size = 0;
    tape_data_length = 0;
    tape_block_count = 0;
    tape_playing = 0;
}
