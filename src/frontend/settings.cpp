/*
 * Turns configuration lines into program state through one table, config_keys, whose rows name a
 * key, the way its text is read, the global that receives it and its default. Defaults go in while
 * the program loads. Later a line's key is looked up with find_config_key, and apply_config_key
 * parses the value into the target and then runs the row's action, if it has one. Actions handle
 * word lists, conversions and calls into other parts through key_action_routines. Sound mode and
 * stereo rendering depend on several keys together, so apply_stereo_layout settles them once the
 * whole file has been read.
 */
#include "frontend/settings.h"

#include "frontend/config.h"
#include "frontend/fatal_error.h"
#include "frontend/files.h"
#include "frontend/host_hardware.h"
#include "machine/ports.h"
#include "machine/rom_sets.h"
#include "media/disk_images.h"
#include "platform/host_files.h"
#include "sound/gs/gs.h"
#include "sound/psg.h"
#include "sound/real_ay.h"
#include "sound/sound_output.h"

uint8_t beta128_enabled, trdos_traps, read_slower;
uint8_t drive_write_protect[4];
// These strings must stay above defaults_at_load: objects of one source file are constructed in
// order of definition, and the defaults are assigned to them during that construction.
std::string sna_boot_path, snap_dir, trd_dir;
uint8_t scorpion_memory, prof512, pent_512, pent_512_if_7ffd;
uint8_t eff7_gigascreen, eff7_hires, eff7_read_enabled, port_7ffd_readable;
uint8_t bc_only_1ffd, z84_enabled, turbo_factor, turbo_port_switch;
uint8_t cmos_enabled, cache_enabled, cache_size;
uint8_t hdd_enabled, hdd_sectors, hdd_heads;
// A word, unlike the sector and head counts, because HDDCYLS accepts values up to 65535.
uint16_t hdd_cylinders;
std::string hdd_file_name, hdd_id_file_name;
uint8_t real_hdd, modem_enabled, uart_buffered;
uint16_t com_base;
uint8_t com_irq, use_keyboard_leds, kill_windows, confirm_exit_enabled, use_irq;
uint8_t psg_traps, psg_log_extended, screenshot_format, perfect_video, video_mode, vsync_enabled;
// Entry 0 has no row in config_keys, so no configuration line can switch it off;
// set_default_settings sets it to 1.
uint8_t profi_banks[8];

// Both hold the converted value, not the number in the file: 50 for GIGASCR_GAMMA is kept as 1.5,
// and 75 for SCAN_INTENS as 0.75.
double gigascreen_gamma, scan_intensity;
uint8_t joystick_type, joystick_at_df, kempston_mouse_enabled, mouse_swap_buttons;

uint32_t win_sound_rate;
uint8_t no_sound, max_speed, ym_chip, turbo_sound, use_mmx, digi_res, mic_out_enabled;
uint8_t covox_enabled, covox_port, soundrive_enabled;
uint8_t gs_enabled, gs_hle, gs_reset_with_machine;
uint16_t gs_memory_size;
// Kept as text because the render mode it leads to also depends on the sample rate and the chip
// type, whose keys may come later in the file.
std::string stereo_key_text;

uint8_t real_ay_enabled;
uint16_t real_ay_data_port;
// By default all three lines sit on the same port, 0x37A, and are told apart by their masks: 4 for
// reset, 1 for BDIR and 8 for BC1.
RealAyLine real_ay_reset_line, real_ay_bdir_line, real_ay_bc1_line;
std::string real_ay_layout;
uint8_t real_chip_type, real_ay_repeat, real_ay_buffered;
uint16_t real_ay_buffer_rate;
uint8_t real_ay_soft_reset, real_ay_read_back;
uint32_t cpu_speed;

uint8_t skip_frames, mci_buffers, res_winkeyb, dma_turbo, isa_turbo, force13, dma_4x_turbo;
uint8_t mouse_window, z380_enabled;
// The file may give 0 to 7 for these, while their default is 255, so the default cannot be
// mistaken for a configured level.
uint8_t volume_master, volume_line, volume_dac, volume_fm, volume_cd, volume_treble, volume_bass;
uint8_t m253_timing, vesa_detect, sb0_sync, mic_volume, snap_crash, slow_keys, use_mixer;
uint8_t wss_detect, wss_calibrate;
uint8_t mouse_sensitivity_x, mouse_sensitivity_y, frame_rate;

