// The F2 PSG menu: its screen and keys, the headers it writes, and a
// recording made through it read back as the register writes of each frame.
#include <array>
#include <map>

#include "cpu/registers.h"
#include "machine/devices.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "machine/ports.h"
#include "menu_fixture.h"

namespace {

class PsgMenu : public MenuTest {
protected:
    // Create with the name typed into the dialog ("" = Esc there), then Esc;
    // the dialog adds ".psg" and the start directory.
    void create(const std::string& name) {
        std::vector<KeyChord> keys = {key(VK_RETURN)};
        append(keys, typing(name));
        keys.push_back(key(name.empty() ? VK_ESCAPE : VK_RETURN));
        keys.push_back(key(VK_ESCAPE));
        run_to_the_end(psg_menu, keys);
    }
    void close() { run_to_the_end(psg_menu, {key(VK_DOWN), key(VK_RETURN), key(VK_ESCAPE)}); }
};

int highlighted_item() {
    int found = 0;
    for (uint8_t r = 10; r <= 11; ++r)
        if (get_cell_attr(Row{r}, Col{20}).value == 0x1F && get_cell_attr(Row{r}, Col{59}).value == 0x1F)
            found = found ? -1 : r - 9;
    return found;
}

TEST_F(PsgMenu, ScreenAndCursorKeysByCode) {
    run_until_keys_run_out(psg_menu, {});
    EXPECT_EQ(read_screen_text(Row{10}, Col{32}, Width{17}), "Create  PSG  file");
    EXPECT_EQ(read_screen_text(Row{11}, Col{33}, Width{14}), "Close PSG file");
    EXPECT_EQ(screen_row(25), std::string(80, ' '));
    EXPECT_EQ(get_cell_attr(Row{25}, Col{1}).value, 0x20);
    EXPECT_EQ(get_cell_attr(Row{13}, Col{21}).value, 0x07) << "the drop shadow";
    EXPECT_EQ(highlighted_item(), 1);
    const struct {
        std::vector<KeyChord> keys;
        int item;
    } cases[] = {
        {{key(VK_DOWN)}, 2}, {{key('P')}, 2},  {{key(VK_DOWN), key('H')}, 1}, {{key(VK_NEXT)}, 2},
        {{key('O')}, 2},     {{key('O'), key('I')}, 1}, {{key(VK_END), key('G')}, 1}, {{key(VK_UP)}, 1},
    };
    for (const auto& c : cases) {
        run_until_keys_run_out(psg_menu, c.keys);
        EXPECT_EQ(highlighted_item(), c.item) << c.keys.size() << " keys";
    }
}

TEST_F(PsgMenu, HeadersOfBothForms) {
    psg_log_extended = 0;
    create("A");
    EXPECT_EQ(psg_log_active, 1);
    EXPECT_EQ(psg_log_count, 0u);
    close();
    EXPECT_EQ(psg_log_active, 0);
    std::vector<uint8_t> plain = {0x50, 0x53, 0x47, 0x1A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(read_file_bytes(dir.file("A.psg")), plain);

    // EPSG at 71,680 T-states a frame (the Pentagon), and the normal-speed
    // frame while turbo runs.
    psg_log_extended = 1;
    ASSERT_EQ(frame_length, 71680u);
    create("B");
    close();
    std::vector<uint8_t> extended = {0x45, 0x50, 0x53, 0x47, 0x1A, 0xFF, 0x00, 0x18, 0x01, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(read_file_bytes(dir.file("B.psg")), extended);

    frame_length = 71680 * 2;
    turbo_active = 1;
    turbo_factor = 2;
    create("C");
    close();
    EXPECT_EQ(read_file_bytes(dir.file("C.psg")), extended);
    turbo_active = 0;
}

TEST_F(PsgMenu, NoNameCreatesNothingAndCloseWithoutARecordingDoesNothing) {
    close();
    create("");
    EXPECT_EQ(psg_log_active, 0);
}

// A second Create first closes the running recording with the records of
// the frame so far.
TEST_F(PsgMenu, CreateWhileRecordingClosesTheOldFileWithItsPendingRecords) {
    psg_log_extended = 0;
    create("OLD");
    write_port(0xFFFD, 7);
    write_port(0xBFFD, 0x38);
    ASSERT_EQ(psg_log_count, 2u);
    create("NEW");
    std::vector<uint8_t> old = read_file_bytes(dir.file("OLD.psg"));
    ASSERT_EQ(old.size(), 18u);
    EXPECT_EQ(old[16], 7);
    EXPECT_EQ(old[17], 0x38);
    EXPECT_EQ(psg_log_active, 1);
    EXPECT_EQ(psg_log_count, 0u);
    close();
    EXPECT_EQ(read_file_bytes(dir.file("NEW.psg")).size(), 16u);
}

// A frame may hold more than 4,000 bytes of records (the recorder empties a
// full buffer by itself): Close writes all of them.
TEST_F(PsgMenu, CloseWritesEveryPendingByte) {
    psg_log_extended = 1;
    create("BUSY");
    for (int i = 0; i < 900; ++i) {
        write_port(0xFFFD, uint8_t(i % 14));
        write_port(0xBFFD, uint8_t(i));
    }
    EXPECT_GT(psg_log_count, 4000u);
    close();
    EXPECT_EQ(read_file_bytes(dir.file("BUSY.psg")).size(), 16u + 900 * 5);
}

TEST_F(PsgMenu, MoreThanTheBufferHoldsIsAnInternalError) {
    create("X");
    psg_log_count = PSG_LOG_BUFFER_SIZE + 1;  // cannot happen through the recorder
    set_ui_key_script({key(VK_DOWN), key(VK_RETURN)});
    try {
        psg_menu();
        ADD_FAILURE() << "no error";
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "Internal error \"PSG buffer overflow\"");
    }
    psg_log_count = 0;
}

// What a PSG player makes of a file: the sound chip's 16 registers after
// each frame.
std::vector<std::array<uint8_t, 16>> play_psg(const std::vector<uint8_t>& file) {
    std::vector<std::array<uint8_t, 16>> frames;
    std::array<uint8_t, 16> regs{};
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "PSG\x1A");
    for (size_t i = 16; i < file.size();) {
        uint8_t b = file[i++];
        if (b == 0xFF) {
            frames.push_back(regs);
        } else if (b == 0xFE) {  // 4 x n empty frames
            for (int n = 0; n < 4 * file.at(i); ++n) frames.push_back(regs);
            ++i;
        } else if (b == 0xFD) {
            break;
        } else {
            EXPECT_LT(b, 16) << "register number at " << i - 1;
            if (i < file.size()) regs[b & 15] = file[i];
            ++i;
        }
    }
    return frames;
}

TEST_F(PsgMenu, ARecordingPlaysBackAsTheRegistersWritten) {
    psg_log_extended = 0;
    create("TUNE");
    std::vector<std::array<uint8_t, 16>> expected;
    std::array<uint8_t, 16> regs{};
    const std::vector<std::map<uint8_t, uint8_t>> frames = {
        {{0, 0x1C}, {1, 0x01}, {7, 0x3E}, {8, 0x0F}},
        {},
        {{0, 0x55}, {8, 0x0C}, {13, 0x0E}, {11, 0x80}},
        {{8, 0x00}},
    };
    for (const auto& writes : frames) {
        for (auto [r, v] : writes) {
            write_port(0xFFFD, r);
            write_port(0xBFFD, v);
            regs[r] = v;
        }
        end_frame();
        expected.push_back(regs);
    }
    close();
    EXPECT_EQ(play_psg(read_file_bytes(dir.file("TUNE.psg"))), expected);
}

}  // namespace
