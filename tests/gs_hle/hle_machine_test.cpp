// The high-level mode inside the machine: start-up, the port decoders, the
// frame end with its mixer, and the machine reset.
#include <cstring>

#include "frontend/audio_ring.h"
#include "frontend/settings.h"
#include "gs_hle/gs_hle_fixture.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "machine/ports.h"
#include "machine/rom_sets.h"
#include "machine/startup.h"
#include "platform/host_clock.h"
#include "sound/psg.h"

namespace {

// Stands in for the host's sleep so that frames run without waiting.
void instant_sleep(unsigned) {}

class HleMachine : public ::testing::Test {
protected:
    void SetUp() override {
        host_sleep_fn = instant_sleep;
        // The defaults come first so that the settings below stand; finish_start_up() comes last
        // because it builds the player from them.
        set_start_up_defaults();
        no_sound = 1;
        machine_model = MODEL_PENTAGON;
        start_card();
        finish_start_up();
    }
    void TearDown() override {
        // The machine and the card are globals that outlive the fixture, so the next test would
        // inherit whatever is left set here.
        reset_host_clock();
        set_start_up_defaults();
        gs_enabled = gs_hle = 0;
        gs_hle_playing = 0;
        sound_mode = SOUND_MONO8;
        last_sample_index = 0;
    }

    // The block the last frame handed to the audio ring.
    static const uint16_t* last_block() {
        // The write slot is the one to be filled next, so the last block is one before it. Adding
        // the ring size first keeps the unsigned subtraction from wrapping when the write slot is
        // 0.
        uint32_t slot = (audio_write_slot.load() + AUDIO_RING_SLOTS - 1) % AUDIO_RING_SLOTS;
        return reinterpret_cast<const uint16_t*>(audio_ring.slot[slot]);
    }

    TempDir dir;
    // Declared after `dir`, whose path it needs, and so destroyed before it.
    ScopedCwd cwd{dir.path()};
};

TEST_F(HleMachine, StartUpSizesThePlayerByTheOutputRate) {
    struct Case {
        uint8_t mode;
        uint16_t samples;
        uint32_t rate;
    } cases[] = {{SOUND_STEREO16, 882, 44100}, {SOUND_STEREO16_88K, 1764, 88389}};
    for (const Case& c : cases) {
        sound_mode = c.mode;
        // SetUp has already built a player for 882 samples, so the count is cleared to show that
        // this start-up sets it.
        mod_samples_per_frame = 0;
        finish_start_up();
        EXPECT_EQ(mod_samples_per_frame, c.samples);
        EXPECT_EQ(mod_output_rate, c.rate);
        // The accumulator gains the tempo with each sample, so at tempo 125 a tick takes exactly
        // one frame: 882 * 125 = 110250.
        EXPECT_EQ(mod_tick_threshold, c.samples * 125u);
    }
    // The card's own CPU mode builds no player.
    gs_hle = 0;
    mod_samples_per_frame = 0;
    finish_start_up();
    EXPECT_EQ(mod_samples_per_frame, 0);
}

// Any high byte reaches the card on the models that have its ports.
TEST_F(HleMachine, PortsReachTheCardOnItsModels) {
    struct Case {
        uint8_t model;
        bool card;
    } cases[] = {{MODEL_PENTAGON, true}, {MODEL_PROFI, true}, {MODEL_KAY, true}, {MODEL_SCORPION, true},
                 {MODEL_SINCLAIR, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.model));
        machine_model = c.model;
        // The decoders depend on the model and have to be selected again after each change.
        select_port_decoders();
        gs_hle_data = gs_hle_command = 0;
        write_port(0x12B3, 0x5A);
        write_port(0xFFBB, 0x23);
        EXPECT_EQ(gs_hle_command, c.card ? 0x23 : 0);
        if (!c.card) continue;
        // Command 0x23 has replaced the 0x5A in the data register with its version byte.
        EXPECT_EQ(read_port(0x00B3), 0x0E);
        write_port(0x00BB, 0x20);
        // 0xFE says that a reply is waiting; the first of the three bytes of command 0x20 is 0.
        EXPECT_EQ(read_port(0x7FBB), 0xFE);
        EXPECT_EQ(read_port(0xA5B3), 0);
    }
    // The loop ends on the model without the card's ports, so the Pentagon and its decoders are
    // put back.
    machine_model = MODEL_PENTAGON;
    select_port_decoders();
}