// Filled by position, so the order must follow the members of KeyActionRoutines. Some neighbours
// share a signature, such as load_scl_boot_file and set_ay_layouts, and swapping those two would
// still compile.
KeyActionRoutines key_action_routines = {
    load_rom_set,   load_romdisk,           load_scl_boot_file,     set_ay_layouts,
    set_emulated_chip_type, set_real_ay_delay, select_psg_render_mode,
};

// Works in two passes: the table loop stores the defaults of rows that have a target, then the
// assignments below cover what the loop cannot reach. No key action runs here, so a new action key
// needs its own assignment in the second pass, or its global keeps whatever value it had.
void set_default_settings() {
    for (size_t i = 0; i < config_key_count; ++i) apply_config_key_default(config_keys[i]);
    // The globals of the keys whose actions set them, and those no key sets.
    machine_model = MODEL_PENTAGON;                           // MODEL
    select_port_decoders();
    for (uint8_t& p : drive_write_protect) p = 1;             // WR_PROT
    sna_boot_path.clear();                                    // BOOT
    scorpion_memory = 1;                                      // SCORPMEM
    prof512 = 0;                                              // PROF512
    romdisk_present = 0;                                      // EFF7ROMDSK
    // The same state key_turbo leaves for TURBO=2: a fixed factor of 2, with the port switch off.
    turbo_factor = 2;                                         // TURBO
    turbo_port_switch = 0;
    cache_size = 16;                                          // CACHESIZE
    screenshot_format = 0;                                    // SCRSHOT
    video_mode = 0;                                           // VMODE
    profi_banks[0] = 1;                                       // group 0 always has its banks
    // Equal to what key_gigascreen_gamma computes for 50, since 50 / 100.0 + 1 is 1.5.
    gigascreen_gamma = 1.5;                                   // GIGASCR_GAMMA
    scan_intensity = 0.75;                                    // SCAN_INTENS
    sound_mode = SOUND_MONO8;                                 // SB_OUT
    ym_chip = 0;                                              // MUSCHIP
    stereo_key_text.clear();                                  // STEREO
    gs_memory_size = 128;                                     // GSMEM
    real_ay_layout = "ABC";                                   // REAL_AY_LAYOUT
    real_chip_type = 1;                                       // REAL_CHIP_TYPE
    sb0_sync = 0;                                             // SB0SYNC
    // Comes after the table loop, so whatever it assigns takes precedence over the defaults in the
    // ESS rows.
    set_ess_defaults();                                       // ESSDETECT and its neighbours
}

