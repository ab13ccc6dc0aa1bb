// The key table: every key, its kind and range, its own messages and
// actions, and the fix-ups after the file.
#include "config_fixture.h"

#include "frontend/host_hardware.h"
#include "platform/host_files.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <set>

namespace {

using ConfigKeys = ConfigTest;

// The 126 keys of the configuration file.
const char* const all_keys[] = {
    "MODEL", "BETA128", "TRDOSTRAP", "READSLOWER", "WR_PROT", "SCLBOOT", "BOOT", "SNAPDIR", "TRD_DIR",
    "SCORPMEM", "PROF512", "PENT_512", "512IF7FFD", "EFF7ROMDSK", "EFF7_GIGASCR", "EFF7_512BW", "EFF7_READ",
    "7FFD_READ", "BC_ONLY_1FFD", "Z84", "TURBO", "CMOS", "CACHE", "CACHESIZE", "HDD", "HDDFILE", "HDDIDFILE",
    "HDDSECS", "HDDHEADS", "REALHDD", "MODEM", "UART_BUF", "COM_BASE", "COM_IRQ", "USELED", "KILLWIN",
    "CONFIRMEXIT", "USEIRQ", "PSGTRAP", "EXTPSG", "SCRSHOT", "GIGASCR_GAMMA", "SCAN_INTENS", "JOYTYPE",
    "JOYATDF", "KMOUSE", "M_SWAP", "WINSOUNDRATE", "NOSOUND", "MAXSPEED", "STEREO", "MUSCHIP", "TURBO_SOUND",
    "USE_MMX", "DIGI_RES", "MIC_OUT", "COVOX", "COV_P", "S_DRIVE", "GS", "GSHLE", "GSRESET", "GSMEM",
    "REAL_AY", "AY_DATA", "AY_RESET", "AY_BDIR", "AY_BC1", "AY_RESET_SIGNAL", "AY_BDIR_SIGNAL",
    "AY_BC1_SIGNAL", "AY_RESET_MASK", "AY_BDIR_MASK", "AY_BC1_MASK", "REAL_AY_LAYOUT", "REAL_CHIP_TYPE",
    "AAA", "CPUSPEED", "DIGITAL_SOUND_BUFFER", "DSB_RATE", "SOFTWARE_RESET", "READ_FROM_REAL_AY",
    "SKIP_FRAMES", "MCI_BUFFERS", "RES_WINKEYB", "DMA_TURBO", "ISA_TURBO", "FORCE13", "DMA_4XTURBO", "M_WIN",
    "Z380", "VOL_MAST", "VOL_LINE", "VOL_DAC", "VOL_FM", "VOL_CD", "TREBLE", "BASS", "M253_TIMING",
    "VESADETECT", "VSYNC", "SB0SYNC", "HDDCYLS", "MIC_VOL", "SNAPCRASH", "SLOWKEYS", "USE_MIXER",
    "PROFIBANK1", "PROFIBANK2", "PROFIBANK3", "PROFIBANK4", "PROFIBANK5", "PROFIBANK6", "PROFIBANK7",
    "ESSDMA", "ESSFILTER", "ESS_FILTER", "ESSDETECT", "WSSDETECT", "WSS_CALIBR", "M_SENSITX", "M_SENSITY",
    "FRAMERATE", "SB_OUT", "VMODE", "PERFECT_VIDEO",
};

TEST(ConfigKeyTable, HoldsExactlyTheFileKeys) {
    std::set<std::string> expected(std::begin(all_keys), std::end(all_keys));
    // A name listed twice in all_keys would vanish in the set, so the count guards the list
    // itself.
    ASSERT_EQ(expected.size(), 126u);
    std::set<std::string> table;
    // insert reports false for a name already present, which catches a key defined twice in the
    // table; the set comparison alone would miss it.
    for (size_t i = 0; i < config_key_count; ++i) EXPECT_TRUE(table.insert(config_keys[i].name).second) << config_keys[i].name;
    EXPECT_EQ(table, expected);
    EXPECT_EQ(find_config_key("CONFIG"), nullptr);
    EXPECT_EQ(find_config_key("model"), nullptr);  // keys are matched upper-cased
}

TEST_F(ConfigKeys, DefaultsBeforeTheFile) {
    // A sample across the groups; what an empty file leaves.
    read_main_cfg("// nothing\n");
    EXPECT_EQ(machine_model, MODEL_PENTAGON);
    for (uint8_t p : drive_write_protect) EXPECT_EQ(p, 1);
    EXPECT_EQ(scorpion_memory, 1);
    EXPECT_EQ(turbo_factor, 2);
    EXPECT_EQ(turbo_port_switch, 0);
    EXPECT_EQ(cache_size, 16);
    EXPECT_EQ(hdd_cylinders, 826);
    EXPECT_EQ(hdd_heads, 16);
    EXPECT_EQ(hdd_sectors, 63);
    EXPECT_EQ(hdd_file_name, "dump.hdd");
    EXPECT_EQ(hdd_id_file_name, "dump.id");
    EXPECT_EQ(com_base, 0x3F8);
    EXPECT_EQ(com_irq, 3);
    EXPECT_DOUBLE_EQ(gigascreen_gamma, 1.5);
    EXPECT_DOUBLE_EQ(scan_intensity, 0.75);
    EXPECT_EQ(joystick_type, 1);
    EXPECT_EQ(joystick_at_df, 1);
    EXPECT_EQ(kempston_mouse_enabled, 1);
    EXPECT_EQ(mouse_swap_buttons, 1);
    EXPECT_EQ(win_sound_rate, 44100u);
    EXPECT_EQ(covox_enabled, 1);
    EXPECT_EQ(covox_port, 0xFB);
    EXPECT_EQ(gs_reset_with_machine, 1);
    EXPECT_EQ(gs_memory_size, 128);
    EXPECT_EQ(real_ay_data_port, 0x378);
    EXPECT_EQ(real_ay_bc1_line.mask, 8);
    EXPECT_EQ(real_ay_layout, "ABC");
    EXPECT_EQ(real_chip_type, 1);
    EXPECT_EQ(real_ay_buffer_rate, 12000);
    EXPECT_EQ(real_ay_soft_reset, 1);
    EXPECT_EQ(cpu_speed, 100u);
    EXPECT_EQ(profi_banks[0], 1);
    EXPECT_EQ(profi_banks[1], 0);
    EXPECT_EQ(ess_detect, 1);
    EXPECT_EQ(use_mixer, 1);
    EXPECT_EQ(volume_master, 255);
    EXPECT_EQ(mic_volume, 6);
    // No STEREO line: the sound mode comes from the rate, no render mode is chosen.
    EXPECT_EQ(sound_mode, SOUND_STEREO16);
    EXPECT_EQ(stereo_layout, STEREO_MONO);
    EXPECT_TRUE(action_calls.empty());
}

// The value a key's target holds, read through its table entry.
uint64_t target_value(const ConfigKey& key) {
    // The read width must match the target's type: two bytes for words, four for dwords, one for
    // everything else. Text and path keys must not be passed in, because default would read their
    // target as a byte.
    switch (key.kind) {
        case KEY_DEC_WORD:
        case KEY_HEX_WORD: return *static_cast<uint16_t*>(key.target);
        case KEY_DEC_DWORD: return *static_cast<uint32_t*>(key.target);
        default: return *static_cast<uint8_t*>(key.target);
    }
}

// Tries both ends of each range and the values just outside. The table repeats the limits instead
// of taking them from the key table, so a changed limit there shows up as a failure.
TEST_F(ConfigKeys, NumberRangeEdges) {
    struct Range {
        const char* key;
        bool hex;
        uint32_t min, max;
    } ranges[] = {
        {"HDDSECS", false, 1, 255},     {"HDDHEADS", false, 1, 16},   {"COM_BASE", true, 0, 0xFFFF},
        {"COM_IRQ", false, 1, 12},      {"JOYTYPE", false, 0, 3},     {"WINSOUNDRATE", false, 22050, 96000},
        {"COV_P", true, 0, 0xFF},       {"AY_DATA", true, 0, 0xFFFF}, {"AY_RESET", true, 0, 0xFFFF},
        {"AY_BDIR", true, 0, 0xFFFF},   {"AY_BC1", true, 0, 0xFFFF},  {"AAA", false, 1, 99},
        {"CPUSPEED", false, 1, 32767},  {"DSB_RATE", false, 444, 22222}, {"SKIP_FRAMES", false, 0, 254},
        {"MCI_BUFFERS", false, 2, 16},  {"M_WIN", false, 1, 8},       {"VOL_MAST", false, 0, 7},
        {"VOL_LINE", false, 0, 7},      {"VOL_DAC", false, 0, 7},     {"VOL_FM", false, 0, 7},
        {"VOL_CD", false, 0, 7},        {"TREBLE", false, 0, 7},      {"BASS", false, 0, 7},
        {"M253_TIMING", false, 0, 9},   {"VESADETECT", false, 1, 2},  {"HDDCYLS", false, 1, 65535},
        {"MIC_VOL", false, 1, 10},      {"ESSDMA", false, 0, 3},      {"ESSFILTER", false, 0, 255},
        {"M_SENSITX", false, 0, 7},     {"M_SENSITY", false, 0, 7},   {"FRAMERATE", false, 0, 255},
    };
    // Hex keys are written without a 0x prefix, because the reader would take such a value as 0.
    // The longest results are ten decimal or eight hex digits, well inside the buffer.
    auto text = [](bool hex, uint32_t n) {
        char buf[16];
        std::snprintf(buf, sizeof buf, hex ? "%X" : "%u", n);
        return std::string(buf);
    };
    for (const Range& r : ranges) {
        SCOPED_TRACE(r.key);
        const ConfigKey* key = find_config_key(r.key);
        ASSERT_NE(key, nullptr);
        for (uint32_t n : {r.min, r.max}) {
            ASSERT_EQ(main_cfg_error(std::string(r.key) + "=" + text(r.hex, n)), "");
            EXPECT_EQ(target_value(*key), n);
        }
        // One above the top must be refused, not cut down to fit: COM_BASE=10000 is 0xFFFF + 1 and
        // would wrap to 0 in a 16-bit target.
        EXPECT_EQ(main_cfg_error(std::string(r.key) + "=" + text(r.hex, r.max + 1)), CFG_PREFIX + "bad value at line 1.");
        // With a minimum of 0 there is no lower value to try, and min - 1 would wrap to
        // 4294967295.
        if (r.min > 0) {
            EXPECT_EQ(main_cfg_error(std::string(r.key) + "=" + text(r.hex, r.min - 1)), CFG_PREFIX + "bad value at line 1.");
        }
    }
}

// Walks the key table itself, so a new switch key is covered without being listed here.
TEST_F(ConfigKeys, EverySwitchKeyTakesTheSwitchWords) {
    for (size_t i = 0; i < config_key_count; ++i) {
        const ConfigKey& key = config_keys[i];
        if (key.kind != KEY_SWITCH) continue;
        SCOPED_TRACE(key.name);
        std::string name = key.name;
        read_main_cfg(name + "=y");
        EXPECT_EQ(target_value(key), 1u);
        // Read after y, so the 0 shows that -1 really switched the key off, and not that it was
        // never set.
        read_main_cfg(name + "=-1");
        EXPECT_EQ(target_value(key), 0u);
        // Quotes turn a switch word into text, so "YES" is refused where the bare word is
        // accepted.
        EXPECT_EQ(main_cfg_error(name + "=\"YES\""), CFG_PREFIX + "bad value at line 1.");
    }
}

// got is a function because the setting must be read after the line has been applied, not while
// the table is built. A double takes the byte, word and dword settings without loss as well as the
// fractional ones.
struct ValueCase {
    const char* text;
    std::function<double()> got;
    double expected;
};

TEST_F(ConfigKeys, ValuesAndWhatTheySet) {
    // Some rows pack two settings into one number: TURBO=0 expects 21, which is factor 2 times 10
    // plus port switch 1, while TURBO=2 expects 20, the same factor with the switch off.
    // GIGASCR_GAMMA adds a hundredth of its value to 1, so 50 gives 1.5. AY_BDIR_MASK is read as
    // binary, so 110 gives 6. CACHESIZE=258 is 256 + 2, which leaves 2.
    const ValueCase cases[] = {
        {"NOSOUND=yes", [] { return no_sound; }, 1},
        {"WINSOUNDRATE=44100", [] { return win_sound_rate; }, 44100},
        {"SKIP_FRAMES=12abc", [] { return skip_frames; }, 12},
        {"SKIP_FRAMES=abc", [] { return skip_frames; }, 0},
        {"SKIP_FRAMES=\"12\"", [] { return skip_frames; }, 0},
        {"COM_BASE=2F8", [] { return com_base; }, 0x2F8},
        {"COM_BASE=0x3F8", [] { return com_base; }, 0},  // no prefix: it reads as 0
        {"WR_PROT=NO", [] { return drive_write_protect[0] + drive_write_protect[3]; }, 0},
        {"SCORPMEM=256", [] { return scorpion_memory; }, 1},
        {"SCORPMEM=512", [] { return scorpion_memory; }, 5},
        {"SCORPMEM=1024", [] { return scorpion_memory; }, 7},
        {"PROF512=1", [] { return prof512; }, 0},
        {"PROF512=2", [] { return prof512; }, 1},
        {"TURBO=0", [] { return turbo_factor * 10 + turbo_port_switch; }, 21},
        {"TURBO=1", [] { return turbo_factor * 10 + turbo_port_switch; }, 21},
        {"TURBO=2", [] { return turbo_factor * 10 + turbo_port_switch; }, 20},
        {"TURBO=3", [] { return turbo_factor * 10 + turbo_port_switch; }, 30},
        {"TURBO=4", [] { return turbo_factor * 10 + turbo_port_switch; }, 40},
        {"CACHESIZE=32", [] { return cache_size; }, 32},
        {"CACHESIZE=258", [] { return cache_size; }, 2},  // the low byte counts
        {"SCRSHOT=SCR", [] { return screenshot_format; }, 1},
        {"SCRSHOT=bmp", [] { return screenshot_format; }, 0},
        {"GIGASCR_GAMMA=50", [] { return gigascreen_gamma; }, 1.5},
        {"GIGASCR_GAMMA=100", [] { return gigascreen_gamma; }, 2.0},
        {"SCAN_INTENS=0", [] { return scan_intensity; }, 0.0},
        {"SCAN_INTENS=100", [] { return scan_intensity; }, 1.0},
        {"HDDCYLS=655359", [] { return hdd_cylinders; }, 65535},  // pre-reading stops at 65535
        {"MUSCHIP=YM", [] { return ym_chip; }, 1},
        {"MUSCHIP=AY", [] { return ym_chip; }, 0},
        {"AY_RESET_SIGNAL=1", [] { return real_ay_reset_line.level; }, 1},
        {"AY_BDIR_MASK=110", [] { return real_ay_bdir_line.mask; }, 6},
        {"AY_BC1=278", [] { return real_ay_bc1_line.port; }, 0x278},
        {"REAL_CHIP_TYPE=\"YM2149\"", [] { return real_chip_type; }, 1},
        {"REAL_CHIP_TYPE=\"y\"", [] { return real_chip_type; }, 1},
        {"REAL_CHIP_TYPE=y", [] { return real_chip_type; }, 1},
        {"REAL_CHIP_TYPE=X", [] { return real_chip_type; }, 0},
        {"REAL_CHIP_TYPE=AY-3-8910", [] { return real_chip_type; }, 0},
        {"SB0SYNC=TIMER", [] { return sb0_sync; }, 2},
        {"ESSDETECT=NO", [] { return ess_detect; }, 0},
        {"ESSFILTER=200", [] { return ess_filter; }, 200},
        {"ESS_FILTER=YES", [] { return ess_filter_on; }, 1},
        {"PROFIBANK7=YES", [] { return profi_banks[7]; }, 1},
        {"SB_OUT=258", [] { return sound_mode; }, 2},  // replaced after the file, read for the check only
        {"VMODE=255", [] { return video_mode; }, 255},
        {"VMODE=16", [] { return video_mode; }, 16},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Each row starts from the defaults, so a value left by the row before cannot make it
        // pass.
        set_default_settings();
        set_ess_defaults();
        // Parse and apply the one line without the after-file steps, which
        // would replace the sound mode.
        ConfigLine line;
        // The line is built by hand here, so the prefix its error messages start with has to be
        // filled in too.
        line.error_prefix = CFG_PREFIX;
        ASSERT_TRUE(parse_cfg_line(line, 1, c.text));
        const ConfigKey* key = find_config_key(line.key);
        ASSERT_NE(key, nullptr);
        apply_config_key(*key, line);
        EXPECT_DOUBLE_EQ(c.got(), c.expected);
    }
}

// Quoted text keeps its case and unquoted text is turned to upper case, so disk.id is stored as
// DISK.ID. Both directory keys lose their closing backslash, which is why the expected paths end
// in a letter.
TEST_F(ConfigKeys, TextAndPathKeys) {
    read_main_cfg("SNAPDIR=\"C:\\Games\\Snaps\\\"\nTRD_DIR=c:\\disks\\\nHDDFILE=\"Big Disk.hdd\"\nHDDIDFILE=disk.id\n");
    EXPECT_EQ(snap_dir, "C:\\Games\\Snaps");
    EXPECT_EQ(trd_dir, "C:\\DISKS");
    EXPECT_EQ(hdd_file_name, "Big Disk.hdd");
    EXPECT_EQ(hdd_id_file_name, "DISK.ID");
}

TEST_F(ConfigKeys, KeySpecificMessages) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"MODEL=ZX81", "unknown Spectrum model line 1."},
        {"MODEL=\"KAY\"", "unknown Spectrum model line 1."},
        {"SCORPMEM=768", "wrong SCORPMEM set, line 1."},
        {"SCORPMEM=128", "wrong SCORPMEM set, line 1."},
        {"CACHESIZE=64", "wrong cache size, line 1."},
        {"CACHESIZE=3", "wrong cache size, line 1."},
        {"SCRSHOT=PNG", "unknown snapshot type, line 1."},
        {"STEREO=CBA", "unknown stereo layout, line 1."},
        {"MUSCHIP=SID", "unknown music chip type, line 1."},
        {"GSMEM=640", "incorrect GS memory size , line 1."},
        {"GSMEM=0", "incorrect GS memory size , line 1."},
        {"GSMEM=256", "incorrect GS memory size , line 1."},
        {"REAL_AY_LAYOUT=ABA", "bad AY layout definition, line 1."},
        {"REAL_AY_LAYOUT=AAB", "bad AY layout definition, line 1."},
        {"REAL_AY_LAYOUT=AB", "bad AY layout definition, line 1."},
        {"REAL_AY_LAYOUT=ABCA", "bad AY layout definition, line 1."},
        {"REAL_AY_LAYOUT=ABD", "bad AY layout definition, line 1."},
        {"REAL_AY_LAYOUT=\"a c\"", "bad AY layout definition, line 1."},
        {"SB0SYNC=CLOCK", "unknown sync method, line 1."},
        {"ESSDETECT=MAYBE", "incorrect value, line 1."},
        {"SB_OUT=5", "unknown sound mode, line 1."},
        {"SB_OUT=261", "unknown sound mode, line 1."},
        {"VMODE=17", "unknown video mode, line 1."},
        {"VMODE=252", "unknown video mode, line 1."},
        {"VMODE=256", "unknown video mode, line 1."},
        {"PROF512=0", "bad value at line 1."},
        {"PROF512=3", "bad value at line 1."},
        {"TURBO=5", "bad value at line 1."},
        {"GIGASCR_GAMMA=0", "bad value at line 1."},
        {"GIGASCR_GAMMA=101", "bad value at line 1."},
        {"SCAN_INTENS=101", "bad value at line 1."},
        {"WINSOUNDRATE=100000", "bad value at line 1."},
        {"SKIP_FRAMES=255", "bad value at line 1."},
        {"NOSOUND=\"yes\"", "bad value at line 1."},
        {"WR_PROT=ON", "bad value at line 1."},
        {"AY_RESET_MASK=2", "invalid binary value, line 1."},
        {"HDDFILE=\"", "\" missing, line 1."},
        {"FASTLOAD=YES", "unknown parameter at line 1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(main_cfg_error(c.text), CFG_PREFIX + c.message);
    }
}

