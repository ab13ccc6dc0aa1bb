// The targets of the configuration keys: one global per key, and the key
// table that reaches them with each key's kind, range and built-in default
// (set_default_settings applies the defaults before the configuration file
// is read). MODEL and SB_OUT set machine_model and sound_mode of their own
// parts, GSMEM also the card's page handler, the ESS keys the globals of
// host_hardware.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "machine/machine_state.h"

struct ConfigLine;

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
extern uint8_t hdd_sectors;           // HDDSECS: sectors per track of the IDE geometry
extern uint8_t hdd_heads;             // HDDHEADS
extern uint16_t hdd_cylinders;        // HDDCYLS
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
extern uint8_t profi_banks[8];        // PROFIBANK1..7 (entry 0 is always on)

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
// STEREO as the file gave it, empty when it has none; applied after the file.
extern std::string stereo_key_text;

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
extern uint32_t cpu_speed;            // CPUSPEED (the delay itself goes to set_real_ay_delay)

// Keys that are accepted and checked but change nothing.
extern uint8_t skip_frames;           // SKIP_FRAMES
extern uint8_t mci_buffers;           // MCI_BUFFERS
extern uint8_t res_winkeyb;           // RES_WINKEYB
extern uint8_t dma_turbo;             // DMA_TURBO
extern uint8_t isa_turbo;             // ISA_TURBO
extern uint8_t force13;               // FORCE13
extern uint8_t dma_4x_turbo;          // DMA_4XTURBO
extern uint8_t mouse_window;          // M_WIN
extern uint8_t z380_enabled;          // Z380
extern uint8_t volume_master, volume_line, volume_dac, volume_fm, volume_cd;  // VOL_*
extern uint8_t volume_treble, volume_bass;  // TREBLE, BASS
extern uint8_t m253_timing;           // M253_TIMING
extern uint8_t vesa_detect;           // VESADETECT
extern uint8_t sb0_sync;              // SB0SYNC: 0 RDTSC, 1 VIDEO, 2 TIMER
extern uint8_t mic_volume;            // MIC_VOL
extern uint8_t snap_crash;            // SNAPCRASH
extern uint8_t slow_keys;             // SLOWKEYS
extern uint8_t use_mixer;             // USE_MIXER
// ESSDMA, ESSFILTER, ESS_FILTER and ESSDETECT go to ess_dma, ess_filter,
// ess_filter_on and ess_detect of frontend/host_hardware.h.
extern uint8_t wss_detect;            // WSSDETECT
extern uint8_t wss_calibrate;         // WSS_CALIBR
extern uint8_t mouse_sensitivity_x, mouse_sensitivity_y;  // M_SENSITX, M_SENSITY
extern uint8_t frame_rate;            // FRAMERATE

// The key table: how each key's value is read, where it goes and what runs.
enum ConfigKind : uint8_t {
    KEY_SWITCH,
    KEY_DEC_BYTE,
    KEY_DEC_WORD,
    KEY_DEC_DWORD,
    KEY_HEX_BYTE,
    KEY_HEX_WORD,
    KEY_BINARY,
    KEY_TEXT,
    KEY_PATH,
    KEY_ACTION,  // the action reads the value itself
};

struct ConfigKey {
    const char* name;
    ConfigKind kind;
    void* target;  // of the kind's type; none for KEY_ACTION
    uint32_t min, max;
    void (*action)(const ConfigLine& line);  // runs after the value is stored
    // The target's built-in default: a number, or the text of KEY_TEXT and
    // KEY_PATH. An action key's globals get theirs in set_default_settings.
    uint32_t default_number;
    const char* default_text;
};

extern const ConfigKey config_keys[];
extern const size_t config_key_count;

// The entry of an upper-cased key, or nullptr.
const ConfigKey* find_config_key(const std::string& name);
// The key's default into its target; nothing for an action key.
void apply_config_key_default(const ConfigKey& key);
void apply_config_key(const ConfigKey& key, const ConfigLine& line);

// After the file: the sound mode from the sample rate and the render mode
// for the STEREO layout (empty: none is chosen here), then Turbo Sound.
void apply_stereo_layout(const std::string& layout);
// The BOOT action: records the full path of the boot snapshot; empty changes
// nothing.
void set_sna_boot_file(const std::string& name);

// The routines of other parts that key actions call. They point at the real
// routines; tests point them elsewhere to watch the calls.
struct KeyActionRoutines {
    void (*load_rom_set)(const std::string& keyword, const std::string& error_message);
    void (*load_romdisk)();
    void (*load_scl_boot_file)(const std::string& name);
    void (*set_ay_layouts)(const std::string& layout);
    void (*set_emulated_chip_type)(uint8_t type);
    void (*set_real_ay_delay)(uint32_t count);
    void (*select_psg_render_mode)(uint8_t mode);
};
extern KeyActionRoutines key_action_routines;
