#include "frontend/settings.h"

#include "frontend/config.h"
#include "frontend/fatal_error.h"
#include "frontend/files.h"
#include "frontend/host_hardware.h"
#include "machine/rom_sets.h"
#include "media/disk_images.h"
#include "platform/host_files.h"
#include "sound/gs/gs.h"
#include "sound/psg.h"
#include "sound/real_ay.h"
#include "sound/sound_output.h"

uint8_t beta128_enabled, trdos_traps, read_slower;
uint8_t drive_write_protect[4];
std::string sna_boot_path, snap_dir, trd_dir;
uint8_t scorpion_memory, prof512, pent_512, pent_512_if_7ffd;
uint8_t eff7_gigascreen, eff7_hires, eff7_read_enabled, port_7ffd_readable;
uint8_t bc_only_1ffd, z84_enabled, turbo_factor, turbo_port_switch;
uint8_t cmos_enabled, cache_enabled, cache_size;
uint8_t hdd_enabled, hdd_sectors, hdd_heads;
uint16_t hdd_cylinders;
std::string hdd_file_name, hdd_id_file_name;
uint8_t real_hdd, modem_enabled, uart_buffered;
uint16_t com_base;
uint8_t com_irq, use_keyboard_leds, kill_windows, confirm_exit_enabled, use_irq;
uint8_t psg_traps, psg_log_extended, screenshot_format, perfect_video, video_mode, vsync_enabled;
uint8_t profi_banks[8];

double gigascreen_gamma, scan_intensity;
uint8_t joystick_type, joystick_at_df, kempston_mouse_enabled, mouse_swap_buttons;

uint32_t win_sound_rate;
uint8_t no_sound, max_speed, ym_chip, turbo_sound, use_mmx, digi_res, mic_out_enabled;
uint8_t covox_enabled, covox_port, soundrive_enabled;
uint8_t gs_enabled, gs_hle, gs_reset_with_machine;
uint16_t gs_memory_size;
std::string stereo_key_text;

uint8_t real_ay_enabled;
uint16_t real_ay_data_port;
RealAyLine real_ay_reset_line, real_ay_bdir_line, real_ay_bc1_line;
std::string real_ay_layout;
uint8_t real_chip_type, real_ay_repeat, real_ay_buffered;
uint16_t real_ay_buffer_rate;
uint8_t real_ay_soft_reset, real_ay_read_back;
uint32_t cpu_speed;

uint8_t skip_frames, mci_buffers, res_winkeyb, dma_turbo, isa_turbo, force13, dma_4x_turbo;
uint8_t mouse_window, z380_enabled;
uint8_t volume_master, volume_line, volume_dac, volume_fm, volume_cd, volume_treble, volume_bass;
uint8_t m253_timing, vesa_detect, sb0_sync, mic_volume, snap_crash, slow_keys, use_mixer;
uint8_t wss_detect, wss_calibrate;
uint8_t mouse_sensitivity_x, mouse_sensitivity_y, frame_rate;

KeyActionRoutines key_action_routines = {
    load_rom_set,   load_romdisk,           load_scl_boot_file,     set_ay_layouts,
    set_emulated_chip_type, set_real_ay_delay, select_psg_render_mode,
};

