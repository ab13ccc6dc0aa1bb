// Direct access to the host's I/O ports, for the options that drive real PC
// hardware. Access is granted by the kernel (ioperm) and only asked for at
// start-up when such an option is on. The PC's interrupt controllers,
// keyboard controller, IDE channels and PCI configuration ports are never
// touched, whatever the caller asks; every wait on a port is bounded.
#pragma once
#include <cstdint>
#include <string>

class HostPortBackend {
public:
    virtual ~HostPortBackend() = default;
    // Asks for access to ports first .. first + count - 1; false (with the
    // reason in `error`) when the host refuses.
    virtual bool acquire(uint16_t first, uint16_t count, std::string& error) = 0;
    virtual uint8_t in8(uint16_t port) = 0;
    virtual uint16_t in16(uint16_t port) = 0;
    virtual void out8(uint16_t port, uint8_t value) = 0;
    virtual void out16(uint16_t port, uint16_t value) = 0;
    virtual void out32(uint16_t port, uint32_t value) = 0;
};

// The backend in use: the real one on x86 Linux unless a test installs a fake.
HostPortBackend& host_port_backend();
void set_host_port_backend(HostPortBackend* backend);  // nullptr: the real one

// True for the ports that must never be touched.
bool host_port_forbidden(uint16_t port);

// Access through the guard: forbidden ports read 0xFF and ignore writes
// (with one warning on standard error).
bool host_ports_acquire(uint16_t first, uint16_t count, std::string& error);
uint8_t host_port_in8(uint16_t port);
uint16_t host_port_in16(uint16_t port);
void host_port_out8(uint16_t port, uint8_t value);
void host_port_out16(uint16_t port, uint16_t value);
void host_port_out32(uint16_t port, uint32_t value);

// Polls until (in8(port) & mask) == value, for at most `timeout_ms`
// milliseconds of host time; false (and one warning per `what`) on time-out.
bool host_port_wait(uint16_t port, uint8_t mask, uint8_t value, const char* what,
                    unsigned timeout_ms = 10);
