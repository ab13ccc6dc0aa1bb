// The targets of the configuration keys: one global per key, with the
// built-in default that set_default_settings gives it before the
// configuration file is read.
#pragma once
#include <cstdint>
#include <string>

#include "machine/machine_state.h"

void set_default_settings();

// Machine and media.
extern uint8_t beta128_enabled;       // BETA128
extern uint8_t trdos_traps;           // TRDOSTRAP
extern uint8_t read_slower;           // READSLOWER
extern uint8_t drive_write_protect[4];  // WR_PROT
extern std::string sna_boot_path;     // BOOT
extern std::string snap_dir;          // SNAPDIR
extern std::string trd_dir;           // TRD_DIR
extern uint8_t scorpion_memory;       // SCORPMEM: 1, 5 or 7
extern uint8_t prof512;               // PROF512 - 1
extern uint8_t pent_512;              // PENT_512
extern uint8_t pent_512_if_7ffd;      // 512IF7FFD
extern uint8_t profi_banks[8];        // PROFIBANK1..PROFIBANK7 (entry 0 always on)
extern uint8_t eff7_gigascreen;       // EFF7_GIGASCR
extern uint8_t eff7_hires;            // EFF7_512BW
extern uint8_t eff7_read_enabled;     // EFF7_READ
extern uint8_t port_7ffd_readable;    // 7FFD_READ
extern uint8_t bc_only_1ffd;          // BC_ONLY_1FFD
extern uint8_t z84_enabled;           // Z84
extern uint8_t turbo_factor;          // TURBO
extern uint8_t turbo_port_switch;     // TURBO 0 or 1
extern uint8_t cmos_enabled;          // CMOS
extern uint8_t cache_enabled;         // CACHE
extern uint8_t cache_size;            // CACHESIZE
extern uint8_t hdd_enabled;           // HDD
extern std::string hdd_file_name;     // HDDFILE
extern std::string hdd_id_file_name;  // HDDIDFILE
extern uint8_t real_hdd;              // REALHDD
extern uint8_t modem_enabled;         // MODEM
extern uint8_t uart_buffered;         // UART_BUF
extern uint16_t com_base;             // COM_BASE
extern uint8_t com_irq;               // COM_IRQ
extern uint8_t use_keyboard_leds;     // USELED
extern uint8_t kill_windows;          // KILLWIN
extern uint8_t confirm_exit_enabled;  // CONFIRMEXIT
extern uint8_t use_irq;               // USEIRQ
extern uint8_t psg_traps;             // PSGTRAP
extern uint8_t psg_log_extended;      // EXTPSG
extern uint8_t screenshot_format;     // SCRSHOT: 0 BMP, 1 SCR
extern uint8_t perfect_video;         // PERFECT_VIDEO (replaced after the file)
extern uint8_t video_mode;            // VMODE (replaced after the file)
extern uint8_t vsync_enabled;         // VSYNC

// Picture, keyboard and mouse.
extern double gigascreen_gamma;       // GIGASCR_GAMMA
extern double scan_intensity;         // SCAN_INTENS
extern uint8_t joystick_type;         // JOYTYPE
extern uint8_t joystick_at_df;        // JOYATDF
extern uint8_t kempston_mouse_enabled;  // KMOUSE
extern uint8_t mouse_swap_buttons;    // M_SWAP

// Sound output, sound chips and DACs.
extern uint32_t win_sound_rate;       // WINSOUNDRATE
extern uint8_t no_sound;              // NOSOUND
extern uint8_t max_speed;             // MAXSPEED
extern uint8_t ym_chip;               // MUSCHIP: 1 YM2149, 0 AY-3-8910
extern uint8_t turbo_sound;           // TURBO_SOUND
extern uint8_t use_mmx;               // USE_MMX
extern uint8_t digi_res;              // DIGI_RES
extern uint8_t mic_out_enabled;       // MIC_OUT
extern uint8_t covox_enabled;         // COVOX
extern uint8_t covox_port;            // COV_P
extern uint8_t soundrive_enabled;     // S_DRIVE
extern uint8_t gs_enabled;            // GS
extern uint8_t gs_hle;                // GSHLE
extern uint8_t gs_reset_with_machine; // GSRESET
extern uint16_t gs_memory_size;       // GSMEM
extern std::string stereo_layout_text;  // STEREO, empty when the file has none

// The real sound chip on the parallel port.
struct RealAyLine {
    uint16_t port;
    uint8_t level;
    uint8_t mask;
};
extern uint8_t real_ay_enabled;       // REAL_AY
extern uint16_t real_ay_data_port;    // AY_DATA
extern RealAyLine real_ay_reset_line; // AY_RESET, AY_RESET_SIGNAL, AY_RESET_MASK
extern RealAyLine real_ay_bdir_line;  // AY_BDIR ...
extern RealAyLine real_ay_bc1_line;   // AY_BC1 ...
extern std::string real_ay_layout;    // REAL_AY_LAYOUT
extern uint8_t real_chip_type;        // REAL_CHIP_TYPE: 1 YM
extern uint8_t real_ay_repeat;        // AAA
extern uint8_t real_ay_buffered;      // DIGITAL_SOUND_BUFFER
extern uint16_t real_ay_buffer_rate;  // DSB_RATE
extern uint8_t real_ay_soft_reset;    // SOFTWARE_RESET
extern uint8_t real_ay_read_back;     // READ_FROM_REAL_AY
