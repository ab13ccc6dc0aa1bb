// The command line: media files loaded by their ending, and "-bench".
#pragma once

// Loads every argument after the program name in order, each through
// load_media_file (frontend/load_media.h); an argument that is not
// recognised (a fifth disk image among them) ends the program.
void parse_command_line(int argc, const char* const* argv);
