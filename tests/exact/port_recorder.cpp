/*
 * Logs port traffic for the tests through the linker's symbol wrapping: calls land in the __wrap_
 * functions, which record them and skip the real layer while recording_ports is set, otherwise
 * forwarding to __real_.
 */
#include "exact/exact_fixture.h"

std::vector<PortAccess> port_accesses;
bool recording_ports = false;

extern "C" {
uint8_t __real__Z9read_portt(uint16_t port);
void __real__Z10write_portth(uint16_t port, uint8_t value);

uint8_t __wrap__Z9read_portt(uint16_t port) {
    if (!recording_ports) return __real__Z9read_portt(port);
    uint8_t value = recorded_port_value(port);
    port_accesses.push_back({false, port, value, cpu.tstates});
    return value;
}
void __wrap__Z10write_portth(uint16_t port, uint8_t value) {
    if (!recording_ports) return __real__Z10write_portth(port, value);
    port_accesses.push_back({true, port, value, cpu.tstates});
}
}