void set_default_settings() {
    machine_model = MODEL_PENTAGON;
    beta128_enabled = trdos_traps = read_slower = 0;
    for (uint8_t& p : drive_write_protect) p = 1;
    sna_boot_path.clear();
    snap_dir.clear();
    trd_dir.clear();
    scorpion_memory = 1;
    prof512 = 0;
    pent_512 = pent_512_if_7ffd = 0;
    eff7_gigascreen = eff7_hires = eff7_read_enabled = port_7ffd_readable = 0;
    romdisk_present = 0;
    bc_only_1ffd = z84_enabled = 0;
    turbo_factor = 2;
    turbo_port_switch = 0;
    cmos_enabled = cache_enabled = 0;
    cache_size = 16;
    hdd_enabled = 0;
    hdd_cylinders = 826;
    hdd_heads = 16;
    hdd_sectors = 63;
    hdd_file_name = "dump.hdd";
    hdd_id_file_name = "dump.id";
    real_hdd = modem_enabled = uart_buffered = 0;
    com_base = 0x3F8;
    com_irq = 3;
    use_keyboard_leds = kill_windows = confirm_exit_enabled = use_irq = 0;
    psg_traps = psg_log_extended = screenshot_format = 0;
    perfect_video = 0;
    video_mode = 0;
    vsync_enabled = 0;
    profi_banks[0] = 1;
    for (int i = 1; i < 8; ++i) profi_banks[i] = 0;

    gigascreen_gamma = 1.5;
    scan_intensity = 0.75;
    joystick_type = 1;
    joystick_at_df = kempston_mouse_enabled = mouse_swap_buttons = 1;

    win_sound_rate = 44100;
    sound_mode = SOUND_MONO8;
    no_sound = max_speed = ym_chip = turbo_sound = use_mmx = digi_res = mic_out_enabled = 0;
    covox_enabled = 1;
    covox_port = 0xFB;
    soundrive_enabled = 0;
    gs_enabled = gs_hle = 0;
    gs_reset_with_machine = 1;
    gs_memory_size = 128;
    stereo_key_text.clear();

    real_ay_enabled = 0;
    real_ay_data_port = 0x378;
    real_ay_reset_line = {0x37A, 0, 4};
    real_ay_bdir_line = {0x37A, 0, 1};
    real_ay_bc1_line = {0x37A, 0, 8};
    real_ay_layout = "ABC";
    real_chip_type = 1;
    real_ay_repeat = 1;
    real_ay_buffered = 0;
    real_ay_buffer_rate = 12000;
    real_ay_soft_reset = 1;
    real_ay_read_back = 0;
    cpu_speed = 100;

    skip_frames = mci_buffers = res_winkeyb = 0;
    dma_turbo = isa_turbo = force13 = dma_4x_turbo = z380_enabled = 0;
    mouse_window = 0;
    volume_master = volume_line = volume_dac = volume_fm = volume_cd = 255;
    volume_treble = volume_bass = 255;
    m253_timing = 0;
    vesa_detect = 1;
    sb0_sync = 0;
    mic_volume = 6;
    snap_crash = slow_keys = 0;
    use_mixer = 1;
    set_ess_defaults();
    wss_detect = wss_calibrate = 0;
    mouse_sensitivity_x = mouse_sensitivity_y = 1;
    frame_rate = 1;
}

namespace {

struct DefaultsAtLoad {
    DefaultsAtLoad() { set_default_settings(); }
} defaults_at_load;

// The index of `value` in a word list, or -1.
template <size_t N>
int find_word(const std::string& value, const char* const (&words)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (value == words[i]) return int(i);
    return -1;
}

void key_model(const ConfigLine& line) {
    static const char* const models[] = {"KAY", "128K", "48K", "KOM~", "16K",
                                         "+2",  "+3",   "PENT", "SCORP", "PROF"};
    std::string message = line.error_prefix + "unknown Spectrum model" + line.line_suffix;
    if (find_word(line.value, models) < 0) fatal_error(message);
    key_action_routines.load_rom_set(line.value, message);
}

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

void key_scorpion_memory(const ConfigLine& line) {
    switch (line.number) {
        case 256: scorpion_memory = 1; break;
        case 512: scorpion_memory = 5; break;
        case 1024: scorpion_memory = 7; break;
        default: fail_config_line(line, "wrong SCORPMEM set,");
    }
}

void key_prof512(const ConfigLine& line) {
    uint8_t half;
    parse_cfg_dec_byte(line, half, 1, 2);
    prof512 = uint8_t(half - 1);
}

void key_romdisk(const ConfigLine& line) {
    if (line.switch_value == 1) key_action_routines.load_romdisk();
}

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

void key_screenshot(const ConfigLine& line) {
    static const char* const formats[] = {"BMP", "SCR"};
    int f = find_word(line.value, formats);
    if (f < 0) fail_config_line(line, "unknown snapshot type,");
    screenshot_format = uint8_t(f);
}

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

void key_stereo(const ConfigLine& line) {
    static const char* const layouts[] = {"ABC", "ACB", "BAC"};
    if (find_word(line.value, layouts) < 0) fail_config_line(line, "unknown stereo layout,");
    stereo_key_text = line.value;
    key_action_routines.set_ay_layouts(line.value);
}

void key_music_chip(const ConfigLine& line) {
    static const char* const chips[] = {"AY", "YM"};
    int chip = find_word(line.value, chips);
    if (chip < 0) fail_config_line(line, "unknown music chip type,");
    ym_chip = uint8_t(chip);
    key_action_routines.set_emulated_chip_type(ym_chip);
}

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
    for (int port = 0x00; port <= 0xF0; port += 0x10) gs_out_port_handlers[port] = handler;
}