namespace {

// Its one object exists for the constructor's side effect: the settings have their defaults before
// main starts, even if no configuration file is ever read. The table it walks is defined further
// down, but it holds only constants and addresses, so it is already filled at this point.
struct DefaultsAtLoad {
    DefaultsAtLoad() { set_default_settings(); }
} defaults_at_load;

// The index of `value` in a word list, or -1.
template <size_t N>
int find_word(const std::string& value, const char* const (&words)[N]) {
    // The comparison is exact, letter case included. N comes from the array itself, so a word can
    // be added to a list without changing a count.
    for (size_t i = 0; i < N; ++i)
        if (value == words[i]) return int(i);
    return -1;
}

// The list serves only as a membership test; the index is dropped and the word itself goes to
// load_rom_set. The error text is built before the test because load_rom_set receives it too.
void key_model(const ConfigLine& line) {
    static const char* const models[] = {"KAY", "128K", "48K", "KOM~", "16K",
                                         "+2",  "+3",   "PENT", "SCORP", "PROF"};
    std::string message = line.error_prefix + "unknown Spectrum model" + line.line_suffix;
    if (find_word(line.value, models) < 0) fatal_error(message);
    key_action_routines.load_rom_set(line.value, message);
}

// One switch covers all four drives. It is parsed into a local first and then copied to each
// entry.
void key_write_protect(const ConfigLine& line) {
    uint8_t on;
    parse_cfg_bool(line, on);
    for (uint8_t& p : drive_write_protect) p = on;
}

void key_scl_boot(const ConfigLine& line) {
    std::string name;
    parse_cfg_string(line, name);
    key_action_routines.load_scl_boot_file(name);
}

void key_boot(const ConfigLine& line) {
    std::string name;
    parse_cfg_string(line, name);
    set_sna_boot_file(name);
}

// Maps the size in the file to the stored code: 256 gives 1, 512 gives 5 and 1024 gives 7. Other
// sizes are refused.
void key_scorpion_memory(const ConfigLine& line) {
    switch (line.number) {
        case 256: scorpion_memory = 1; break;
        case 512: scorpion_memory = 5; break;
        case 1024: scorpion_memory = 7; break;
        default: fail_config_line(line, "wrong SCORPMEM set,");
    }
}

// The file counts the halves from 1 and the global from 0, so PROF512=2 is stored as 1.
void key_prof512(const ConfigLine& line) {
    uint8_t half;
    parse_cfg_dec_byte(line, half, 1, 2);
    prof512 = uint8_t(half - 1);
}

// Only a switch value of 1 has an effect. Any other value leaves the ROM disk state as it was,
// without an error.
void key_romdisk(const ConfigLine& line) {
    if (line.switch_value == 1) key_action_routines.load_romdisk();
}

// One number sets two globals. 0 and 1 both give factor 2 with turbo_port_switch on; 2 to 4 are
// taken as the factor itself with the switch off. So TURBO=1 gives 2 and 1, while TURBO=4 gives 4
// and 0.
void key_turbo(const ConfigLine& line) {
    uint8_t factor;
    parse_cfg_dec_byte(line, factor, 0, 4);
    if (factor < 2) {
        turbo_factor = 2;
        turbo_port_switch = 1;
    } else {
        turbo_factor = factor;
        turbo_port_switch = 0;
    }
}

void key_cache_size(const ConfigLine& line) {
    uint8_t size = uint8_t(line.number);
    if (size != 2 && size != 4 && size != 8 && size != 16 && size != 32)
        fail_config_line(line, "wrong cache size,");
    cache_size = size;
}

// The position in the list is the stored value, so BMP must stay first (0) and SCR second (1). The
// cast relies on fail_config_line not returning, as -1 would otherwise become 255.
void key_screenshot(const ConfigLine& line) {
    static const char* const formats[] = {"BMP", "SCR"};
    int f = find_word(line.value, formats);
    if (f < 0) fail_config_line(line, "unknown snapshot type,");
    screenshot_format = uint8_t(f);
}

// Takes hundredths above 1: 1 gives 1.01 and 100 gives 2.0. The divisor is written 100.0 because
// an integer division would drop the fraction.
void key_gigascreen_gamma(const ConfigLine& line) {
    uint16_t v;
    parse_cfg_dec_word(line, v, 1, 100);
    gigascreen_gamma = v / 100.0 + 1;
}

void key_scan_intensity(const ConfigLine& line) {
    uint16_t v;
    parse_cfg_dec_word(line, v, 0, 100);
    scan_intensity = v / 100.0;
}

// Acts twice: set_ay_layouts is called at once, while the copy in stereo_key_text waits for
// apply_stereo_layout after the file. Reordering this list is harmless, since the index is not
// used.
void key_stereo(const ConfigLine& line) {
    static const char* const layouts[] = {"ABC", "ACB", "BAC"};
    if (find_word(line.value, layouts) < 0) fail_config_line(line, "unknown stereo layout,");
    stereo_key_text = line.value;
    key_action_routines.set_ay_layouts(line.value);
}

// The order of the list matters: AY must be 0 and YM 1, because apply_stereo_layout adds ym_chip
// to a render mode number.
void key_music_chip(const ConfigLine& line) {
    static const char* const chips[] = {"AY", "YM"};
    int chip = find_word(line.value, chips);
    if (chip < 0) fail_config_line(line, "unknown music chip type,");
    ym_chip = uint8_t(chip);
    key_action_routines.set_emulated_chip_type(ym_chip);
}

// Picks a page handler by memory size in kilobytes. An unknown size must not get past the switch,
// as handler has no value then; this depends on fail_config_line not returning.
void key_gs_memory(const ConfigLine& line) {
    GsPortHandler handler;
    switch (line.number) {
        case 128: handler = gs_out_page_128k; break;
        case 512: handler = gs_out_page_512k; break;
        case 1024: handler = gs_out_page_1m; break;
        case 2048: handler = gs_out_page_2m; break;
        default: fail_config_line(line, "incorrect GS memory size ,");
    }
    gs_memory_size = uint16_t(line.number);
    // Installs the handler at 0x00, 0x10 and so on up to 0xF0. These sixteen entries share a low
    // digit of 0, so the high digit of the port number makes no difference.
    for (int port = 0x00; port <= 0xF0; port += 0x10) gs_out_port_handlers[port] = handler;
}

// Three letters, each of A, B and C once, in either case.
void key_real_ay_layout(const ConfigLine& line) {
    std::string layout;
    parse_cfg_string(line, layout);
    bool ok = layout.size() == 3;
    unsigned seen = 0;
    for (size_t i = 0; ok && i < 3; ++i) {
        // Clearing bit 5 turns a small letter into its capital: 'b' is 0x62 and becomes 0x42, 'B'.
        char c = char(layout[i] & 0xDF);
        // seen has one bit for each letter already met. For "aCb" bits 0, 2 and 1 are set in turn
        // and "ACB" is stored; for "ABA" the third letter finds bit 0 set and the layout is
        // refused.
        ok = c >= 'A' && c <= 'C' && !(seen & (1u << (c - 'A')));
        // This runs for a rejected character too, so & 7 keeps the shift count between 0 and 7
        // when c is not one of the three letters.
        seen |= 1u << ((c - 'A') & 7);
        layout[i] = c;
    }
    if (!ok) fail_config_line(line, "bad AY layout definition,");
    real_ay_layout = layout;
}

// Looks at the first letter only. Y in either case means 1; any other text, an empty one included,
// means 0 and is not an error.
void key_real_chip_type(const ConfigLine& line) {
    std::string type;
    parse_cfg_string(line, type);
    real_chip_type = (!type.empty() && (type[0] == 'Y' || type[0] == 'y')) ? 1 : 0;
}

// Reads the global rather than the line: apply_config_key has already parsed and stored the number
// when an action runs.
void key_cpu_speed(const ConfigLine&) { key_action_routines.set_real_ay_delay(cpu_speed); }

void key_sb0_sync(const ConfigLine& line) {
    static const char* const methods[] = {"RDTSC", "VIDEO", "TIMER"};
    int m = find_word(line.value, methods);
    if (m < 0) fail_config_line(line, "unknown sync method,");
    sb0_sync = uint8_t(m);
}

// 0xFF is refused before anything is stored, so ess_detect keeps its earlier value on a bad line.
void key_ess_detect(const ConfigLine& line) {
    if (line.switch_value == 0xFF) fail_config_line(line, "incorrect value,");
    ess_detect = line.switch_value;
}

// The accepted values have gaps: 0 to 4, 6, 7, 32, 64 and 128. What is stored lasts only until
// apply_stereo_layout, which sets sound_mode unconditionally.
void key_sound_mode(const ConfigLine& line) {
    uint8_t mode = uint8_t(line.number);
    if (!(mode <= 4 || mode == 6 || mode == 7 || mode == 32 || mode == 64 || mode == 128))
        fail_config_line(line, "unknown sound mode,");
    sound_mode = mode;
}

// The range is tested on the full number, before it is narrowed to a byte, so 256 is refused
// instead of turning into mode 0.
void key_video_mode(const ConfigLine& line) {
    uint32_t mode = line.number;
    if (!(mode <= 16 || (mode >= 253 && mode <= 255))) fail_config_line(line, "unknown video mode,");
    video_mode = uint8_t(mode);
}

}  // namespace

