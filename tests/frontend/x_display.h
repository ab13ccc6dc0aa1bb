// An X server of its own (Xvfb) for the window tests, and xwd dumps of it.
#pragma once
#include "support/test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

inline bool program_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Whether display `n` looks free. Xvfb's own choice (-displayfd alone) looks
// at lock files in /tmp only, but the abstract socket name it also listens
// on is shared by every X server in the network namespace, and clients try
// that one first: a server of another sandbox on the same number would
// answer instead of ours.
inline bool display_number_free(int n) {
    std::string name = "/tmp/.X11-unix/X" + std::to_string(n);
    if (access(name.c_str(), F_OK) == 0 || access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) == 0)
        return false;
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    if (s < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    bool free = bind(s, reinterpret_cast<sockaddr*>(&address), length) == 0;
    close(s);
    return free;
}

// An X server on a free display, ended with the test.
class XServer {
public:
    explicit XServer(int depth, int width = 640, int height = 480) {
        std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
        int first = 100 + int(getpid() % 800);
        for (int n = first; n < first + 40 && display_.empty(); ++n)
            if (display_number_free(n)) start(n, screen);
    }
    ~XServer() { stop(); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    const std::string& display() const { return display_; }

private:
    // Xvfb writes the number to the pipe once it takes connections. Without
    // -noreset the server resets when its last client leaves, and a client
    // that connects during the reset is dropped: SDL opens the display once
    // to probe it and again at once to use it.
    void start(int n, const std::string& screen) {
        int fds[2];
        if (pipe(fds) != 0) return;
        std::string fd = std::to_string(fds[1]), number = std::to_string(n);
        number.insert(number.begin(), ':');
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execlp("Xvfb", "Xvfb", number.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string written;
        pollfd p{fds[0], POLLIN, 0};
        while (pid_ > 0 && poll(&p, 1, 15000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            written += c;
        }
        close(fds[0]);
        if (":" + written == number) display_ = number;
        else stop();
    }
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    pid_t pid_ = -1;
    std::string display_;
};

// An xwd dump: its header and pixels. With windows of several visuals on
// the screen xwd writes 24-bit pixels; pixel16 gives every pixel as RGB565,
// from the top bits of each channel.
struct XwdImage {
    uint32_t width = 0, height = 0, depth = 0, bits_per_pixel = 0, bytes_per_line = 0, lsb_first = 0;
    uint32_t red_mask = 0, green_mask = 0, blue_mask = 0;
    std::vector<uint8_t> bytes;
    size_t data_offset = 0;
    uint32_t raw_pixel(uint32_t x, uint32_t y) const {
        uint32_t n = bits_per_pixel / 8;
        const uint8_t* p = &bytes[data_offset + size_t(y) * bytes_per_line + size_t(x) * n];
        uint32_t v = 0;
        for (uint32_t i = 0; i < n; ++i) v |= uint32_t(p[i]) << (lsb_first ? 8 * i : 8 * (n - 1 - i));
        return v;
    }
    uint16_t pixel16(uint32_t x, uint32_t y) const {
        uint32_t v = raw_pixel(x, y);
        if (bits_per_pixel == 16) return uint16_t(v);
        return uint16_t(channel(v, red_mask, 5) << 11 | channel(v, green_mask, 6) << 5 | channel(v, blue_mask, 5));
    }
    // The top `bits` of the channel under `mask`.
    static uint32_t channel(uint32_t v, uint32_t mask, int bits) {
        if (!mask) return 0;
        int shift = __builtin_ctz(mask), width = __builtin_popcount(mask);
        uint32_t level = (v & mask) >> shift;
        return width >= bits ? level >> (width - bits) : level << (bits - width);
    }
};

inline XwdImage read_xwd(const std::string& path) {
    XwdImage img;
    img.bytes = read_file_bytes(path);
    if (img.bytes.size() < 100) return img;
    auto field = [&](int i) {
        const uint8_t* p = &img.bytes[size_t(i) * 4];
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    };
    img.depth = field(3);
    img.width = field(4);
    img.height = field(5);
    img.lsb_first = field(7) == 0;
    img.bits_per_pixel = field(11);
    img.bytes_per_line = field(12);
    img.red_mask = field(14);
    img.green_mask = field(15);
    img.blue_mask = field(16);
    img.data_offset = field(0) + size_t(field(19)) * 12;
    bool known = img.bits_per_pixel == 16 || img.bits_per_pixel == 24 || img.bits_per_pixel == 32;
    if (!known || img.data_offset + size_t(img.bytes_per_line) * img.height > img.bytes.size()) img.width = 0;
    return img;
}
