// The emulator as a child process in its run directory, its output kept in
// files there. With a display it opens a real window on that X server;
// without one it runs on SDL's dummy video driver. A child still running at
// the end is killed.
#pragma once
#include "support/test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

class Emulator {
public:
    using Clock = std::chrono::steady_clock;

    Emulator(const std::string& dir, const std::string& display, const std::vector<std::string>& args = {})
        : dir_(dir) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            for (const char* name : {"DISPLAY=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER="})
                if (entry.rfind(name, 0) == 0) entry.clear();
            if (!entry.empty()) env.push_back(entry);
        }
        if (display.empty()) {
            env.push_back("SDL_VIDEODRIVER=dummy");
        } else {
            env.push_back("DISPLAY=" + display);
            env.push_back("SDL_VIDEODRIVER=x11");
        }
        env.push_back("SDL_AUDIODRIVER=dummy");
        std::vector<char*> envp;
        for (std::string& entry : env) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::vector<std::string> argv_text{FG_EMULATOR_PATH};
        argv_text.insert(argv_text.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : argv_text) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::string out = dir + "/emulator.out", err = dir + "/emulator.err";
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(dir.c_str()) != 0) _exit(126);
            int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (o >= 0) dup2(o, 1);
            if (e >= 0) dup2(e, 2);
            execve(FG_EMULATOR_PATH, argv.data(), envp.data());
            _exit(127);
        }
    }
    ~Emulator() {
        if (running()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    bool running() {
        if (pid_ <= 0 || exit_status_) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exit_status_ = status;
            return false;
        }
        return true;
    }
    void send_signal(int number) {
        if (running()) kill(pid_, number);
    }
    // The exit code once the program has ended within `seconds`.
    std::optional<int> wait_for_exit(int seconds) {
        auto end = Clock::now() + std::chrono::seconds(seconds);
        while (running() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!exit_status_ || !WIFEXITED(*exit_status_)) return std::nullopt;
        return WEXITSTATUS(*exit_status_);
    }
    // Waits, while the program runs, until `done` holds, for at most `seconds`.
    bool wait_until(const std::function<bool()>& done, int seconds) {
        auto end = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < end && running()) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return done();
    }
    // What the program has written so far ("" before it has opened the file).
    std::string standard_output() const { return text_of(dir_ + "/emulator.out"); }
    std::string standard_error() const { return text_of(dir_ + "/emulator.err"); }
    std::string output() const { return "stdout: " + standard_output() + "\nstderr: " + standard_error(); }

private:
    static std::string text_of(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string dir_;
    pid_t pid_ = -1;
    std::optional<int> exit_status_;
};