TEST_F(ConfigKeys, RealAyLayoutIsAPermutationOfABC) {
    for (const char* layout : {"CBA", "cab", "\"bCa\""}) {
        SCOPED_TRACE(layout);
        read_main_cfg(std::string("REAL_AY_LAYOUT=") + layout);
        std::string expected = layout[0] == '"' ? "BCA" : layout;
        // Clearing bit 5 turns a lower-case letter into its capital, c from 0x63 to 0x43, and
        // leaves capitals unchanged.
        for (char& ch : expected) ch = char(ch & 0xDF);
        EXPECT_EQ(real_ay_layout, expected);
    }
}

TEST_F(ConfigKeys, ModelGivenTwiceLoadsBothSetsInTurn) {
    read_main_cfg("MODEL=KAY\n# second thoughts\nMODEL=pent\n");
    ASSERT_EQ(action_calls.size(), 2u);
    EXPECT_EQ(action_calls[0], "load_rom_set KAY | " + CFG_PREFIX + "unknown Spectrum model line 1.");
    EXPECT_EQ(action_calls[1], "load_rom_set PENT | " + CFG_PREFIX + "unknown Spectrum model line 3.");
    EXPECT_EQ(machine_model, MODEL_PENTAGON);
}

TEST_F(ConfigKeys, EveryModelKeywordReachesTheRomSetLoader) {
    std::string text;
    const char* models[] = {"KAY", "128K", "48K", "KOM~", "16K", "+2", "+3", "PENT", "SCORP", "PROF"};
    for (const char* m : models) text += std::string("MODEL=") + m + "\n";
    read_main_cfg(text);
    ASSERT_EQ(action_calls.size(), 10u);
    // rfind with position 0 matches at the start of the string or not at all. The closing bar
    // keeps a keyword from matching a longer one that begins the same way.
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(action_calls[i].rfind(std::string("load_rom_set ") + models[i] + " |", 0), 0u);
}

