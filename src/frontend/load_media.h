// Loading a media file by its kind: the one chain the command line, the
// main menu's load at the frame end and the monitor's menu go through.
// What differs between them is a MediaLoad of their own.
#pragma once
#include <cstdint>
#include <string>

enum class MediaKind : uint8_t { NONE, TRD, SCL, WAV, VOC, SNA, PRG, ACH, SIT, SP, Z80, SLT, TAP };

// The kind by a command-line argument's ending: its last four characters in
// upper case when it is longer than four (".SP": its last three, when it is
// longer than three); NONE for any other.
MediaKind media_kind_of_name(const std::string& name);
// The kind by the file browser's type, the upper-case last three characters
// of the chosen path ("SNA", ".SP", "TAP" ...), among the snapshots and tapes
// the main menu loads; NONE for any other (disk images included).
MediaKind media_kind_of_type(const std::string& type);

bool is_snapshot(MediaKind kind);
bool is_disk_image(MediaKind kind);

struct MediaLoad {
    // The machine has run (the menus, the monitor): before anything but a
    // .TAP the real chip is reset, the sound chip silenced, the DAC levels
    // zeroed, the beeper and tape-out runs closed, and the save dialog moves
    // to the snapshot folder. The command line loads before anything sounds.
    bool silence_first;
    // With silence_first: the frame's sound buffers start again too, after
    // the sound chip is silenced and before the DAC levels are zeroed (the
    // monitor's menu).
    bool restart_frame_sound;
    // Only a .TAP keeps the SLT data of an earlier snapshot, a tape sample
    // or a disk image forgets it as a snapshot does (the command line);
    // otherwise every tape keeps it (the menus).
    bool only_tap_keeps_slt;
    // The drive, 0-3, that a disk image goes into.
    uint8_t drive;
};
constexpr MediaLoad COMMAND_LINE_LOAD = {false, false, true, 0};
constexpr MediaLoad MAIN_MENU_LOAD = {true, false, false, 0};
// The monitor's "Snapshot menu"; it loads no .WAV or .VOC (it passes NONE).
constexpr MediaLoad MONITOR_MENU_LOAD = {true, true, false, 0};

// Loads `path` as `kind` through the loader of the kind; NONE loads nothing
// and changes nothing. The same for every caller:
// - a snapshot starts from paging enabled, so that the layouts that write
//   #7FFD (Z80 version 1) map their banks; only a snapshot changes it, a
//   tape never unlocks a 128K that its program locked in 48K mode;
// - a snapshot forgets the SLT data of an earlier one, an .SLT records its
//   full path; a Z80 in this system's own layout has its paging ports
//   replayed; every snapshot sets snapshot_loaded (start-up then keeps its
//   memory map);
// - a disk image asks for its buffer first.
// What the caller does around it stays its own: the command line's drive
// count, the main menu's restart of the frame's T-states and its border, the
// monitor's view. A caller that offers fewer kinds passes NONE for the rest.
// A bad file ends the program with the loader's message.
void load_media_file(const std::string& path, MediaKind kind, const MediaLoad& how);

// The loaders the chain calls. They point at the real routines; tests
// point them elsewhere to watch the calls.
struct MediaLoaders {
    void (*load_trd)(const std::string& path, uint8_t drive);
    void (*load_scl)(const std::string& path, uint8_t drive);
    void (*load_wav)(const std::string& path);
    void (*load_voc)(const std::string& path);
    void (*load_sna)(const std::string& path);
    void (*load_prg)(const std::string& path);
    void (*load_ach)(const std::string& path);
    void (*load_sit)(const std::string& path);
    void (*load_sp)(const std::string& path);
    void (*load_z80)(const std::string& path);
    void (*load_tap)(const std::string& path);
    void (*replay_paging_ports)();
};
extern MediaLoaders media_loaders;
