/*
 * Finds, reads and writes the files tests need, builds small memory images for the emulator, and
 * runs other programs while capturing their output. The lookups give an empty string for something
 * absent, which REQUIRE_FILE turns into a skipped test, while reading and writing throw. TempDir
 * and ScopedCwd undo their effects in destructors, so a ScopedCwd declared after the TempDir it
 * enters leaves that directory before it is removed.
 */
#include "support/test_support.h"

#include "frontend/fatal_error.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

void throwing_fatal_hook(const std::string& message) { throw FatalError(message); }

std::string shared_dir() {
    // A variable that is set but empty counts as unset. Any other value is returned unchecked, so
    // a wrong directory only shows when shared_file finds no regular file in it.
    if (const char* env = std::getenv("FG_SHARED_DIR"); env && *env) return env;
    fs::path p = fs::path(FG_SOURCE_DIR).parent_path() / "shared";
    std::error_code ec;
    return fs::is_directory(p, ec) ? p.string() : std::string();
}

std::string shared_file(const std::string& relative) {
    std::string dir = shared_dir();
    if (dir.empty()) return {};
    std::string p = dir + "/" + relative;
    std::error_code ec;
    return fs::is_regular_file(p, ec) ? p : std::string();
}

std::string rom_file(const std::string& name) { return shared_file("roms/" + name); }

std::string fixture_file(const std::string& relative) {
    return std::string(FG_FIXTURE_DIR) + "/" + relative;
}

std::vector<uint8_t> read_file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file_bytes(const std::string& path, const std::vector<uint8_t>& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

void write_file_text(const std::string& path, const std::string& text) {
    write_file_bytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> looping_rom(size_t kb) {
    // kb must be at least 1, because the two bytes below are written in any case.
    std::vector<uint8_t> rom(kb * 1024, 0);
    rom[0] = 0x18;
    // The displacement is -2, counted from the address after the instruction: 0 + 2 - 2 = 0.
    rom[1] = 0xFE;
    return rom;
}

std::vector<uint8_t> sna_running(const std::vector<uint8_t>& program) {
    // A 27-byte header and 48 KB of RAM make 49179 bytes, and registers not set below start as
    // zero.
    std::vector<uint8_t> sna(27 + 0xC000, 0);
    const uint16_t sp = 0xFEFE;
    sna[23] = uint8_t(sp);
    sna[24] = uint8_t(sp >> 8);
    sna[25] = 1;  // interrupt mode
    sna[26] = 7;  // border
    uint8_t* ram = &sna[27];
    // ram[0] is address 0x4000, so 0x8000 lies at ram + 0x4000. The 16 KB limit ends the copy at
    // 0xBFFF, below the stack at 0xFEFE.
    std::copy(program.begin(), program.begin() + long(std::min<size_t>(program.size(), 0x4000)), ram + 0x4000);
    // A 48K SNA has no field for the program counter; the loader pops it from the stack, low byte
    // first.
    ram[sp - 0x4000] = 0x00;  // the return address: 0x8000
    ram[sp - 0x4000 + 1] = 0x80;
    return sna;
}

void write_run_files(const std::string& dir, const std::string& config) {
    write_file_text(dir + "/ferg.cfg", "CONFIG=test.cfg\n");
    write_file_text(dir + "/test.cfg", config);
    write_file_text(dir + "/palette.cfg",
                    "PALETTE=\"spectrum\"\nPALNAME=\"spectrum\"\nDACBITS=8\n"
                    "BLACK=0,0,0\nBLUE=0,0,205\nRED=205,0,0\nMAGENTA=205,0,205\nGREEN=0,205,0\n"
                    "CYAN=0,205,205\nYELLOW=205,205,0\nWHITE=205,205,205\nBRIGHTBLUE=0,0,255\n"
                    "BRIGHTRED=255,0,0\nBRIGHTMAGENTA=255,0,255\nBRIGHTGREEN=0,255,0\n"
                    "BRIGHTCYAN=0,255,255\nBRIGHTYELLOW=255,255,0\nBRIGHTWHITE=255,255,255\n[PALEND]\n");
}

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "fgtest-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // A test may have taken away its own rights to the directory, which would block the removal.
    // Errors go to ec because a destructor must not throw.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

ScopedCwd::ScopedCwd(const std::string& dir) : old_(fs::current_path()) { fs::current_path(dir); }
ScopedCwd::~ScopedCwd() {
    std::error_code ec;
    fs::current_path(old_, ec);
}

ProcessResult run_process(const std::vector<std::string>& argv, const std::string& cwd,
                          const std::vector<std::string>& env, int timeout_s) {
    int out_pipe[2], err_pipe[2];
    if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out_pipe[1], 1);
        ::dup2(err_pipe[1], 2);
        ::close(out_pipe[0]);
        ::close(err_pipe[0]);
        int devnull = ::open("/dev/null", O_RDONLY);
        // A child that reads its input meets end of file instead of waiting for a terminal.
        if (devnull >= 0) ::dup2(devnull, 0);
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(127);
        for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    ProcessResult r;
    // Both pipes are watched together: reading one to its end first could hang once the child
    // fills the other.
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
    int open_fds = 2;
    bool killed = false;
    while (open_fds > 0) {
        // The remaining time is worked out anew each turn, so steady output cannot extend the
        // limit.
        int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (ms <= 0) {
            ::kill(pid, SIGKILL);
            killed = true;
            break;
        }
        if (::poll(fds, 2, ms) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                ::close(fds[i].fd);
                // poll skips negative descriptors, and the cleanup after the loop sees that this
                // one is already closed.
                fds[i].fd = -1;
                --open_fds;
            } else {
                (i == 0 ? r.out : r.err).append(buf, size_t(n));
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // -2 means the time ran out and -1 that a signal ended the child. 127 also stands for a failed
    // chdir or exec.
    r.exit_code = killed ? -2 : WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}