// Three letters, each of A, B and C once, in either case.
void key_real_ay_layout(const ConfigLine& line) {
    std::string layout;
    parse_cfg_string(line, layout);
    bool ok = layout.size() == 3;
    unsigned seen = 0;
    for (size_t i = 0; ok && i < 3; ++i) {
        char c = char(layout[i] & 0xDF);
        ok = c >= 'A' && c <= 'C' && !(seen & (1u << (c - 'A')));
        seen |= 1u << ((c - 'A') & 7);
        layout[i] = c;
    }
    if (!ok) fail_config_line(line, "bad AY layout definition,");
    real_ay_layout = layout;
}

void key_real_chip_type(const ConfigLine& line) {
    std::string type;
    parse_cfg_string(line, type);
    real_chip_type = (!type.empty() && (type[0] == 'Y' || type[0] == 'y')) ? 1 : 0;
}

void key_cpu_speed(const ConfigLine&) { key_action_routines.set_real_ay_delay(cpu_speed); }

void key_sb0_sync(const ConfigLine& line) {
    static const char* const methods[] = {"RDTSC", "VIDEO", "TIMER"};
    int m = find_word(line.value, methods);
    if (m < 0) fail_config_line(line, "unknown sync method,");
    sb0_sync = uint8_t(m);
}

void key_ess_detect(const ConfigLine& line) {
    if (line.switch_value == 0xFF) fail_config_line(line, "incorrect value,");
    ess_detect = line.switch_value;
}

void key_sound_mode(const ConfigLine& line) {
    uint8_t mode = uint8_t(line.number);
    if (!(mode <= 4 || mode == 6 || mode == 7 || mode == 32 || mode == 64 || mode == 128))
        fail_config_line(line, "unknown sound mode,");
    sound_mode = mode;
}

void key_video_mode(const ConfigLine& line) {
    uint32_t mode = line.number;
    if (!(mode <= 16 || (mode >= 253 && mode <= 255))) fail_config_line(line, "unknown video mode,");
    video_mode = uint8_t(mode);
}

}  // namespace

#define SWITCH(name, target) {name, KEY_SWITCH, &(target), 0, 0, nullptr}
#define DEC_BYTE(name, target, lo, hi) {name, KEY_DEC_BYTE, &(target), lo, hi, nullptr}
#define DEC_WORD(name, target, lo, hi) {name, KEY_DEC_WORD, &(target), lo, hi, nullptr}
#define DEC_DWORD(name, target, lo, hi) {name, KEY_DEC_DWORD, &(target), lo, hi, nullptr}
#define HEX_BYTE(name, target, lo, hi) {name, KEY_HEX_BYTE, &(target), lo, hi, nullptr}
#define HEX_WORD(name, target, lo, hi) {name, KEY_HEX_WORD, &(target), lo, hi, nullptr}
#define BINARY(name, target) {name, KEY_BINARY, &(target), 0, 0, nullptr}
#define TEXT(name, target) {name, KEY_TEXT, &(target), 0, 0, nullptr}
#define PATH(name, target) {name, KEY_PATH, &(target), 0, 0, nullptr}
#define ACTION(name, action) {name, KEY_ACTION, nullptr, 0, 0, action}

