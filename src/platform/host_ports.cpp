/*
 * Passes port reads, writes and access requests to a replaceable backend after testing the port
 * number against a fixed list of refused ones. host_ports_acquire has to succeed first, since on
 * x86 Linux an in or out instruction without permission faults. The access functions repeat the
 * test themselves, whatever was acquired. The backend pointer and the sets of issued warnings are
 * shared state without locking.
 */
#include "platform/host_ports.h"

#include "platform/host_clock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__))
#include <sys/io.h>
#define FG_HAVE_PORT_IO 1
#endif

namespace {

class RealHostPorts final : public HostPortBackend {
public:
    bool acquire(uint16_t first, uint16_t count, std::string& error) override {
#ifdef FG_HAVE_PORT_IO
        // ioperm grants the range to the calling thread, so threads already running do not gain
        // it.
        if (::ioperm(first, count, 1) == 0) return true;
        error = std::strerror(errno);
        return false;
#else
        (void)first;
        (void)count;
        error = "direct port access is not available on this processor";
        return false;
#endif
    }
#ifdef FG_HAVE_PORT_IO
    uint8_t in8(uint16_t port) override { return ::inb(port); }
    uint16_t in16(uint16_t port) override { return ::inw(port); }
    // The sys/io.h output calls take the value first and the port second.
    void out8(uint16_t port, uint8_t value) override { ::outb(value, port); }
    void out16(uint16_t port, uint16_t value) override { ::outw(value, port); }
    void out32(uint16_t port, uint32_t value) override { ::outl(value, port); }
#else
    uint8_t in8(uint16_t) override { return 0xFF; }
    uint16_t in16(uint16_t) override { return 0xFFFF; }
    void out8(uint16_t, uint8_t) override {}
    void out16(uint16_t, uint16_t) override {}
    void out32(uint16_t, uint32_t) override {}
#endif
};

RealHostPorts real_ports;
HostPortBackend* current_backend = &real_ports;

void warn_forbidden(uint16_t port) {
    static std::set<uint16_t> warned;
    // insert reports true only when the port is new to the set, which reads and writes share, so
    // polling a refused port prints one line.
    if (warned.insert(port).second)
        std::fprintf(stderr, "warning: host port %04X is not used by this emulator; access ignored\n", port);
}

}  // namespace

HostPortBackend& host_port_backend() { return *current_backend; }
// Only the pointer is kept and nothing here deletes it, so an installed backend must outlive its
// use.
void set_host_port_backend(HostPortBackend* backend) { current_backend = backend ? backend : &real_ports; }

bool host_port_forbidden(uint16_t port) {
    if (port == 0x20 || port == 0x21 || port == 0xA0 || port == 0xA1) return true;  // interrupt controllers
    if (port == 0x60 || port == 0x64) return true;                                   // keyboard controller
    if ((port >= 0x1F0 && port <= 0x1F7) || port == 0x3F6 || port == 0x3F7) return true;  // IDE primary
    if ((port >= 0x170 && port <= 0x177) || port == 0x376 || port == 0x377) return true;  // IDE secondary
    if (port >= 0xCF8 && port <= 0xCFF) return true;                                 // PCI configuration
    return false;
}

bool host_ports_acquire(uint16_t first, uint16_t count, std::string& error) {
    // One refused port rejects the whole range before the backend is asked: 0x1E with count 4
    // fails at 0x20. The 32-bit counter lets a range ending at 0xFFFF finish instead of wrapping
    // to 0.
    for (uint32_t p = first; p < uint32_t(first) + count; ++p) {
        if (host_port_forbidden(uint16_t(p))) {
            error = "port range includes a host controller port";
            return false;
        }
    }
    return current_backend->acquire(first, count, error);
}

uint8_t host_port_in8(uint16_t port) {
    if (host_port_forbidden(port)) return warn_forbidden(port), 0xFF;
    return current_backend->in8(port);
}
uint16_t host_port_in16(uint16_t port) {
    if (host_port_forbidden(port)) return warn_forbidden(port), 0xFFFF;
    return current_backend->in16(port);
}
void host_port_out8(uint16_t port, uint8_t value) {
    if (host_port_forbidden(port)) return warn_forbidden(port);
    current_backend->out8(port, value);
}
void host_port_out16(uint16_t port, uint16_t value) {
    if (host_port_forbidden(port)) return warn_forbidden(port);
    current_backend->out16(port, value);
}
void host_port_out32(uint16_t port, uint32_t value) {
    if (host_port_forbidden(port)) return warn_forbidden(port);
    current_backend->out32(port, value);
}

bool host_port_wait(uint16_t port, uint8_t mask, uint8_t value, const char* what, unsigned timeout_ms) {
    uint64_t deadline = host_nanos() + uint64_t(timeout_ms) * 1000000u;
    for (;;) {
        // The port is read before the clock, so a time-out of 0 still polls once. A value with
        // bits outside mask can never match; a refused port reads 0xFF and matches at once if
        // value equals mask.
        if ((host_port_in8(port) & mask) == value) return true;
        if (host_nanos() >= deadline) break;
    }
    static std::set<std::string> warned;
    if (warned.insert(what).second)
        std::fprintf(stderr, "warning: %s: no answer from host port %04X; giving up\n", what, port);
    return false;
}
