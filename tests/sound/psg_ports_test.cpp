// The sound-chip ports: select, data, read-back by model.
#include "sound_fixture.h"

TEST(PsgPorts, AyAliasesRegistersAbove15) {
    start_sound(SOUND_STEREO16, 2);
    psg_out(17, 0x0C);
    EXPECT_EQ(psg_port_regs[1], 0x0C);
    EXPECT_EQ(psg_regs[1], 0);  // the synthesizer ignores register 17
    select_psg_register(1);
    EXPECT_EQ(read_psg_data(0xFF), 0x0C);
    select_psg_register(17);
    EXPECT_EQ(read_psg_data(0xFF), 0x0C);
    psg_out(14, 0x5A);
    EXPECT_EQ(read_psg_data(0xFF), 0x5A);
}

TEST(PsgPorts, YmReadsFFFromRegister14Up) {
    start_sound(SOUND_STEREO16, 3);
    for (int r : {14, 15, 16, 200}) {
        psg_out(uint8_t(r), 0x12);
        EXPECT_EQ(read_psg_data(0xFF), 0xFF) << r;
        EXPECT_EQ(psg_port_regs[r], 0x12);
    }
    psg_out(13, 0x0E);
    EXPECT_EQ(read_psg_data(0xFF), 0x0E);
}

TEST(PsgPorts, TurboSoundChipSelects) {
    for (int ym = 0; ym < 2; ++ym) {
        SCOPED_TRACE(ym);
        start_sound(SOUND_STEREO16, PSG_MODE_TURBO_SOUND);
        ym_chip = uint8_t(ym);
        uint8_t before[32];
        std::memcpy(before, psg_regs, 32);
        select_psg_register(0xFF);
        EXPECT_EQ(psg_chip_offset, 16u);
        write_psg_data(0x33);  // data while 0xFF is selected
        EXPECT_EQ(0, std::memcmp(before, psg_regs, 32));
        EXPECT_EQ(psg_port_regs[ym ? 255 : 15], 0x33);
        EXPECT_EQ(psg_selected_register, 0xFF);
        // Register 7 of chip 1 reads back after switching to chip 0.
        psg_out(7, 0x2A);
        EXPECT_EQ(psg_regs[23], 0x2A);
        select_psg_register(0xFE);
        EXPECT_EQ(psg_chip_offset, 0u);
        select_psg_register(7);
        EXPECT_EQ(read_psg_data(0xFF), 0x2A);
        EXPECT_EQ(psg_regs[7], 0);
    }
    // Without Turbo Sound, 0xFE and 0xFF select nothing.
    start_sound(SOUND_STEREO16, 3);
    select_psg_register(0xFF);
    EXPECT_EQ(psg_chip_offset, 0u);
}

TEST(PsgPorts, OffTheSynthesizerPath) {
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which);
        start_sound(SOUND_STEREO16, 2);
        if (which == 0) max_speed = 1;
        if (which == 1) {
            real_ay_enabled = 1;
            real_ay_buffered = 1;
        }
        psg_out(8, 15, 30000);
        EXPECT_EQ(psg_regs[8], 0);
        EXPECT_EQ(psg_position, 0);
        EXPECT_EQ(psg_port_regs[8], 15);
        EXPECT_EQ(read_psg_data(0xFF), 15);
        // Turbo Sound selects do nothing off the path.
        turbo_sound = 1;
        select_psg_register(0xFF);
        EXPECT_EQ(psg_chip_offset, 0u);
        EXPECT_EQ(psg_selected_register, 0xFF);
    }
}

TEST(PsgPorts, TurboModeRendersToTheDividedTstate) {
    start_sound(SOUND_STEREO16, 3);
    turbo_active = 1;
    turbo_factor = 2;
    psg_out(8, 1, 100000);
    EXPECT_EQ(psg_position, psg_tick_of(50000));
}