const ConfigKey config_keys[] = {
    // Machine and media.
    ACTION("MODEL", key_model),
    SWITCH("BETA128", beta128_enabled),
    SWITCH("TRDOSTRAP", trdos_traps),
    SWITCH("READSLOWER", read_slower),
    ACTION("WR_PROT", key_write_protect),
    ACTION("SCLBOOT", key_scl_boot),
    ACTION("BOOT", key_boot),
    PATH("SNAPDIR", snap_dir),
    PATH("TRD_DIR", trd_dir),
    ACTION("SCORPMEM", key_scorpion_memory),
    ACTION("PROF512", key_prof512),
    SWITCH("PENT_512", pent_512),
    SWITCH("512IF7FFD", pent_512_if_7ffd),
    ACTION("EFF7ROMDSK", key_romdisk),
    SWITCH("EFF7_GIGASCR", eff7_gigascreen),
    SWITCH("EFF7_512BW", eff7_hires),
    SWITCH("EFF7_READ", eff7_read_enabled),
    SWITCH("7FFD_READ", port_7ffd_readable),
    SWITCH("BC_ONLY_1FFD", bc_only_1ffd),
    SWITCH("Z84", z84_enabled),
    ACTION("TURBO", key_turbo),
    SWITCH("CMOS", cmos_enabled),
    SWITCH("CACHE", cache_enabled),
    ACTION("CACHESIZE", key_cache_size),
    SWITCH("HDD", hdd_enabled),
    TEXT("HDDFILE", hdd_file_name),
    TEXT("HDDIDFILE", hdd_id_file_name),
    DEC_BYTE("HDDSECS", hdd_sectors, 1, 255),
    DEC_BYTE("HDDHEADS", hdd_heads, 1, 16),
    SWITCH("REALHDD", real_hdd),
    SWITCH("MODEM", modem_enabled),
    SWITCH("UART_BUF", uart_buffered),
    HEX_WORD("COM_BASE", com_base, 0, 0xFFFF),
    DEC_BYTE("COM_IRQ", com_irq, 1, 12),
    SWITCH("USELED", use_keyboard_leds),
    SWITCH("KILLWIN", kill_windows),
    SWITCH("CONFIRMEXIT", confirm_exit_enabled),
    SWITCH("USEIRQ", use_irq),
    SWITCH("PSGTRAP", psg_traps),
    SWITCH("EXTPSG", psg_log_extended),
    ACTION("SCRSHOT", key_screenshot),

    // Picture, keyboard and mouse.
    ACTION("GIGASCR_GAMMA", key_gigascreen_gamma),
    ACTION("SCAN_INTENS", key_scan_intensity),
    DEC_BYTE("JOYTYPE", joystick_type, 0, 3),
    SWITCH("JOYATDF", joystick_at_df),
    SWITCH("KMOUSE", kempston_mouse_enabled),
    SWITCH("M_SWAP", mouse_swap_buttons),

    // Sound output, sound chips and DACs.
    DEC_DWORD("WINSOUNDRATE", win_sound_rate, 22050, 96000),
    SWITCH("NOSOUND", no_sound),
    SWITCH("MAXSPEED", max_speed),
    ACTION("STEREO", key_stereo),
    ACTION("MUSCHIP", key_music_chip),
    SWITCH("TURBO_SOUND", turbo_sound),
    SWITCH("USE_MMX", use_mmx),
    SWITCH("DIGI_RES", digi_res),
    SWITCH("MIC_OUT", mic_out_enabled),
    SWITCH("COVOX", covox_enabled),
    HEX_BYTE("COV_P", covox_port, 0, 0xFF),
    SWITCH("S_DRIVE", soundrive_enabled),
    SWITCH("GS", gs_enabled),
    SWITCH("GSHLE", gs_hle),
    SWITCH("GSRESET", gs_reset_with_machine),
    ACTION("GSMEM", key_gs_memory),

    // The real sound chip on the parallel port.
    SWITCH("REAL_AY", real_ay_enabled),
    HEX_WORD("AY_DATA", real_ay_data_port, 0, 0xFFFF),
    HEX_WORD("AY_RESET", real_ay_reset_line.port, 0, 0xFFFF),
    HEX_WORD("AY_BDIR", real_ay_bdir_line.port, 0, 0xFFFF),
    HEX_WORD("AY_BC1", real_ay_bc1_line.port, 0, 0xFFFF),
    BINARY("AY_RESET_SIGNAL", real_ay_reset_line.level),
    BINARY("AY_BDIR_SIGNAL", real_ay_bdir_line.level),
    BINARY("AY_BC1_SIGNAL", real_ay_bc1_line.level),
    BINARY("AY_RESET_MASK", real_ay_reset_line.mask),
    BINARY("AY_BDIR_MASK", real_ay_bdir_line.mask),
    BINARY("AY_BC1_MASK", real_ay_bc1_line.mask),
    ACTION("REAL_AY_LAYOUT", key_real_ay_layout),
    ACTION("REAL_CHIP_TYPE", key_real_chip_type),
    DEC_BYTE("AAA", real_ay_repeat, 1, 99),
    {"CPUSPEED", KEY_DEC_DWORD, &cpu_speed, 1, 32767, key_cpu_speed},
    SWITCH("DIGITAL_SOUND_BUFFER", real_ay_buffered),
    DEC_WORD("DSB_RATE", real_ay_buffer_rate, 444, 22222),
    SWITCH("SOFTWARE_RESET", real_ay_soft_reset),
    SWITCH("READ_FROM_REAL_AY", real_ay_read_back),

    // Accepted and checked, but nothing uses them.
    DEC_BYTE("SKIP_FRAMES", skip_frames, 0, 254),
    DEC_BYTE("MCI_BUFFERS", mci_buffers, 2, 16),
    SWITCH("RES_WINKEYB", res_winkeyb),
    SWITCH("DMA_TURBO", dma_turbo),
    SWITCH("ISA_TURBO", isa_turbo),
    SWITCH("FORCE13", force13),
    SWITCH("DMA_4XTURBO", dma_4x_turbo),
    DEC_BYTE("M_WIN", mouse_window, 1, 8),
    SWITCH("Z380", z380_enabled),
    DEC_BYTE("VOL_MAST", volume_master, 0, 7),
    DEC_BYTE("VOL_LINE", volume_line, 0, 7),
    DEC_BYTE("VOL_DAC", volume_dac, 0, 7),
    DEC_BYTE("VOL_FM", volume_fm, 0, 7),
    DEC_BYTE("VOL_CD", volume_cd, 0, 7),
    DEC_BYTE("TREBLE", volume_treble, 0, 7),
    DEC_BYTE("BASS", volume_bass, 0, 7),
    DEC_BYTE("M253_TIMING", m253_timing, 0, 9),
    DEC_BYTE("VESADETECT", vesa_detect, 1, 2),
    SWITCH("VSYNC", vsync_enabled),
    ACTION("SB0SYNC", key_sb0_sync),
    DEC_WORD("HDDCYLS", hdd_cylinders, 1, 65535),
    DEC_BYTE("MIC_VOL", mic_volume, 1, 10),
    SWITCH("SNAPCRASH", snap_crash),
    SWITCH("SLOWKEYS", slow_keys),
    SWITCH("USE_MIXER", use_mixer),
    SWITCH("PROFIBANK1", profi_banks[1]),
    SWITCH("PROFIBANK2", profi_banks[2]),
    SWITCH("PROFIBANK3", profi_banks[3]),
    SWITCH("PROFIBANK4", profi_banks[4]),
    SWITCH("PROFIBANK5", profi_banks[5]),
    SWITCH("PROFIBANK6", profi_banks[6]),
    SWITCH("PROFIBANK7", profi_banks[7]),
    DEC_BYTE("ESSDMA", ess_dma, 0, 3),
    DEC_BYTE("ESSFILTER", ess_filter, 0, 255),
    SWITCH("ESS_FILTER", ess_filter_on),
    ACTION("ESSDETECT", key_ess_detect),
    SWITCH("WSSDETECT", wss_detect),
    SWITCH("WSS_CALIBR", wss_calibrate),
    DEC_BYTE("M_SENSITX", mouse_sensitivity_x, 0, 7),
    DEC_BYTE("M_SENSITY", mouse_sensitivity_y, 0, 7),
    DEC_BYTE("FRAMERATE", frame_rate, 0, 255),

    // Replaced after the file.
    ACTION("SB_OUT", key_sound_mode),
    ACTION("VMODE", key_video_mode),
    SWITCH("PERFECT_VIDEO", perfect_video),
};

