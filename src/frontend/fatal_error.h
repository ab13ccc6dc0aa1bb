// The one way the program ends on an error or a quit request.
#pragma once
#include <string>

// Shows "ERROR: " + message on standard error (nothing for an empty message)
// and ends the process: exit code 0 for "F10=Quit" and the empty message of
// a quit, 1 for every other message. Before it ends, the real AY chip is
// muted when REAL_AY is on and a running PSG recording is closed, so it
// lands under its name; nothing else runs.
[[noreturn]] void fatal_error(const std::string& message);
[[noreturn]] void fatal_error();

// Tests install a hook that throws; it is called instead of ending the
// process. A hook that returns still ends the process.
using FatalErrorHook = void (*)(const std::string& message);
void set_fatal_error_hook(FatalErrorHook hook);
