// SPDX-License-Identifier: MIT
// The channel between two starts of one settings file: a named pipe of this user's session
// ("\\.\pipe\<name>"). One request is one message "front", answered by "ok". The asking
// program lets the first one take the foreground, which Windows otherwise refuses to a
// program the user is not working in.

#include <windows.h>

#include <atomic>
#include <chrono>
#include <string>
#include <system_error>
#include <thread>

#include "app/instance/single_instance.hpp"
#include "core/errors.hpp"
#include "core/platform/thread_name.hpp"

namespace torvane {

namespace {

constexpr char REQUEST[] = "front";
constexpr char STOP[] = "stop";
constexpr char ANSWER[] = "ok";

std::wstring pipe_name(const std::string& name) { return L"\\\\.\\pipe\\" + std::wstring(name.begin(), name.end()); }

std::string last_error_text() { return std::system_category().message(static_cast<int>(GetLastError())); }

HANDLE make_pipe(const std::wstring& name, bool first) {
    return CreateNamedPipeW(name.c_str(),
                            PIPE_ACCESS_DUPLEX | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
                            PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 64,
                            64, 0, nullptr);
}

// One exchange as the asking side: the message, then the answer.
std::string exchange(const std::wstring& name, const char* message, int timeout_ms) {
    if (!WaitNamedPipeW(name.c_str(), static_cast<DWORD>(timeout_ms))) return {};
    HANDLE pipe = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) return {};
    DWORD mode = PIPE_READMODE_MESSAGE;
    SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr);
    std::string answer;
    DWORD n = 0;
    if (WriteFile(pipe, message, static_cast<DWORD>(std::char_traits<char>::length(message)), &n, nullptr)) {
        char buffer[16] = {};
        if (ReadFile(pipe, buffer, sizeof buffer - 1, &n, nullptr)) answer.assign(buffer, n);
    }
    CloseHandle(pipe);
    return answer;
}

class PipeChannel : public InstanceChannel {
public:
    PipeChannel(std::wstring name, HANDLE first_pipe, std::function<void()> on_request)
        : name_(std::move(name)), on_request_(std::move(on_request)) {
        thread_ = std::thread([this, first_pipe] { serve(first_pipe); });
    }
    ~PipeChannel() override {
        // The server thread waits in ConnectNamedPipe: a connection of our own ends it.
        stopping_ = true;
        while (thread_running_ && exchange(name_, STOP, 200).empty() && thread_running_) {
        }
        thread_.join();
    }

private:
    void serve(HANDLE pipe) {
        set_current_thread_name("Instance channel");
        while (pipe != INVALID_HANDLE_VALUE) {
            const bool connected = ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
            if (connected) {
                char buffer[16] = {};
                DWORD n = 0;
                if (ReadFile(pipe, buffer, sizeof buffer - 1, &n, nullptr)) {
                    const std::string message(buffer, n);
                    if (message == REQUEST && !stopping_) on_request_();
                    WriteFile(pipe, ANSWER, sizeof ANSWER - 1, &n, nullptr);
                    FlushFileBuffers(pipe);
                }
                DisconnectNamedPipe(pipe);
            }
            if (stopping_) break;
        }
        if (pipe != INVALID_HANDLE_VALUE) CloseHandle(pipe);
        thread_running_ = false;
    }

    std::wstring name_;
    std::function<void()> on_request_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> thread_running_{true};
    std::thread thread_;
};

}  // namespace

// A named pipe lives in the system's own namespace, not in the lock folder.
std::unique_ptr<InstanceChannel> listen_for_instances(const std::filesystem::path& /*folder*/, const std::string& name,
                                                      std::function<void()> on_request) {
    const std::wstring full = pipe_name(name);
    HANDLE pipe = make_pipe(full, true);
    if (pipe == INVALID_HANDLE_VALUE)
        throw IoError("cannot make the pipe '" + std::string("\\\\.\\pipe\\") + name + "': " + last_error_text());
    return std::make_unique<PipeChannel>(full, pipe, std::move(on_request));
}

bool ask_running_instance(const std::filesystem::path& /*folder*/, const std::string& name, int timeout_ms) {
    AllowSetForegroundWindow(ASFW_ANY);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // The holder may be starting and not listen yet: try again until the time is up.
    while (std::chrono::steady_clock::now() < deadline) {
        if (exchange(pipe_name(name), REQUEST, 500) == ANSWER) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

}  // namespace torvane
