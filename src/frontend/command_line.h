// The command line: media files by extension and "-bench".
#pragma once

// Keeps the process's arguments for parse_command_line.
void set_command_line(int argc, char** argv);
void parse_command_line();
