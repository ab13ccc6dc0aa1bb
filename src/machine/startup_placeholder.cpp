// Stands in until start-up is built.
#include "machine/startup.h"

#include "platform/host_console.h"

uint8_t* work_buffer = nullptr;
uint8_t snapshot_loaded = 0;
std::string start_dir;

// Deleting a null pointer does nothing, so this may be called twice or when no buffer was ever
// allocated.
void release_work_buffer() {
    delete[] work_buffer;
    work_buffer = nullptr;
}

int run_emulator(int, char**) {
    host_write_line("Ferroglyph: the emulated machine is not built yet; nothing to run.");
    return 0;
}