const size_t config_key_count = sizeof(config_keys) / sizeof(config_keys[0]);

const ConfigKey* find_config_key(const std::string& name) {
    for (size_t i = 0; i < config_key_count; ++i)
        if (name == config_keys[i].name) return &config_keys[i];
    return nullptr;
}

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
    if (key.action) key.action(line);
}

void apply_stereo_layout(const std::string& layout) {
    sound_mode = win_sound_rate == 88200 ? SOUND_STEREO16_88K : SOUND_STEREO16;
    uint8_t base = sound_mode == SOUND_STEREO16 ? 2 : 14;
    static const char* const layouts[] = {"ACB", "ABC", "BAC"};
    static const uint8_t layout_ids[] = {STEREO_ACB, STEREO_ABC, STEREO_BAC};
    int index = find_word(layout, layouts);
    if (index >= 0) {
        key_action_routines.select_psg_render_mode(uint8_t(base + ym_chip + 2 * index));
        stereo_layout = layout_ids[index];
    }
    if (turbo_sound && sound_mode != SOUND_STEREO16)
        fatal_error("No Turbo Sound available for this sound mode. Switch: TURBO_SOUND=NO");
    if (turbo_sound) {
        key_action_routines.select_psg_render_mode(26);
        stereo_layout = STEREO_ACB;
        ym_chip = 1;
    }
}

void set_sna_boot_file(const std::string& name) {
    if (name.empty()) return;
    if (!file_exists(name)) fatal_error("Error: Incorrect file name of SNA boot file or file dosent exist");
    sna_boot_path = host_full_path(name);
}
