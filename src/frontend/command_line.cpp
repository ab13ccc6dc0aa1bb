/*
 * Walks the arguments in order, sets the benchmark flag or loads a media file for each, and stops
 * the program at the first one refused.
 */
#include "frontend/command_line.h"

#include <string>

#include "frontend/fatal_error.h"
#include "frontend/load_media.h"
#include "machine/frame.h"

namespace {

constexpr uint8_t DRIVE_COUNT = 4;

// Loads one argument by its ending; false when it is not recognised.
bool load_argument(const std::string& arg, uint8_t& next_drive) {
    if (arg == "-bench") {
        benchmark_mode = 1;
        return true;
    }
    MediaKind kind = media_kind_of_name(arg);
    // next_drive counts disk images alone, so drives 0 to 3 fill in order and a fifth image is
    // refused before loading.
    if (kind == MediaKind::NONE || (is_disk_image(kind) && next_drive >= DRIVE_COUNT)) return false;
    MediaLoad how = COMMAND_LINE_LOAD;
    how.drive = next_drive;
    load_media_file(arg, kind, how);
    if (is_disk_image(kind)) ++next_drive;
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
