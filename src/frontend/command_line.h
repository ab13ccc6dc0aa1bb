// The command line: media files loaded by their ending, and "-bench".
#pragma once
#include <cstdint>
#include <string>

// Loads every argument after the program name in order; an argument that is
// not recognised (a fifth disk image among them) ends the program.
void parse_command_line(int argc, const char* const* argv);

// The loaders the command line calls. They point at the real routines; tests
// point them elsewhere to watch the calls.
struct CommandLineLoaders {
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
extern CommandLineLoaders command_line_loaders;
