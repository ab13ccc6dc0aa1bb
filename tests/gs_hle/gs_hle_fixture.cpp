/*
 * Drives the high-level card through its command and data routines, assembles small MOD files in
 * memory and finds the real modules on disk. ModBuilder's setters fill a header, patterns and
 * sample data, and build() joins them into the bytes that upload_and_play() sends. The card and
 * its player live in globals, so start_card() has to run before a test sends anything.
 */
#include "gs_hle/gs_hle_fixture.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "frontend/settings.h"

void start_card(uint8_t rate) {
    // The rate is set before init_mod_player(), which sizes the player's frame by it.
    sound_mode = rate;
    gs_enabled = gs_hle = 1;
    init_mod_player();
    gs_hle_command = gs_hle_data = 0;
    gs_hle_reply_count = gs_hle_module_length = 0;
    gs_hle_pointer = 0;
    gs_hle_uploading = gs_hle_playing = 0;
    std::memset(gs_hle_module, 0, sizeof gs_hle_module);
    std::memset(mod_channels, 0, sizeof mod_channels);
    std::memset(mod_notes, 0, sizeof mod_notes);
}

void send_command(uint8_t command) { gs_hle_write_command(command); }
void send_data(uint8_t value) { gs_hle_write_data(value); }

// The low byte must be in the data register before 0x18, and the high byte written after it
// completes the pointer. The pointer stays at `address` afterwards.
uint8_t read_card_rom(uint16_t address) {
    send_data(uint8_t(address));
    send_command(0x18);
    send_data(uint8_t(address >> 8));
    send_command(0x1A);
    return gs_hle_read_data();
}

void upload_module(const std::vector<uint8_t>& bytes) {
    send_command(0x30);
    send_command(0xD1);
    for (uint8_t b : bytes) send_data(b);
    send_command(0xD2);
}

bool upload_and_play(const std::vector<uint8_t>& bytes) {
    upload_module(bytes);
    send_command(0x31);
    // The card clears this flag when it refuses the module. No frame has been mixed yet at this
    // point.
    return gs_hle_playing == 1;
}

SynthSample square_sample(uint32_t period, uint32_t periods, int8_t high) {
    SynthSample s;
    // With period 32 and high 127, bytes 0-15 of each period are 127 and bytes 16-31 are -127; 8
    // periods make 256 bytes.
    for (uint32_t i = 0; i < period * periods; ++i) s.data.push_back(uint8_t(i % period < period / 2 ? high : -high));
    s.repeat_start = 0;
    s.repeat_length = uint32_t(s.data.size());
    return s;
}

namespace {

void put_word(std::vector<uint8_t>& v, uint32_t at, uint32_t word) {
    v[at] = uint8_t(word >> 8);
    v[at + 1] = uint8_t(word);
}

}  // namespace

// The defaults already build a playable file: one position that plays pattern 0, which is empty.
ModBuilder::ModBuilder() : head_(MOD_PATTERN_OFFSET, 0) {
    std::memcpy(&head_[0], "synthetic", 9);
    signature("M.K.");
    song({0});
}

ModBuilder& ModBuilder::header(uint32_t number, uint16_t length_words, uint8_t finetune, uint8_t volume,
                               uint16_t repeat_start_words, uint16_t repeat_length_words) {
    // Samples count from 1 and each header takes 30 bytes after the 20-byte title, so sample 2
    // starts at 50 and its length word is at 72.
    uint32_t h = 20 + 30 * (number - 1);
    put_word(head_, h + 22, length_words);
    head_[h + 24] = finetune;
    head_[h + 25] = volume;
    put_word(head_, h + 26, repeat_start_words);
    put_word(head_, h + 28, repeat_length_words);
    return *this;
}

ModBuilder& ModBuilder::sample(uint32_t number, const SynthSample& s) {
    data_[number] = s.data;
    // Lengths are stored in words, so 5 bytes become 6 and the header says 3.
    if (data_[number].size() % 2) data_[number].push_back(0);
    return header(number, uint16_t(data_[number].size() / 2), s.finetune, s.volume, uint16_t(s.repeat_start / 2),
                  uint16_t(s.repeat_length / 2));
}

ModBuilder& ModBuilder::song(const std::vector<uint8_t>& positions) {
    // Clears the whole table, so an order_entry() made before song() is lost.
    std::fill(head_.begin() + MOD_ORDER_OFFSET, head_.begin() + MOD_ORDER_OFFSET + MOD_ORDER_ENTRIES, 0);
    for (size_t i = 0; i < positions.size(); ++i) head_[MOD_ORDER_OFFSET + i] = positions[i];
    return song_length(uint8_t(positions.size()));
}

