/*
 * Sets up the host console before handing control to run_emulator.
 */
#include "machine/startup.h"
#include "platform/host_console.h"

int main(int argc, char** argv) {
    init_host_console();
    return run_emulator(argc, argv);
}