// The last argument of each row is the key's built-in default.
#define SWITCH(name, target, def) {name, KEY_SWITCH, &(target), 0, 0, nullptr, def, nullptr}
// lo and hi limit what the file may give; the default is stored without a range check and may lie
// outside. MCI_BUFFERS, for example, takes 2 to 16 but starts at 0.
#define DEC_BYTE(name, target, lo, hi, def) {name, KEY_DEC_BYTE, &(target), lo, hi, nullptr, def, nullptr}
#define DEC_WORD(name, target, lo, hi, def) {name, KEY_DEC_WORD, &(target), lo, hi, nullptr, def, nullptr}
#define DEC_DWORD(name, target, lo, hi, def) {name, KEY_DEC_DWORD, &(target), lo, hi, nullptr, def, nullptr}
#define HEX_BYTE(name, target, lo, hi, def) {name, KEY_HEX_BYTE, &(target), lo, hi, nullptr, def, nullptr}
#define HEX_WORD(name, target, lo, hi, def) {name, KEY_HEX_WORD, &(target), lo, hi, nullptr, def, nullptr}
#define BINARY(name, target, def) {name, KEY_BINARY, &(target), 0, 0, nullptr, def, nullptr}
// Text rows use the last field for their default and leave the numeric one at 0; the numeric rows
// do the opposite.
#define TEXT(name, target, def) {name, KEY_TEXT, &(target), 0, 0, nullptr, 0, def}
#define PATH(name, target, def) {name, KEY_PATH, &(target), 0, 0, nullptr, 0, def}
// The globals an action sets get their defaults in set_default_settings.
#define ACTION(name, action) {name, KEY_ACTION, nullptr, 0, 0, action, 0, nullptr}

