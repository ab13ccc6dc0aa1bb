#include "frontend/command_line.h"

#include "frontend/fatal_error.h"
#include "frontend/files.h"
#include "machine/frame.h"
#include "machine/paging.h"
#include "machine/startup.h"
#include "media/disk_images.h"
#include "media/snapshots.h"
#include "media/tape.h"
#include "media/z80_snapshot.h"
#include "platform/host_files.h"

CommandLineLoaders command_line_loaders = {
    load_trd, load_scl, load_wav, load_voc, load_sna, load_prg,
    load_ach, load_sit, load_sp,  load_z80, load_tap, replay_paging_ports,
};

namespace {

constexpr uint8_t DRIVE_COUNT = 4;
constexpr uint32_t DISK_IMAGE_BYTES = 0xA6000;

// The last `n` characters in upper case, or "" when the argument is not
// longer than that.
std::string upper_ending(const std::string& arg, size_t n) {
    if (arg.size() <= n) return {};
    std::string end = arg.substr(arg.size() - n);
    for (char& c : end)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return end;
}

void forget_slt() {
    slt_loaded = 0;
    slt_path.clear();
}

void load_snapshot(void (*loader)(const std::string&), const std::string& arg) {
    forget_slt();
    loader(arg);
    snapshot_loaded = 1;
}

void load_disk(void (*loader)(const std::string&, uint8_t), const std::string& arg, uint8_t& next_drive) {
    forget_slt();
    check_free_memory(DISK_IMAGE_BYTES);
    loader(arg, next_drive);
    ++next_drive;
}

// Loads one argument by its ending; false when it is not recognised.
bool load_argument(const std::string& arg, uint8_t& next_drive) {
    const CommandLineLoaders& l = command_line_loaders;
    std::string ext = upper_ending(arg, 4);
    if (ext == ".TRD" && next_drive < DRIVE_COUNT) {
        load_disk(l.load_trd, arg, next_drive);
    } else if (ext == ".SCL" && next_drive < DRIVE_COUNT) {
        load_disk(l.load_scl, arg, next_drive);
    } else if (ext == ".WAV") {
        forget_slt();
        l.load_wav(arg);
    } else if (ext == ".VOC") {
        forget_slt();
        l.load_voc(arg);
    } else if (ext == ".SNA") {
        load_snapshot(l.load_sna, arg);
    } else if (ext == ".PRG") {
        load_snapshot(l.load_prg, arg);
    } else if (ext == ".ACH") {
        load_snapshot(l.load_ach, arg);
    } else if (ext == ".SIT") {
        load_snapshot(l.load_sit, arg);
    } else if (upper_ending(arg, 3) == ".SP") {
        load_snapshot(l.load_sp, arg);
    } else if (ext == ".Z80") {
        load_snapshot(l.load_z80, arg);
        if (replay_ports_pending) {
            l.replay_paging_ports();
            replay_ports_pending = 0;
        }
    } else if (ext == ".SLT") {
        slt_loaded = 1;
        slt_path = host_full_path(arg);
        l.load_z80(arg);
        snapshot_loaded = 1;
    } else if (ext == ".TAP") {
        // A tape keeps the SLT data of an earlier snapshot.
        l.load_tap(arg);
    } else if (arg == "-bench") {
        benchmark_mode = 1;
    } else {
        return false;
    }
    return true;
}

}  // namespace

void parse_command_line(int argc, const char* const* argv) {
    uint8_t next_drive = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (!load_argument(arg, next_drive)) fatal_error("Invalid option - " + arg);
    }
}
