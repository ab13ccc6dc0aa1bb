#include "frontend/settings.h"

uint8_t beta128_enabled, trdos_traps, read_slower;
uint8_t drive_write_protect[4];
std::string sna_boot_path, snap_dir, trd_dir;
uint8_t scorpion_memory, prof512, pent_512, pent_512_if_7ffd;
uint8_t profi_banks[8];
uint8_t eff7_gigascreen, eff7_hires, eff7_read_enabled, port_7ffd_readable;
uint8_t bc_only_1ffd, z84_enabled, turbo_factor, turbo_port_switch;
uint8_t cmos_enabled, cache_enabled, cache_size;
uint8_t hdd_enabled;
std::string hdd_file_name, hdd_id_file_name;
uint8_t real_hdd, modem_enabled, uart_buffered;
uint16_t com_base;
uint8_t com_irq, use_keyboard_leds, kill_windows, confirm_exit_enabled, use_irq;
uint8_t psg_traps, psg_log_extended, screenshot_format, perfect_video, video_mode, vsync_enabled;

double gigascreen_gamma, scan_intensity;
uint8_t joystick_type, joystick_at_df, kempston_mouse_enabled, mouse_swap_buttons;

uint32_t win_sound_rate;
uint8_t no_sound, max_speed, ym_chip, turbo_sound, use_mmx, digi_res, mic_out_enabled;
uint8_t covox_enabled, covox_port, soundrive_enabled;
uint8_t gs_enabled, gs_hle, gs_reset_with_machine;
uint16_t gs_memory_size;
std::string stereo_layout_text;

uint8_t real_ay_enabled;
uint16_t real_ay_data_port;
RealAyLine real_ay_reset_line, real_ay_bdir_line, real_ay_bc1_line;
std::string real_ay_layout;
uint8_t real_chip_type, real_ay_repeat, real_ay_buffered;
uint16_t real_ay_buffer_rate;
uint8_t real_ay_soft_reset, real_ay_read_back;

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
    profi_banks[0] = 1;
    for (int g = 1; g < 8; ++g) profi_banks[g] = 0;
    eff7_gigascreen = eff7_hires = eff7_read_enabled = port_7ffd_readable = 0;
    bc_only_1ffd = z84_enabled = 0;
    turbo_factor = 2;
    turbo_port_switch = 0;
    cmos_enabled = cache_enabled = 0;
    cache_size = 16;
    hdd_enabled = 0;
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

    gigascreen_gamma = 1.5;
    scan_intensity = 0.75;
    joystick_type = 1;
    joystick_at_df = kempston_mouse_enabled = mouse_swap_buttons = 1;

    win_sound_rate = 44100;
    no_sound = max_speed = ym_chip = turbo_sound = use_mmx = digi_res = mic_out_enabled = 0;
    covox_enabled = 1;
    covox_port = 0xFB;
    soundrive_enabled = 0;
    gs_enabled = gs_hle = 0;
    gs_reset_with_machine = 1;
    gs_memory_size = 128;
    stereo_layout_text.clear();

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
}

namespace {
struct DefaultsAtLoad {
    DefaultsAtLoad() { set_default_settings(); }
} defaults_at_load;
}  // namespace