TEST(PsgPorts, ReadDecodingByModel) {
    start_sound(SOUND_STEREO16, 2);
    psg_out(3, 0x09);
    port_7ffd = 0x17;
    port_1ffd = 0x12;
    port_dffd = 0x44;
    struct Case {
        uint8_t model, readable, high, want;
    };
    const Case cases[] = {
        {MODEL_PENTAGON, 0, 0x00, 0xFF}, {MODEL_PENTAGON, 1, 0x7F, 0x17}, {MODEL_PENTAGON, 1, 0x80, 0xFF},
        {MODEL_PENTAGON, 1, 0xBF, 0xFF}, {MODEL_PENTAGON, 0, 0xC0, 0x09}, {MODEL_SINCLAIR, 1, 0x3F, 0x17},
        {MODEL_SINCLAIR, 0, 0xFF, 0x09}, {MODEL_KAY, 0, 0xFF, 0x09},      {MODEL_KAY, 1, 0x10, 0x17},
        {MODEL_SCORPION, 1, 0x00, 0xFF}, {MODEL_SCORPION, 1, 0xBF, 0xFF}, {MODEL_SCORPION, 0, 0xC0, 0x09},
        {MODEL_PROFI, 0, 0x7F, 0x17},    {MODEL_PROFI, 0, 0xDF, 0x44},    {MODEL_PROFI, 0, 0xFF, 0x09},
        {MODEL_PROFI, 1, 0xFE, 0xFF},    {MODEL_PROFI, 1, 0x3F, 0xFF},
    };
    for (const Case& c : cases) {
        machine_model = c.model;
        port_7ffd_readable = c.readable;
        EXPECT_EQ(read_psg_data(c.high), c.want) << int(c.model) << " " << int(c.high);
    }
}

TEST(PsgPorts, ScorpionRegister14ReadsThePaging) {
    start_sound(SOUND_STEREO16, 2);
    machine_model = MODEL_SCORPION;
    psg_out(14, 0x00);
    struct Case {
        uint8_t p7ffd, p1ffd, want;
    };
    for (Case c : {Case{0x00, 0x00, 0xC0}, Case{0x07, 0x00, 0xC7}, Case{0x10, 0x00, 0xE0}, Case{0x00, 0x10, 0xD0},
                   Case{0x1F, 0x12, 0xFF}, Case{0xE3, 0xEF, 0xC3}}) {
        port_7ffd = c.p7ffd;
        port_1ffd = c.p1ffd;
        EXPECT_EQ(read_psg_data(0xFF), c.want) << int(c.p7ffd) << " " << int(c.p1ffd);
    }
}

TEST(PsgPorts, ScorpionDataPortBehavesAlike) {
    start_sound(SOUND_STEREO16, 2);
    select_psg_register(9);
    cpu.tstates = 1000;
    write_psg_data_scorpion(0x0D);
    EXPECT_EQ(psg_regs[9], 0x0D);
    EXPECT_EQ(psg_port_regs[9], 0x0D);
    EXPECT_EQ(psg_position, 60);
}

// The sound-mode and stereo-layout numbers are the ones the menus and the
// render-mode numbering are keyed on; before start-up the mode is the 8-bit
// mono one, which still takes the synthesizer path (only 0 leaves it).
TEST(PsgPorts, SoundModeNumbersAndThePathTheyTake) {
    const std::pair<uint8_t, uint8_t> numbers[] = {
        {SOUND_OFF, 0},   {SOUND_MONO8, 1}, {SOUND_STEREO16, 2}, {SOUND_STEREO8, 3}, {SOUND_STEREO16_88K, 0x20},
        {STEREO_MONO, 0}, {STEREO_ABC, 1},  {STEREO_ACB, 2},     {STEREO_BAC, 3},
    };
    for (auto [value, expected] : numbers) EXPECT_EQ(value, expected);
    set_default_settings();
    EXPECT_EQ(sound_mode, SOUND_MONO8);

    for (uint8_t mode : {SOUND_OFF, SOUND_MONO8}) {
        SCOPED_TRACE(int(mode));
        start_sound(SOUND_STEREO16, 2);
        sound_mode = mode;
        psg_out(8, 0x0F);
        EXPECT_EQ(psg_port_regs[8], 0x0F);
        EXPECT_EQ(psg_regs[8], mode == SOUND_OFF ? 0 : 0x0F);
    }
}