ModBuilder& ModBuilder::song_length(uint8_t length) {
    head_[MOD_SONG_LENGTH_OFFSET] = length;
    return *this;
}

ModBuilder& ModBuilder::order_entry(uint32_t index, uint8_t pattern) {
    head_[MOD_ORDER_OFFSET + index] = pattern;
    return *this;
}

ModBuilder& ModBuilder::cell(const Cell& c) {
    if (patterns_.size() <= c.pattern) patterns_.resize(c.pattern + 1, std::vector<uint8_t>(MOD_PATTERN_BYTES, 0));
    uint8_t* p = &patterns_[c.pattern][16u * c.row + 4u * (c.channel - 1)];
    // The sample number is split over two bytes: sample 1, period 428 (0x1AC), effect 0xC,
    // parameter 48 gives 01 AC 1C 30.
    p[0] = uint8_t((c.sample & 0xF0) | (c.period >> 8 & 0x0F));
    p[1] = uint8_t(c.period);
    p[2] = uint8_t((c.sample & 0x0F) << 4 | (c.effect & 0x0F));
    p[3] = c.param;
    return *this;
}

ModBuilder& ModBuilder::signature(const std::string& s) {
    std::memcpy(&head_[MOD_SIGNATURE_OFFSET], s.data(), 4);
    return *this;
}

uint32_t ModBuilder::patterns() const {
    uint32_t highest = 0;
    // Looks at the whole order table, also past the song length, so a high entry there adds
    // patterns to the file.
    for (uint32_t i = 0; i < MOD_ORDER_ENTRIES; ++i) highest = std::max<uint32_t>(highest, head_[MOD_ORDER_OFFSET + i]);
    return highest + 1;
}

std::vector<uint8_t> ModBuilder::build() const {
    std::vector<uint8_t> out = head_;
    for (uint32_t p = 0; p < patterns(); ++p) {
        // Patterns without cells are written as zeros and cells above the highest ordered pattern
        // are left out, so the sample data starts where patterns() says.
        if (p < patterns_.size()) out.insert(out.end(), patterns_[p].begin(), patterns_[p].end());
        else out.insert(out.end(), MOD_PATTERN_BYTES, 0);
    }
    for (uint32_t n = 1; n <= MOD_SAMPLES; ++n) out.insert(out.end(), data_[n].begin(), data_[n].end());
    return out;
}

std::vector<uint16_t> play_channel(uint32_t channel, uint32_t frames) {
    std::vector<uint16_t> out;
    for (uint32_t f = 0; f < frames; ++f) {
        mix_mod_frame();
        // Copied after each frame because the next one overwrites the channel buffer.
        out.insert(out.end(), mod_channel_buffers[channel - 1], mod_channel_buffers[channel - 1] + mod_samples_per_frame);
    }
    return out;
}

namespace {

const char* const MUSIC_DIR = "/usr/share/games/tecnoballz/musics";

std::vector<std::string> mod_files() {
    std::vector<std::string> files;
    std::error_code ec;
    // With `ec` a missing directory gives an empty loop instead of an exception.
    for (const auto& e : std::filesystem::directory_iterator(MUSIC_DIR, ec))
        if (e.path().extension() == ".mod") files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

bool has_mk_signature(const std::string& path) {
    std::vector<uint8_t> bytes = read_file_bytes(path);
    return bytes.size() > MOD_PATTERN_OFFSET && std::memcmp(&bytes[MOD_SIGNATURE_OFFSET], "M.K.", 4) == 0;
}

}  // namespace

std::vector<std::string> tecnoballz_modules() {
    std::vector<std::string> out;
    for (const std::string& f : mod_files())
        if (has_mk_signature(f)) out.push_back(f);
    return out;
}

std::string tecnoballz_xm() {
    for (const std::string& f : mod_files()) {
        std::vector<uint8_t> bytes = read_file_bytes(f);
        if (bytes.size() > 17 && std::memcmp(bytes.data(), "Extended Module: ", 17) == 0) return f;
    }
    return "";
}

std::vector<std::string> tecnoballz_params() {
    std::vector<std::string> m = tecnoballz_modules();
    return m.empty() ? std::vector<std::string>{""} : m;
}

std::string module_test_name(const testing::TestParamInfo<std::string>& info) {
    std::string name = info.param.empty() ? "missing" : info.param.substr(info.param.rfind('/') + 1);
    // GoogleTest allows only letters, digits and underscores in these names: "high-score.mod"
    // becomes "high_score_mod".
    for (char& c : name)
        if (!std::isalnum(uint8_t(c))) c = '_';
    return name;
}
