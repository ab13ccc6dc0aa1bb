// Stands in until the card's ED, DD and FD sets are built: every ED code
// is the 8-T-state no-op and every DD or FD code a lone prefix, so the
// byte after it runs as an instruction of its own.
#include <array>

#include "sound/gs/gs_core.h"

namespace {
constexpr std::array<GsHandler, 256> filled_with(GsHandler handler) {
    std::array<GsHandler, 256> table{};
    for (GsHandler& entry : table) entry = handler;
    return table;
}
}  // namespace

const std::array<GsHandler, 256> gs_ed_opcode_table = filled_with(gs_exec_ed_nop);
const std::array<GsHandler, 256> gs_dd_opcode_table = filled_with(gs_exec_lone_prefix);
const std::array<GsHandler, 256> gs_fd_opcode_table = filled_with(gs_exec_lone_prefix);