// Command 0x1A reads the card's ROM as the Pentagon's ROM set loaded it.
TEST_F(HleMachine, RomReadsServeTheLoadedGs104) {
    write_file_bytes(dir.file("pentagon.rom"), std::vector<uint8_t>(0x8000, 0));
    write_file_bytes(dir.file("trdos.rom"), std::vector<uint8_t>(0x4000, 0));
    write_file_bytes(dir.file("cmos.dat"), std::vector<uint8_t>(64, 0));
    write_file_bytes(dir.file("gs104.rom"), read_file_bytes(fixture_file("gs_hle/gs104.bin")));
    // The set is loaded from the current directory, which is `dir`. Only gs104.rom has contents
    // that the cases below look at.
    load_rom_set("PENT", "bad model");
    struct Case {
        uint16_t pointer;
        uint8_t byte;
    } cases[] = {{0x0000, 'G'}, {0x0001, 'S'}, {0x1234, 0xA5}, {0x1235, 0x5A}, {0x7FFF, 0xC3}, {0x8000, 0xFF}};
    for (const Case& c : cases) EXPECT_EQ(read_card_rom(c.pointer), c.byte) << std::hex << c.pointer;
    std::memset(gs_memory, 0, 0x8000);
}

TEST_F(HleMachine, FrameEndMixesThePlayingModuleAndStopFreezesIt) {
    ModBuilder b;
    b.sample(1, square_sample(32, 16)).sample(2, square_sample(20, 16, 100));
    b.cell({0, 0, 1, 1, 428, 0, 0}).cell({0, 0, 3, 2, 214, 0, 0});
    ASSERT_TRUE(upload_and_play(b.build()));
    end_frame();
    EXPECT_EQ(mod_pattern_count, 1);
    const uint16_t* block = last_block();
    bool moves = false;
    for (uint32_t k = 0; k < 2 * 882; ++k) {
        // The block is the sum of the PSG, the module and the mixer's base in 16 bits. The cast
        // brings the difference back into that range, so wrapped sums compare right too.
        EXPECT_EQ(uint16_t(block[k] - psg_sample_buffer[k] - mod_output_buffer[k]), 0x8000) << k;
        // Compares with the first sample of the same side, left for even k and right for odd, so a
        // constant level does not count as music.
        moves = moves || mod_output_buffer[k] != mod_output_buffer[k & 1];
    }
    EXPECT_TRUE(moves) << "the module is silent";

    gs_hle_write_command(0xF3);
    uint32_t ticks = mod_tick_accumulator;
    end_frame();
    EXPECT_EQ(mod_tick_accumulator, ticks);
    block = last_block();
    // A stopped card adds a constant 0x2000 to the base of 0x8000. The block is fetched again
    // above because each frame fills another slot.
    for (uint32_t k = 0; k < 2 * 882; ++k) EXPECT_EQ(uint16_t(block[k] - psg_sample_buffer[k]), 0xA000) << k;
}

// A reset clears the command, data and reply registers only: a module that
// plays goes on.
TEST_F(HleMachine, ResetKeepsTheModulePlaying) {
    ASSERT_TRUE(upload_and_play(ModBuilder().sample(1, square_sample(32, 4)).build()));
    gs_hle_write_command(0x30);
    gs_hle_write_command(0xD1);
    for (uint8_t b : {1, 2, 3}) gs_hle_write_data(b);
    // Goes into the open upload as its fourth byte and also stays in the data register, where 0x18
    // takes it as the low half of the pointer. The 0x12 after 0x18 completes 0x1234 and is not
    // stored, so the length stays 4.
    gs_hle_write_data(0x34);
    gs_hle_write_command(0x18);
    gs_hle_write_data(0x12);
    // Leaves three reply bytes unread, so that the reset has a reply to clear.
    gs_hle_write_command(0x20);
    // Only raises the request; end_frame() carries it out.
    reset_requested = 1;
    end_frame();
    EXPECT_EQ(gs_hle_command, 0);
    EXPECT_EQ(gs_hle_data, 0);
    EXPECT_EQ(gs_hle_reply_count, 0u);
    EXPECT_EQ(gs_hle_pointer, 0x1234);
    EXPECT_EQ(gs_hle_uploading, 1);
    EXPECT_EQ(gs_hle_module_length, 4u);
    EXPECT_EQ(gs_hle_playing, 1);
    EXPECT_EQ(mod_pattern_count, 1);
    end_frame();
    // The first frame played tick 0 of the row and the second moved on to tick 1, so the song was
    // not restarted.
    EXPECT_EQ(mod_tick, 1);
}

}  // namespace
