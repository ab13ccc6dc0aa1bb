/*
 * Turns a file name or browser type into a MediaKind and loads the file through the table of
 * loader pointers. load_media_file first silences the sound if the caller asks, then enables
 * paging for snapshots, settles the SLT state, calls the loader and finally marks a snapshot as
 * loaded. That order matters because the loaders work on the machine state prepared before them.
 */
#include "frontend/load_media.h"

#include "frontend/files.h"
#include "frontend/menus.h"
#include "frontend/settings.h"
#include "machine/frame.h"
#include "machine/paging.h"
#include "machine/startup.h"
#include "media/disk_images.h"
#include "media/snapshots.h"
#include "media/tape.h"
#include "media/z80_snapshot.h"
#include "platform/host_files.h"
#include "sound/dac.h"
#include "sound/real_ay.h"
#include "sound/sound_output.h"

MediaLoaders media_loaders = {
    load_trd, load_scl, load_wav, load_voc, load_sna, load_prg,
    load_ach, load_sit, load_sp,  load_z80, load_tap, replay_paging_ports,
};

namespace {

constexpr uint32_t DISK_IMAGE_BYTES = 0xA6000;

struct KindName {
    const char* text;
    MediaKind kind;
};

// In the order the command line tests them.
constexpr KindName ARGUMENT_ENDINGS[] = {
    {".TRD", MediaKind::TRD}, {".SCL", MediaKind::SCL}, {".WAV", MediaKind::WAV}, {".VOC", MediaKind::VOC},
    {".SNA", MediaKind::SNA}, {".PRG", MediaKind::PRG}, {".ACH", MediaKind::ACH}, {".SIT", MediaKind::SIT},
    {".SP", MediaKind::SP},   {".Z80", MediaKind::Z80}, {".SLT", MediaKind::SLT}, {".TAP", MediaKind::TAP},
};
constexpr KindName BROWSER_TYPES[] = {
    {"SNA", MediaKind::SNA}, {".SP", MediaKind::SP}, {"PRG", MediaKind::PRG}, {"ACH", MediaKind::ACH},
    {"SIT", MediaKind::SIT}, {"Z80", MediaKind::Z80}, {"SLT", MediaKind::SLT}, {"TAP", MediaKind::TAP},
    {"VOC", MediaKind::VOC}, {"WAV", MediaKind::WAV},
};

// The last `n` characters in upper case, or "" when the name is not
// longer than that.
std::string upper_ending(const std::string& name, size_t n) {
    // A bare ending is not a file name with that ending: ".trd" gives "", while "a.trd" gives
    // ".TRD".
    if (name.size() <= n) return {};
    std::string end = name.substr(name.size() - n);
    for (char& c : end)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return end;
}

void forget_slt() {
    slt_loaded = 0;
    slt_path.clear();
}

void silence_before_load(const MediaLoad& how) {
    if (real_ay_enabled) reset_real_ay();
    silence_psg();
    if (how.restart_frame_sound) reset_frame_sound_buffers();
    covox_level = 0;
    for (uint8_t& l : soundrive_levels) l = 0;
    reset_beeper_runs();
    save_dir = snap_dir;
}

// The SLT state is cleared before the loader runs, so a loader doesn't start with the path of an
// earlier snapshot still set.
void load_snapshot(void (*loader)(const std::string&), const std::string& path) {
    forget_slt();
    loader(path);
}

}  // namespace

MediaKind media_kind_of_name(const std::string& name) {
    for (const KindName& k : ARGUMENT_ENDINGS) {
        std::string text = k.text;
        // The length follows the ending under test, so "GAME.SP" is compared as "E.SP" with the
        // four-character endings and as ".SP" with the short one.
        if (upper_ending(name, text.size()) == text) return k.kind;
    }
    return MediaKind::NONE;
}

MediaKind media_kind_of_type(const std::string& type) {
    for (const KindName& k : BROWSER_TYPES)
        if (type == k.text) return k.kind;
    return MediaKind::NONE;
}

bool is_snapshot(MediaKind kind) {
    switch (kind) {
    case MediaKind::SNA:
    case MediaKind::PRG:
    case MediaKind::ACH:
    case MediaKind::SIT:
    case MediaKind::SP:
    case MediaKind::Z80:
    case MediaKind::SLT: return true;
    default: return false;
    }
}

bool is_disk_image(MediaKind kind) { return kind == MediaKind::TRD || kind == MediaKind::SCL; }

void load_media_file(const std::string& path, MediaKind kind, const MediaLoad& how) {
    if (kind == MediaKind::NONE) return;
    // A .TAP skips the whole step, so save_dir and the DAC levels also stay as they are for it.
    if (how.silence_first && kind != MediaKind::TAP) silence_before_load(how);
    if (is_snapshot(kind)) paging_enabled = 1;
    // The table is read at the time of the call, so pointers that a test has replaced take effect
    // here.
    const MediaLoaders& l = media_loaders;
    switch (kind) {
    case MediaKind::TRD:
    case MediaKind::SCL:
        if (how.only_tap_keeps_slt) forget_slt();
        check_free_memory(DISK_IMAGE_BYTES);
        (kind == MediaKind::TRD ? l.load_trd : l.load_scl)(path, how.drive);
        break;
    case MediaKind::WAV:
    case MediaKind::VOC:
        if (how.only_tap_keeps_slt) forget_slt();
        (kind == MediaKind::WAV ? l.load_wav : l.load_voc)(path);
        break;
    case MediaKind::SNA: load_snapshot(l.load_sna, path); break;
    case MediaKind::PRG: load_snapshot(l.load_prg, path); break;
    case MediaKind::ACH: load_snapshot(l.load_ach, path); break;
    case MediaKind::SIT: load_snapshot(l.load_sit, path); break;
    case MediaKind::SP: load_snapshot(l.load_sp, path); break;
    case MediaKind::Z80:
        load_snapshot(l.load_z80, path);
        // Cleared after the replay, so the same request isn't carried out again on the next load.
        if (replay_ports_pending) {
            l.replay_paging_ports();
            replay_ports_pending = 0;
        }
        break;
    case MediaKind::SLT:
        // .SLT and .Z80 share load_z80, so the flag and the full path are set before the call; a
        // plain .Z80 arrives there with both cleared.
        slt_loaded = 1;
        slt_path = host_full_path(path);
        l.load_z80(path);
        break;
    case MediaKind::TAP: l.load_tap(path); break;
    // Already turned away at the top; listed so that the switch names each kind.
    case MediaKind::NONE: break;
    }
    // Set after the loader has returned, so a load that ends in an error doesn't mark a snapshot
    // as loaded.
    if (is_snapshot(kind)) snapshot_loaded = 1;
}