// The target is an untyped pointer, so the compiler cannot check a row: the kind has to match the
// real type of the global, or a store would write the wrong number of bytes. CPUSPEED is written
// out in full because it needs both a target and an action, which none of the macros provides.
const ConfigKey config_keys[] = {
    // Machine and media.
    ACTION("MODEL", key_model),
    SWITCH("BETA128", beta128_enabled, 0),
    SWITCH("TRDOSTRAP", trdos_traps, 0),
    SWITCH("READSLOWER", read_slower, 0),
    ACTION("WR_PROT", key_write_protect),
    ACTION("SCLBOOT", key_scl_boot),
    ACTION("BOOT", key_boot),
    PATH("SNAPDIR", snap_dir, ""),
    PATH("TRD_DIR", trd_dir, ""),
    ACTION("SCORPMEM", key_scorpion_memory),
    ACTION("PROF512", key_prof512),
    SWITCH("PENT_512", pent_512, 0),
    SWITCH("512IF7FFD", pent_512_if_7ffd, 0),
    ACTION("EFF7ROMDSK", key_romdisk),
    SWITCH("EFF7_GIGASCR", eff7_gigascreen, 0),
    SWITCH("EFF7_512BW", eff7_hires, 0),
    SWITCH("EFF7_READ", eff7_read_enabled, 0),
    SWITCH("7FFD_READ", port_7ffd_readable, 0),
    SWITCH("BC_ONLY_1FFD", bc_only_1ffd, 0),
    SWITCH("Z84", z84_enabled, 0),
    ACTION("TURBO", key_turbo),
    SWITCH("CMOS", cmos_enabled, 0),
    SWITCH("CACHE", cache_enabled, 0),
    ACTION("CACHESIZE", key_cache_size),
    SWITCH("HDD", hdd_enabled, 0),
    TEXT("HDDFILE", hdd_file_name, "dump.hdd"),
    TEXT("HDDIDFILE", hdd_id_file_name, "dump.id"),
    DEC_BYTE("HDDSECS", hdd_sectors, 1, 255, 63),
    DEC_BYTE("HDDHEADS", hdd_heads, 1, 16, 16),
    SWITCH("REALHDD", real_hdd, 0),
    SWITCH("MODEM", modem_enabled, 0),
    SWITCH("UART_BUF", uart_buffered, 0),
    HEX_WORD("COM_BASE", com_base, 0, 0xFFFF, 0x3F8),
    DEC_BYTE("COM_IRQ", com_irq, 1, 12, 3),
    SWITCH("USELED", use_keyboard_leds, 0),
    SWITCH("KILLWIN", kill_windows, 0),
    SWITCH("CONFIRMEXIT", confirm_exit_enabled, 0),
    SWITCH("USEIRQ", use_irq, 0),
    SWITCH("PSGTRAP", psg_traps, 0),
    SWITCH("EXTPSG", psg_log_extended, 0),
    ACTION("SCRSHOT", key_screenshot),

    // Picture, keyboard and mouse.
    ACTION("GIGASCR_GAMMA", key_gigascreen_gamma),
    ACTION("SCAN_INTENS", key_scan_intensity),
    DEC_BYTE("JOYTYPE", joystick_type, 0, 3, 1),
    SWITCH("JOYATDF", joystick_at_df, 1),
    SWITCH("KMOUSE", kempston_mouse_enabled, 1),
    SWITCH("M_SWAP", mouse_swap_buttons, 1),

    // Sound output, sound chips and DACs.
    DEC_DWORD("WINSOUNDRATE", win_sound_rate, 22050, 96000, 44100),
    SWITCH("NOSOUND", no_sound, 0),
    SWITCH("MAXSPEED", max_speed, 0),
    ACTION("STEREO", key_stereo),
    ACTION("MUSCHIP", key_music_chip),
    SWITCH("TURBO_SOUND", turbo_sound, 0),
    SWITCH("USE_MMX", use_mmx, 0),
    SWITCH("DIGI_RES", digi_res, 0),
    SWITCH("MIC_OUT", mic_out_enabled, 0),
    SWITCH("COVOX", covox_enabled, 1),
    HEX_BYTE("COV_P", covox_port, 0, 0xFF, 0xFB),
    SWITCH("S_DRIVE", soundrive_enabled, 0),
    SWITCH("GS", gs_enabled, 0),
    SWITCH("GSHLE", gs_hle, 0),
    SWITCH("GSRESET", gs_reset_with_machine, 1),
    ACTION("GSMEM", key_gs_memory),

    // The real sound chip on the parallel port.
    SWITCH("REAL_AY", real_ay_enabled, 0),
    HEX_WORD("AY_DATA", real_ay_data_port, 0, 0xFFFF, 0x378),
    HEX_WORD("AY_RESET", real_ay_reset_line.port, 0, 0xFFFF, 0x37A),
    HEX_WORD("AY_BDIR", real_ay_bdir_line.port, 0, 0xFFFF, 0x37A),
    HEX_WORD("AY_BC1", real_ay_bc1_line.port, 0, 0xFFFF, 0x37A),
    BINARY("AY_RESET_SIGNAL", real_ay_reset_line.level, 0),
    BINARY("AY_BDIR_SIGNAL", real_ay_bdir_line.level, 0),
    BINARY("AY_BC1_SIGNAL", real_ay_bc1_line.level, 0),
    BINARY("AY_RESET_MASK", real_ay_reset_line.mask, 4),
    BINARY("AY_BDIR_MASK", real_ay_bdir_line.mask, 1),
    BINARY("AY_BC1_MASK", real_ay_bc1_line.mask, 8),
    ACTION("REAL_AY_LAYOUT", key_real_ay_layout),
    ACTION("REAL_CHIP_TYPE", key_real_chip_type),
    DEC_BYTE("AAA", real_ay_repeat, 1, 99, 1),
    {"CPUSPEED", KEY_DEC_DWORD, &cpu_speed, 1, 32767, key_cpu_speed, 100, nullptr},
    SWITCH("DIGITAL_SOUND_BUFFER", real_ay_buffered, 0),
    DEC_WORD("DSB_RATE", real_ay_buffer_rate, 444, 22222, 12000),
    SWITCH("SOFTWARE_RESET", real_ay_soft_reset, 1),
    SWITCH("READ_FROM_REAL_AY", real_ay_read_back, 0),

    // Accepted and checked, but nothing uses them.
    DEC_BYTE("SKIP_FRAMES", skip_frames, 0, 254, 0),
    DEC_BYTE("MCI_BUFFERS", mci_buffers, 2, 16, 0),
    SWITCH("RES_WINKEYB", res_winkeyb, 0),
    SWITCH("DMA_TURBO", dma_turbo, 0),
    SWITCH("ISA_TURBO", isa_turbo, 0),
    SWITCH("FORCE13", force13, 0),
    SWITCH("DMA_4XTURBO", dma_4x_turbo, 0),
    DEC_BYTE("M_WIN", mouse_window, 1, 8, 0),
    SWITCH("Z380", z380_enabled, 0),
    DEC_BYTE("VOL_MAST", volume_master, 0, 7, 255),
    DEC_BYTE("VOL_LINE", volume_line, 0, 7, 255),
    DEC_BYTE("VOL_DAC", volume_dac, 0, 7, 255),
    DEC_BYTE("VOL_FM", volume_fm, 0, 7, 255),
    DEC_BYTE("VOL_CD", volume_cd, 0, 7, 255),
    DEC_BYTE("TREBLE", volume_treble, 0, 7, 255),
    DEC_BYTE("BASS", volume_bass, 0, 7, 255),
    DEC_BYTE("M253_TIMING", m253_timing, 0, 9, 0),
    DEC_BYTE("VESADETECT", vesa_detect, 1, 2, 1),
    SWITCH("VSYNC", vsync_enabled, 0),
    ACTION("SB0SYNC", key_sb0_sync),
    DEC_WORD("HDDCYLS", hdd_cylinders, 1, 65535, 826),
    DEC_BYTE("MIC_VOL", mic_volume, 1, 10, 6),
    SWITCH("SNAPCRASH", snap_crash, 0),
    SWITCH("SLOWKEYS", slow_keys, 0),
    SWITCH("USE_MIXER", use_mixer, 1),
    SWITCH("PROFIBANK1", profi_banks[1], 0),
    SWITCH("PROFIBANK2", profi_banks[2], 0),
    SWITCH("PROFIBANK3", profi_banks[3], 0),
    SWITCH("PROFIBANK4", profi_banks[4], 0),
    SWITCH("PROFIBANK5", profi_banks[5], 0),
    SWITCH("PROFIBANK6", profi_banks[6], 0),
    SWITCH("PROFIBANK7", profi_banks[7], 0),
    DEC_BYTE("ESSDMA", ess_dma, 0, 3, 0),
    DEC_BYTE("ESSFILTER", ess_filter, 0, 255, 0),
    SWITCH("ESS_FILTER", ess_filter_on, 0),
    ACTION("ESSDETECT", key_ess_detect),
    SWITCH("WSSDETECT", wss_detect, 0),
    SWITCH("WSS_CALIBR", wss_calibrate, 0),
    DEC_BYTE("M_SENSITX", mouse_sensitivity_x, 0, 7, 1),
    DEC_BYTE("M_SENSITY", mouse_sensitivity_y, 0, 7, 1),
    DEC_BYTE("FRAMERATE", frame_rate, 0, 255, 1),

    // Replaced after the file.
    ACTION("SB_OUT", key_sound_mode),
    ACTION("VMODE", key_video_mode),
    SWITCH("PERFECT_VIDEO", perfect_video, 0),
};

