// SPDX-License-Identifier: MIT
#pragma once
// A program started for an end-to-end test: its own environment, its output in a file,
// and an end that always comes: a polite SIGTERM first, SIGKILL once the grace time is
// over. The child also gets SIGKILL when the thread that started it dies, so a crashed
// test leaves no programs behind.
// Called from the test's thread only.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvane::e2e {

class ChildProcess {
public:
    enum class Stdout { to_output, to_pipe };

    // argv[0] is the executable's path. `env` adds to or replaces variables of this
    // process's environment. stderr goes to `output`, and so does stdout, unless it is to
    // go to a pipe whose reading end the test holds (stdout_pipe).
    ChildProcess(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
                 const std::filesystem::path& output, const std::filesystem::path& working_dir,
                 Stdout stdout_to = Stdout::to_output);
    ~ChildProcess();  // stop(5 s) if still running

    // The reading end of the child's stdout (Stdout::to_pipe), -1 otherwise or once closed.
    int stdout_pipe() const { return stdout_pipe_; }
    // The reader goes away, as `| head -1` does after its line.
    void close_stdout_pipe();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // True while the process has not ended.
    bool running();
    // The wait status once the process has ended within the time-out.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout);
    // SIGTERM (or the polite stop set below), then SIGKILL after `grace`; returns the wait
    // status. Safe to call again.
    int stop(std::chrono::milliseconds grace);
    // Replaces SIGTERM as the polite request to end: a program under Wine is asked through
    // Windows' own means (a close message to its window), which SIGTERM to Wine is not.
    void set_polite_stop(std::function<void()> request) { polite_stop_ = std::move(request); }
    // True when stop() had to use SIGKILL.
    bool was_killed() const { return killed_; }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    bool killed_ = false;
    int stdout_pipe_ = -1;
    std::function<void()> polite_stop_;
};

// "exit 0", "exit 3" or "signal 9" for a wait status, for messages.
std::string describe_wait_status(int status);

}  // namespace torvane::e2e
