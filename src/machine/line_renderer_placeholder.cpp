// Stands in until the scan-line renderer is built.
#include "machine/video.h"

namespace {
void render_nothing() {}
}  // namespace

void (*line_renderer)() = render_nothing;
