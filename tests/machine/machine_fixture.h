// A clean machine in a temporary directory, without SDL or a configuration.
#pragma once
#include <string>
#include <vector>

#include "support/test_support.h"

// Start-up defaults in a fresh directory; the host sleep is instant and
// NOSOUND keeps the frame wait short.
class MachineTest : public ::testing::Test {
protected:
    MachineTest();
    ~MachineTest() override;
    TempDir dir;

private:
    ScopedCwd cwd_;
};

// Writes the ROM files the sets name, built from the shared Sinclair images,
// into `dir`; false when a source image is missing.
bool write_sinclair_rom_files(const std::string& dir);
// The keyword's ROM set with start-up around it, ready for run_frames.
void start_model(const std::string& keyword);