// Derived from the array, so a new row is picked up by the default pass and the lookup without
// further changes.
const size_t config_key_count = sizeof(config_keys) / sizeof(config_keys[0]);

// Kinds are grouped by the size of their target, since decimal, hexadecimal and binary differ only
// in how text is read. A row's action is not called: the default of CPUSPEED sets cpu_speed to 100
// without passing it to set_real_ay_delay.
void apply_config_key_default(const ConfigKey& key) {
    switch (key.kind) {
        case KEY_SWITCH:
        case KEY_DEC_BYTE:
        case KEY_HEX_BYTE:
        case KEY_BINARY: *static_cast<uint8_t*>(key.target) = uint8_t(key.default_number); break;
        case KEY_DEC_WORD:
        case KEY_HEX_WORD: *static_cast<uint16_t*>(key.target) = uint16_t(key.default_number); break;
        case KEY_DEC_DWORD: *static_cast<uint32_t*>(key.target) = key.default_number; break;
        case KEY_TEXT:
        case KEY_PATH: *static_cast<std::string*>(key.target) = key.default_text; break;
        case KEY_ACTION: break;
    }
}

// A linear, case-sensitive search in which the first match wins, so a second row with the same
// name would never be found. The returned pointer refers to the static table and needs no release.
const ConfigKey* find_config_key(const std::string& name) {
    for (size_t i = 0; i < config_key_count; ++i)
        if (name == config_keys[i].name) return &config_keys[i];
    return nullptr;
}

