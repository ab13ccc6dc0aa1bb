/*
 * Sends lines to stdout and messages to stderr; init_host_console must run before the first
 * output, since setvbuf needs an unused stream.
 */
#include "platform/host_console.h"

#include <cstdio>

void init_host_console() { std::setvbuf(stdout, nullptr, _IOLBF, 0); }

void host_write_line(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

void host_message_box(const std::string& caption, const std::string& text) {
    if (text.empty()) return;
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}