// Calls are expected in file order, with the render mode last because it depends on the layout,
// chip and rate together. EFF7ROMDSK=NO makes no call, so load_romdisk appears once. An empty
// SCLBOOT still calls the loader, with an empty name.
TEST_F(ConfigKeys, ActionsRunAtOnceWithTheirValues) {
    read_main_cfg(
        "EFF7ROMDSK=YES\n"
        "EFF7ROMDSK=NO\n"
        "EFF7ROMDSK=perhaps\n"  // no switch word: ignored without a message
        "SCLBOOT=boot.$b\n"
        "SCLBOOT=\"\"\n"
        "MUSCHIP=YM\n"
        "CPUSPEED=700\n"
        "STEREO=BAC\n");
    std::vector<std::string> expected = {
        "load_romdisk",          "load_scl_boot_file BOOT.$B", "load_scl_boot_file ",
        "set_emulated_chip_type 1", "set_real_ay_delay 700",     "set_ay_layouts BAC",
        "select_psg_render_mode 7",  // after the file: BAC with a YM chip at 44,100
    };
    EXPECT_EQ(action_calls, expected);
    EXPECT_EQ(cpu_speed, 700u);
    EXPECT_EQ(stereo_key_text, "BAC");
}

TEST_F(ConfigKeys, GsMemoryInstallsThePageHandler) {
    struct Case {
        const char* size;
        GsPortHandler handler;
    } cases[] = {{"128", gs_out_page_128k}, {"512", gs_out_page_512k}, {"1024", gs_out_page_1m}, {"2048", gs_out_page_2m}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // Emptied for each size, so a handler left by the size before cannot pass for a new one.
        for (GsPortHandler& h : gs_out_port_handlers) h = nullptr;
        read_main_cfg(std::string("GSMEM=") + c.size);
        EXPECT_EQ(gs_memory_size, std::stoi(c.size));
        // A port counts by its low four bits, so the handler must sit in 16 slots, 0x00, 0x10 and
        // so on up to 0xF0, and the rest must stay null.
        for (int port = 0; port < 256; ++port)
            EXPECT_EQ(gs_out_port_handlers[port], (port & 0x0F) == 0 ? c.handler : nullptr) << port;
    }
}