// The casts trust the row's kind. min and max reach only the decimal and hexadecimal number
// parsers; the other kinds have no range to pass.
void apply_config_key(const ConfigKey& key, const ConfigLine& line) {
    switch (key.kind) {
        case KEY_SWITCH: parse_cfg_bool(line, *static_cast<uint8_t*>(key.target)); break;
        case KEY_DEC_BYTE:
            parse_cfg_dec_byte(line, *static_cast<uint8_t*>(key.target), key.min, key.max);
            break;
        case KEY_DEC_WORD:
            parse_cfg_dec_word(line, *static_cast<uint16_t*>(key.target), key.min, key.max);
            break;
        case KEY_DEC_DWORD:
            parse_cfg_dec_dword(line, *static_cast<uint32_t*>(key.target), key.min, key.max);
            break;
        case KEY_HEX_BYTE:
            parse_cfg_hex_byte(line, *static_cast<uint8_t*>(key.target), key.min, key.max);
            break;
        case KEY_HEX_WORD:
            parse_cfg_hex_word(line, *static_cast<uint16_t*>(key.target), key.min, key.max);
            break;
        case KEY_BINARY: parse_cfg_binary(line, *static_cast<uint8_t*>(key.target)); break;
        case KEY_TEXT: parse_cfg_string(line, *static_cast<std::string*>(key.target)); break;
        case KEY_PATH: parse_cfg_path(line, *static_cast<std::string*>(key.target)); break;
        case KEY_ACTION: break;
    }
    // Must stay after the switch, because key_cpu_speed expects its target to hold the new value.
    // For KEY_ACTION rows this call is the whole work.
    if (key.action) key.action(line);
}

