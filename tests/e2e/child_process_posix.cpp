// SPDX-License-Identifier: MIT
#include "child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace torvane::e2e {

namespace {
using namespace std::chrono_literals;

// Starts from this process's environment, skipping entries without '=', then lets `env` override
// it. A variable mapped to "" stays set with an empty value rather than being removed. The result
// is sorted by name, because it is built from a std::map.
std::vector<std::string> merged_environment(const std::map<std::string, std::string>& env) {
    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
        const std::string item = *e;
        const auto eq = item.find('=');
        if (eq != std::string::npos) all[item.substr(0, eq)] = item.substr(eq + 1);
    }
    for (const auto& [k, v] : env) all[k] = v;
    std::vector<std::string> out;
    for (const auto& [k, v] : all) out.push_back(k + "=" + v);
    return out;
}
}  // namespace

ChildProcess::ChildProcess(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
                           const std::filesystem::path& output, const std::filesystem::path& working_dir,
                           Stdout stdout_to) {
    if (argv.empty()) throw std::invalid_argument("ChildProcess needs an executable");
    int out_pipe[2] = {-1, -1};
    // O_CLOEXEC closes both pipe ends on exec. dup2 onto STDOUT_FILENO gives the child a copy
    // without that flag, so only its stdout keeps the write end.
    if (stdout_to == Stdout::to_pipe && ::pipe2(out_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe failed: ") + std::strerror(errno));
    // Everything the child needs is built before fork: between fork and exec only
    // async-signal-safe calls are allowed (the test process runs threads).
    std::vector<std::string> environment = merged_environment(env);
    // The char pointers point into `argv` and `environment`, so neither vector may change before
    // execve.
    std::vector<char*> argp, envp;
    for (auto& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string out = output.string();
    const std::string dir = working_dir.string();
    const pid_t parent = ::getpid();

    pid_ = ::fork();
    if (pid_ < 0) {
        const int error = errno;
        for (int fd : out_pipe)
            if (fd >= 0) ::close(fd);
        throw std::runtime_error(std::string("fork failed: ") + std::strerror(error));
    }
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal is set only after fork. If the parent ended in between, it can no
        // longer be delivered, so the child leaves with 126.
        if (::getppid() != parent) ::_exit(126);  // the parent died before prctl
        ::setpgid(0, 0);  // a process group of its own: Ctrl+C in the terminal does not reach it
        // If the output file cannot be opened, the child keeps the parent's stdout and stderr.
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::dup2(fd, STDOUT_FILENO);
            ::dup2(fd, STDERR_FILENO);
        }
        // This comes after the file's dup2, so with a pipe only stdout is redirected and stderr
        // still goes to the file.
        if (out_pipe[1] >= 0) ::dup2(out_pipe[1], STDOUT_FILENO);
        const int null_in = ::open("/dev/null", O_RDONLY);
        if (null_in >= 0) ::dup2(null_in, STDIN_FILENO);
        // The exit codes tell the failures apart in describe_wait_status: 125 for chdir, 126 for a
        // lost parent, 127 for execve.
        if (::chdir(dir.c_str()) != 0) ::_exit(125);
        ::execve(argp[0], argp.data(), envp.data());
        ::_exit(127);
    }
    // The parent closes its write end, so the reader sees end of file once the child's stdout
    // closes.
    if (out_pipe[1] >= 0) ::close(out_pipe[1]);
    stdout_pipe_ = out_pipe[0];
}

ChildProcess::~ChildProcess() {
    stop(5000ms);
    close_stdout_pipe();
}

void ChildProcess::close_stdout_pipe() {
    if (stdout_pipe_ >= 0) ::close(stdout_pipe_);
    stdout_pipe_ = -1;
}

// Reaps the child as a side effect when it has already ended.
bool ChildProcess::running() { return pid_ > 0 && !status_ && !wait_exit(0ms); }

std::optional<int> ChildProcess::wait_exit(std::chrono::milliseconds timeout) {
    // The status is cached, because waitpid on an already reaped child fails, and later calls must
    // still report how it ended.
    if (status_) return status_;
    if (pid_ <= 0) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            status_ = status;
            return status_;
        }
        // EINTR retries the loop; any other waitpid error gives up with no status.
        if (r < 0 && errno != EINTR) return std::nullopt;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(10ms);
    }
}

int ChildProcess::stop(std::chrono::milliseconds grace) {
    // Returns -1 when no child was started. Otherwise repeated calls return the cached status.
    if (pid_ <= 0) return -1;
    if (!status_) {
        if (polite_stop_) polite_stop_();
        else ::kill(pid_, SIGTERM);
        if (!wait_exit(grace)) {
            killed_ = true;
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            status_ = status;
        }
    }
    return *status_;
}

std::string describe_wait_status(int status) {
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

}  // namespace torvane::e2e