TEST_F(ConfigKeys, BootRecordsTheFullPathOfAnExistingFile) {
    // Ten zero bytes are enough, since the key accepts the file without looking for a valid
    // snapshot in it. The name differs in case from the one given below, and the recorded path
    // must use the spelling on disk.
    write_file_bytes(dir.file("Game.sna"), std::vector<uint8_t>(10));
    read_main_cfg("BOOT=game.sna\n");
    EXPECT_EQ(sna_boot_path, host_full_path("Game.sna"));
    EXPECT_EQ(sna_boot_path.front(), '/');
    read_main_cfg("BOOT=\"\"\n");  // empty: no change
    EXPECT_EQ(sna_boot_path, host_full_path("Game.sna"));

    // The text has neither the usual prefix nor a line number, unlike the key messages tested
    // above, so it is compared on its own.
    const std::string message = "Error: Incorrect file name of SNA boot file or file dosent exist";
    EXPECT_EQ(main_cfg_error("BOOT=missing.sna\n"), message);
    std::filesystem::create_directory(dir.file("snaps"));
    EXPECT_EQ(main_cfg_error("BOOT=snaps\n"), message);  // a directory is not a file
}

// The modes follow a pattern: ACB starts at 2, ABC at 4 and BAC at 6, a YM chip adds 1 and a rate
// of 88200 adds 12. BAC with YM at 88200 is 6 + 1 + 12 = 19.
TEST_F(ConfigKeys, StereoLayoutSelectsTheRenderModeAfterTheFile) {
    struct Case {
        const char* layout;
        const char* chip;
        uint32_t rate;
        int mode;
        uint8_t stereo;
    } cases[] = {
        {"ABC", "AY", 44100, 4, STEREO_ABC},  {"ABC", "YM", 44100, 5, STEREO_ABC},
        {"ACB", "AY", 44100, 2, STEREO_ACB},  {"ACB", "YM", 44100, 3, STEREO_ACB},
        {"BAC", "AY", 44100, 6, STEREO_BAC},  {"BAC", "YM", 44100, 7, STEREO_BAC},
        {"ABC", "AY", 88200, 16, STEREO_ABC}, {"ABC", "YM", 88200, 17, STEREO_ABC},
        {"ACB", "AY", 88200, 14, STEREO_ACB}, {"ACB", "YM", 88200, 15, STEREO_ACB},
        {"BAC", "AY", 88200, 18, STEREO_BAC}, {"BAC", "YM", 88200, 19, STEREO_BAC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " " + c.chip + " " + std::to_string(c.rate));
        set_default_settings();
        action_calls.clear();
        // The chip is named after the layout: the render mode is chosen at the end.
        read_main_cfg(std::string("STEREO=") + c.layout + "\nMUSCHIP=" + c.chip + "\nWINSOUNDRATE=" +
                      std::to_string(c.rate) + "\n");
        // back() on an empty vector is undefined, so the test has to stop here if nothing was
        // called.
        ASSERT_FALSE(action_calls.empty());
        EXPECT_EQ(action_calls.back(), "select_psg_render_mode " + std::to_string(c.mode));
        EXPECT_EQ(stereo_layout, c.stereo);
        EXPECT_EQ(sound_mode, c.rate == 88200 ? SOUND_STEREO16_88K : SOUND_STEREO16);
    }
}