// Needs the final values of win_sound_rate, ym_chip and turbo_sound, which is why it cannot run
// while lines are still being read. A rate of 88200 selects the 88K stereo mode, and any other
// rate the plain 16-bit one.
void apply_stereo_layout(const std::string& layout) {
    sound_mode = win_sound_rate == 88200 ? SOUND_STEREO16_88K : SOUND_STEREO16;
    uint8_t base = sound_mode == SOUND_STEREO16 ? PSG_MODES_STEREO16 : PSG_MODES_STEREO16_88K;
    // This order differs from the one in key_stereo because here the index is part of the render
    // mode number. layout_ids runs parallel to it, so the two must be changed together.
    static const char* const layouts[] = {"ACB", "ABC", "BAC"};
    static const uint8_t layout_ids[] = {STEREO_ACB, STEREO_ABC, STEREO_BAC};
    int index = find_word(layout, layouts);
    if (index >= 0) {
        // Each layout takes two neighbouring modes, the first for AY and the second for YM. ABC
        // with a YM chip gives base + 1 + 2 * 1, which is base + 3.
        key_action_routines.select_psg_render_mode(uint8_t(base + ym_chip + 2 * index));
        stereo_layout = layout_ids[index];
    }
    // Turbo Sound goes only with SOUND_STEREO16, so in practice this stops the combination of
    // TURBO_SOUND with a rate of 88200.
    if (turbo_sound && sound_mode != SOUND_STEREO16)
        fatal_error("No Turbo Sound available for this sound mode. Switch: TURBO_SOUND=NO");
    // Comes last on purpose: it overrides the render mode and layout chosen from STEREO, and
    // forces the YM chip whatever MUSCHIP said.
    if (turbo_sound) {
        key_action_routines.select_psg_render_mode(PSG_MODE_TURBO_SOUND);
        stereo_layout = STEREO_ACB;
        ym_chip = 1;
    }
}

// The existence check precedes the assignment, so a path stored here belonged to a file that was
// present at that moment. An empty name returns early and keeps the earlier path.
void set_sna_boot_file(const std::string& name) {
    if (name.empty()) return;
    if (!file_exists(name)) fatal_error("Error: Incorrect file name of SNA boot file or file dosent exist");
    sna_boot_path = host_full_path(name);
}
