// Stands in until the command line is built.
#include "frontend/command_line.h"

#include <string>
#include <vector>

#include "machine/frame.h"

static std::vector<std::string> arguments;

void set_command_line(int argc, char** argv) { arguments.assign(argv + (argc > 0 ? 1 : 0), argv + argc); }
void parse_command_line() {
    for (const std::string& a : arguments)
        if (a == "-bench") benchmark_mode = 1;
}
