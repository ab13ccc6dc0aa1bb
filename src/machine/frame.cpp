// The frame end: the General Sound card's frame, the NMI's ageing, the host
// work, the PSG recording, the one request served (menus, monitor) and the
// machine reset.
#include "machine/frame.h"

#include <cstring>

#include <string>

#include "cpu/dispatch.h"
#include "cpu/memory.h"
#include "cpu/registers.h"
#include "frontend/load_media.h"
#include "frontend/menus.h"
#include "frontend/settings.h"
#include "machine/devices.h"
#include "machine/machine_state.h"
#include "machine/paging.h"
#include "machine/ula.h"
#include "media/wd1793.h"
#include "monitor/monitor.h"
#include "monitor/monitor_state.h"
#include "platform/host_files.h"
#include "sound/dac.h"
#include "sound/gs/gs.h"
#include "sound/gs/gs_timebase.h"
#include "sound/psg.h"
#include "sound/psg_log.h"
#include "sound/real_ay.h"
#include "sound/sound_output.h"

namespace {

// ---- Frame end ----

// A busy frame has written its early records out already; whatever is
// pending goes out here, however much it is.
void write_psg_recording() {
    if (!psg_log_active) return;
    flush_psg_log_frame();
    psg_log_count = 0;
}

void serve_load_menu() {
    cpu.tstates = 0;
    selected_file.clear();
    selected_file_type.clear();
    host_change_directory(snap_dir);
    main_menu();
    if (real_ay_enabled && selected_file.empty()) restore_real_ay();
    load_menu_request = 0;
    load_selected_file();
}

// At most one request per frame end, in this order.
void serve_one_request() {
    bool monitor_due = monitor_request && !monitor_active;
    if (!load_menu_request && !monitor_due && !psg_menu_request && !trdos_menu_request) return;
    mute_all_sound();
    if (load_menu_request) {
        serve_load_menu();
        return;
    }
    if (monitor_due) {
        std::memset(scancode_state, 0, sizeof scancode_state);
        gs_monitor_request ? gs_run_monitor() : run_monitor();
        monitor_request = gs_monitor_request = 0;
    } else if (psg_menu_request) {
        psg_menu();
        psg_menu_request = 0;
    } else {
        selected_file.clear();
        selected_file_type.clear();
        host_change_directory(trd_dir);
        disk_manager();
        trdos_menu_request = 0;
    }
    if (real_ay_enabled) restore_real_ay();
}

void reset_machine() {
    plus3_rom_high = 0;
    if (gs_reset_request) {
        reset_gs();
        gs_reset_request = 0;
    }
    scorpion_rom_set = 0;
    romdisk_paged = 0;
    if (machine_model == MODEL_KAY) kay_rom_select = kay_rom_bit = 0;
    gs_hle_command = gs_hle_data = gs_hle_reply_count = 0;
    reset_requested = 0;
    nmi_request = nmi_request_age = 0;
    // Keyed on the frame switch alone: #EFF7 also changes hires_mode.
    end_profi_hires_frame();
    hires_mode = 0;
    mute_real_ay();
    clear_dac_outputs();
    reset_beeper_runs();
    restart_line_events();
    issue2_keyboard = 0;
    psg_log_count = 0;
    clear_cpu_registers();

    reset_psg_ports();
    if (real_ay_enabled) reset_real_ay();
    silence_psg();

    reset_paging_latches();
    reset_memory_map_by_submodel();
    if (machine_model == MODEL_PROFI) map_profi_start_rom();
    reset_wd1793();
    soundrive_unlocked = 0;
}

}  // namespace

uint8_t scancode_state[128];

void load_selected_file(bool from_monitor) {
    if (!selected_file.empty())
        load_media_file(selected_file, media_kind_of_type(selected_file_type),
                        from_monitor ? MONITOR_MENU_LOAD : MAIN_MENU_LOAD);
    set_border(border_colour);
}


void mute_all_sound() {
    mute_real_ay();
    mute_sound_output();
}

void end_frame() {
    if (gs_enabled && !gs_hle) {
        if (machine_model != MODEL_SINCLAIR) gs_catch_up();
        while (gs_int_count < GS_INTS_PER_FRAME) gs_step();
        // The next frame's samples follow the length in force now.
        update_gs_ring_threshold();
        sound_mode == SOUND_STEREO16_88K ? copy_gs_sound_88k() : copy_gs_sound_stereo16();
        gs_int_count = 0;
        gs_frame_mark = 0;
    }
    // Without the card's CPU nothing else settles the account.
    gs_budget = 0;

    if (nmi_request && ++nmi_request_age > 2) {
        nmi_request_age = 0;
        nmi_request = 0;
        nmi_kind = 0;
    }

    process_host_frame();

    if (!use_irq && (load_menu_request || psg_menu_request || trdos_menu_request || monitor_request))
        mute_all_sound();

    write_psg_recording();
    restart_line_events();
    serve_one_request();
    if (reset_requested && !reset_held) reset_machine();
    if (gs_enabled && !gs_hle) gs_check_breakpoints();
}
