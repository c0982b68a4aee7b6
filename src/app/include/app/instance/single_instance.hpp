// SPDX-License-Identifier: MIT
#pragma once
// One program per settings file: two programs writing one file would undo each other's
// saves. The first start holds a lock named after the settings file (in the panels' lock
// folder, dropped by the system when the program ends in any way) and listens on a local
// channel; a second start finds the lock taken, asks the first through the channel to
// bring its window to the front, and ends. Programs with different settings files (the
// units of a cockpit) never meet. The channel is one file per system: a Unix-domain socket
// beside the lock (instance_channel_posix.cpp), a named pipe on Windows
// (instance_channel_win32.cpp).

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/panel_choice/panel_lock.hpp"
#include "core/status_log.hpp"

namespace torvane {

struct Session;

// The listening end of the channel: a thread of its own that calls on_request for each
// request, until the object is destroyed (which waits for that thread).
class InstanceChannel {
public:
    virtual ~InstanceChannel() = default;
};

// The system's part. `name` is a short file-name-safe text unique to the settings file;
// `folder` is the lock folder, where a system whose channel is a file puts it. Throws
// IoError when the channel cannot be made.
std::unique_ptr<InstanceChannel> listen_for_instances(const std::filesystem::path& folder, const std::string& name,
                                                      std::function<void()> on_request);
// Sends one request to the program listening under `name` and waits up to `timeout_ms` for
// its answer; false when nobody answered.
bool ask_running_instance(const std::filesystem::path& folder, const std::string& name, int timeout_ms);

class SingleInstance {
public:
    enum class Outcome {
        First,          // this program holds the settings file; it listens for later starts
        AlreadyRunning, // another program holds it and has been asked to come to the front
        NoAnswer,       // another program holds it but did not answer (still starting, or hung)
        Unchecked,      // the lock could not be taken for another reason; `problem` says which
    };

    // Claims the settings file, its lock in `lock_folder` (panel_lock_folder).
    static std::unique_ptr<SingleInstance> claim(const std::filesystem::path& lock_folder,
                                                 const std::filesystem::path& settings_file);

    Outcome outcome() const { return outcome_; }
    // Why the claim is Unchecked, or why later starts are not noticed (listen).
    const std::string& problem() const { return problem_; }
    // For the first program: calls on_request, on the channel's thread, for each later
    // start. A channel that cannot be made is noted in problem() and nothing listens.
    void listen(std::function<void()> on_request);
    // Ends the listening (waits for the channel's thread); the lock stays until destruction.
    void stop_listening() { channel_.reset(); }

private:
    Outcome outcome_ = Outcome::First;
    std::filesystem::path folder_;
    std::string name_;
    std::string problem_;
    std::unique_ptr<PanelLock> lock_;
    std::unique_ptr<InstanceChannel> channel_;
};

// What a start makes of its settings file: the claim to keep for the program's life (with
// nothing to guard when there is no settings file), or none and the status to end with.
struct SettingsFileClaim {
    std::unique_ptr<SingleInstance> instance;
    int exit_status = 0;
};

// At program start, after prepare_program: claims the session's settings file, its lock in
// the session's lock folder. Without a claim the line that says why has been logged: 0
// when another program holds the file and has come to the front, 1 when it did not answer
// or the lock could not be checked at all (the folder or the file is not safe to use).
SettingsFileClaim claim_settings_file(Session& session);
// Once the status log has its sink: the line for a claim that could not be guarded.
void log_single_instance_problem(StatusLog& status, const SingleInstance& instance);

// "torvane-instance-<hash of the settings file's absolute path>".
std::string instance_name(const std::filesystem::path& settings_file);

}  // namespace torvane
