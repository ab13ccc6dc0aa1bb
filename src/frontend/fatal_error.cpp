#include "frontend/fatal_error.h"

#include "frontend/settings.h"
#include "platform/host_console.h"
#include "sound/real_ay.h"
#include "sound/psg_log.h"

#include <cstdio>
#include <cstdlib>

static FatalErrorHook fatal_hook = nullptr;

void set_fatal_error_hook(FatalErrorHook hook) { fatal_hook = hook; }

void fatal_error(const std::string& message) {
    // The real chip would go on sounding after the process has gone.
    if (real_ay_enabled) mute_real_ay();
    if (fatal_hook) fatal_hook(message);
    host_message_box("ERROR", message);
    // The recording lives under a temporary name until it is closed. A
    // failure while closing it ends the program from in here, once.
    static bool closing = false;
    if (!closing) {
        closing = true;
        finish_psg_log();
    }
    std::fflush(nullptr);
    bool success = message.empty() || message == "F10=Quit";
    std::_Exit(success ? 0 : 1);
}

void fatal_error() { fatal_error(std::string()); }
