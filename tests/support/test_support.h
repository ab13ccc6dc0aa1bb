// Shared helpers of the test programs.
#pragma once
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// What fatal_error throws in tests.
struct FatalError : std::runtime_error {
    explicit FatalError(const std::string& m) : std::runtime_error(m) {}
};
void throwing_fatal_hook(const std::string& message);

// ../shared beside the source tree (or $FG_SHARED_DIR); empty when absent.
std::string shared_dir();
// Path of a file under shared/, or "" when it is missing.
std::string shared_file(const std::string& relative);
std::string rom_file(const std::string& name);  // shared/roms/<name>
std::string fixture_file(const std::string& relative);  // assembled test programs

// Skips the current test, saying what is missing, when `path` is empty.
#define REQUIRE_FILE(path, what)                                                \
    do {                                                                        \
        if ((path).empty()) GTEST_SKIP() << "skipped: " << (what) << " not found"; \
    } while (0)

std::vector<uint8_t> read_file_bytes(const std::string& path);
void write_file_bytes(const std::string& path, const std::vector<uint8_t>& data);
void write_file_text(const std::string& path, const std::string& text);

// A ROM image that only has to be there: JR $ at 0000, zeros behind it.
std::vector<uint8_t> looping_rom(size_t kb);
// A 48K SNA that runs `program` from 0x8000 (at most 16 KB of it).
std::vector<uint8_t> sna_running(const std::vector<uint8_t>& program);

// What the emulator reads besides its ROM files: ferg.cfg naming test.cfg,
// test.cfg holding `config`, and a palette.cfg of the Spectrum's colours.
void write_run_files(const std::string& dir, const std::string& config);

// A fresh directory for one test, removed with everything in it afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Changes the current directory for the lifetime of the object.
class ScopedCwd {
public:
    explicit ScopedCwd(const std::string& dir);
    ~ScopedCwd();

private:
    std::filesystem::path old_;
};

struct ProcessResult {
    int exit_code = -1;
    std::string out, err;
};
// Runs a program with arguments (no shell) in `cwd` with extra environment
// entries, bounded by `timeout_s` seconds.
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& cwd = "",
                          const std::vector<std::string>& env = {}, int timeout_s = 120);
