// The console: standard output, flushed line by line so that a reader on a
// pipe sees each line as it is written; message boxes go to standard error.
#pragma once
#include <string>

void init_host_console();
void host_write_line(const std::string& text);

// A message box with an OK button: here the caption "ERROR" becomes the
// "ERROR: " prefix of a line on standard error; an empty text shows nothing.
// Nothing waits for the user.
void host_message_box(const std::string& caption, const std::string& text);

// The quit message has no counterpart here.
inline void host_post_quit_message() {}