// 22050 gives the same mode as 44100, and SB_OUT=1 is overwritten after the file. Without a STEREO
// line no render mode is chosen, so the call list stays empty.
TEST_F(ConfigKeys, SoundModeFollowsTheRateOnly) {
    read_main_cfg("WINSOUNDRATE=22050\nSB_OUT=1\n");
    EXPECT_EQ(sound_mode, SOUND_STEREO16);
    read_main_cfg("WINSOUNDRATE=88200\n");
    EXPECT_EQ(sound_mode, SOUND_STEREO16_88K);
    EXPECT_TRUE(action_calls.empty());
}

// The stereo step runs first and picks mode 4 for ABC, AY and 44100; the turbo sound step then
// overrides it with mode 26 and sets ACB and a YM chip itself. No chip type call is made for that
// change.
TEST_F(ConfigKeys, TurboSoundAfterTheFile) {
    read_main_cfg("STEREO=ABC\nTURBO_SOUND=YES\n");
    std::vector<std::string> expected = {"set_ay_layouts ABC", "select_psg_render_mode 4", "select_psg_render_mode 26"};
    EXPECT_EQ(action_calls, expected);
    EXPECT_EQ(stereo_layout, STEREO_ACB);
    EXPECT_EQ(ym_chip, 1);

    // Drops the settings of the first half, so the refusal comes from turbo sound at 88200 alone.
    set_default_settings();
    EXPECT_EQ(main_cfg_error("TURBO_SOUND=YES\nWINSOUNDRATE=88200\n"),
              "No Turbo Sound available for this sound mode. Switch: TURBO_SOUND=NO");
}

TEST_F(ConfigKeys, ExactTimingIsOffForKayAndProfi) {
    struct Case {
        const char* model;
        uint8_t perfect_video;
    } cases[] = {{"KAY", 0}, {"PROF", 0}, {"PENT", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        // PERFECT_VIDEO comes before MODEL, so switching it off must wait until the model is
        // known. The recorder sets machine_model for that. PENT comes last and gets 1 again, which
        // shows that the key still works after being forced to 0.
        read_main_cfg(std::string("PERFECT_VIDEO=YES\nMODEL=") + c.model + "\n");
        EXPECT_EQ(perfect_video, c.perfect_video);
    }
}

}  // namespace
